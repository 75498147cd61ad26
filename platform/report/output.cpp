#include "platform/report/output.h"

#include "platform/atomic_file.h"
#include "platform/report/paint.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

using namespace Qt::StringLiterals;

namespace trv::report {

namespace {

QPageLayout::Orientation orientationOf(const PreparedPage &p)
{
    return p.landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

} // namespace

QString suggestedFileName(const PreparedReport &r, const QString &suffix)
{
    QString base = r.displayTitle();
    for (QChar &c : base)
        if (c.unicode() < 0x20 || QStringView(u"\\/:*?\"<>|").contains(c))
            c = u'_';
    // Windows drops dots and spaces at the end of a name ("Иванов И.П." + ".pdf").
    while (!base.isEmpty() && (base.back() == u'.' || base.back().isSpace()))
        base.chop(1);
    if (base.isEmpty())
        base = u"Документ"_s;
    return base + suffix;
}

QString noPagesMessage()
{
    return u"Отчет не подготовлен: в нем нет ни одной страницы."_s;
}

bool writePdf(const PreparedReport &r, QIODevice *device, QString *error)
{
    if (r.pages.isEmpty()) {
        if (error)
            *error = noPagesMessage();
        return false;
    }
    QPdfWriter writer(device);
    writer.setResolution(1200);
    writer.setCreator(u"Трипвед"_s);
    writer.setTitle(r.displayTitle());
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), orientationOf(r.pages.first()), QMarginsF(0, 0, 0, 0),
                                     QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&writer)) {
        if (error)
            *error = u"Не удалось начать запись PDF."_s;
        return false;
    }
    const double dotsPerMm = writer.resolution() / 25.4;
    for (qsizetype i = 0; i < r.pages.size(); ++i) {
        if (i > 0) {
            writer.setPageOrientation(orientationOf(r.pages[i]));
            writer.newPage();
        }
        paintPage(painter, r.pages[i], dotsPerMm);
    }
    painter.end();
    return true;
}

bool exportPdf(const PreparedReport &r, const QString &path, QString *error)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!writePdf(r, &buffer, error))
        return false;
    buffer.close();
    const SaveResult saved = saveFileAtomically(path, buffer.data());
    if (!saved.ok) {
        if (error)
            *error = saved.error;
        return false;
    }
    return true;
}

} // namespace trv::report
