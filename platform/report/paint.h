#pragma once
// Drawing a prepared page on any painter: preview widget, printer or PDF writer.
#include "platform/report/prepared.h"

#include <QRectF>

class QPainter;

namespace trv::report {

// Paints the page with its top-left paper corner at the painter's origin, dotsPerMm device
// pixels to the millimetre. Texts are drawn line by line at their stored baselines; frames and
// rules go out as one batch of lines per pen. `highlight` (mm, may be empty) is filled first.
void paintPage(QPainter &painter, const PreparedPage &page, double dotsPerMm, const QRectF &highlight = {});

} // namespace trv::report
