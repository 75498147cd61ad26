#pragma once
// A few lines of advice drawn inside an empty list, where the rows will be: where to begin.
#include <QString>

class QAbstractItemView;

namespace trv {

// Draws `text` wrapped and centred near the top of the view's viewport in the placeholder
// colour. Called from the view's paintEvent after the view has drawn itself.
void paintEmptyHint(QAbstractItemView *view, const QString &text);

} // namespace trv
