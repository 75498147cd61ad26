#include "platform/widgets/empty_hint.h"

#include <QAbstractItemView>
#include <QPainter>

namespace trv {

void paintEmptyHint(QAbstractItemView *view, const QString &text)
{
    if (text.isEmpty())
        return;
    QWidget *viewport = view->viewport();
    QPainter painter(viewport);
    const int margin = 12;
    const QRect room = viewport->rect().adjusted(margin, margin, -margin, -margin);
    painter.setPen(view->palette().color(QPalette::PlaceholderText));
    painter.setFont(view->font());
    painter.drawText(room, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
}

} // namespace trv
