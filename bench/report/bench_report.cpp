// The report engine on a register shaped like the trip journal: A4 landscape, nine framed
// columns, a wrapped destination column, "Лист N" in the footer.
//
//   bench_report engine ROWS OUT.pdf   prepare with the engine, then write the PDF
//   bench_report direct ROWS OUT.pdf   the same journal drawn by hand with QPainter/QPdfWriter
//   bench_report fods ROWS OUT.fods    the same rows as a flat ODF spreadsheet (for LibreOffice)
//   bench_report register ROWS OUT.pdf the program's own journal: the same rows as trips in the
//                                      trips table, BuildJournal, the template rep_gur, the PDF
//
// Prints one line of key=value figures; peak memory is the process's (getrusage).
#include "documents/report_host.h"
#include "platform/report/engine.h"
#include "platform/report/loader.h"
#include "platform/report/output.h"
#include "registers/registers.h"
#include "store/tables.h"
#include "tools/error_output.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>
#include <QTextStream>

#include <sys/resource.h>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace trv::report;

namespace {

struct Row
{
    qint64 nomk;
    QString fio, tabn, otdel, tema, mesto;
    qint64 srok;
    QDate datn, datk;
};

QList<Row> makeRows(int n)
{
    static const QString places[] = {
        u"г. Тула, ОАО «Тулачермет»"_s,
        u"г. Нижний Новгород, ОАО «Горьковский автомобильный завод», г. Дзержинск, ООО «Синтез»"_s,
        u"г. Москва, ФГУП «Центральный научно-исследовательский институт машиностроения», г. Королев, "
        u"ОАО «Ракетно-космическая корпорация «Энергия» им. С.П. Королева»"_s,
        u"г. Самара"_s,
    };
    static const QString names[] = {u"Иванов И.И."_s, u"Щербакова Ё.Ж."_s, u"Петров-Водкин К.С."_s, u"Ли А."_s};
    static const QString depts[] = {u"Отдел главного технолога"_s, u"Бухгалтерия"_s, u"Цех № 5"_s};
    QList<Row> rows;
    rows.reserve(n);
    const QDate base(2024, 1, 9);
    for (int i = 0; i < n; ++i) {
        const QDate d = base.addDays(i % 350);
        // A short name and a start date are a trip's key: past 700 rows the names get a number.
        const QString fio = i < 700 ? names[i % 4] : names[i % 4] + u' ' + QString::number(i / 700);
        rows.append(Row{i + 1, fio, QString::number(1000 + i % 9000), depts[i % 3],
                        u"%1-%2"_s.arg(100 + i % 37).arg(i % 11), places[(i * 7) % 4], 1 + i % 14, d,
                        d.addDays(i % 14)});
    }
    return rows;
}

// Column x positions and widths, mm (A4 landscape, 10 mm each side).
struct Col
{
    double x, w;
    const char16_t *head;
    bool left;
};
const Col kCols[9] = {{10, 22, u"Номер&#10;удостоверения", false},
                      {32, 38, u"Фамилия И.О.", true},
                      {70, 16, u"Таб. №", false},
                      {86, 40, u"Структурное&#10;подразделение", false},
                      {126, 28, u"Тема", false},
                      {154, 65, u"Место&#10;назначения", true},
                      {219, 14, u"Дней", false},
                      {233, 27, u"Дата&#10;начала", false},
                      {260, 27, u"Дата&#10;окончания", false}};
const char16_t *const kNames[9] = {u"номер", u"фио",  u"табн",   u"подразделение", u"тема",
                                   u"место", u"дней", u"начало", u"конец"};

QString journalXml()
{
    QString x =
        u"<report name=\"bench_gur\" orientation=\"landscape\" margins=\"0 10 0 5\"><page>\n"
        u"<band kind=\"title\" height=\"38\">\n"
        u"<text x=\"10\" y=\"0\" w=\"277\" h=\"24\" font=\"Times New Roman\" size=\"16\" bold=\"1\" "
        u"align=\"center\">Журнал&#10;учета работников, выбывающих в командировки&#10;за  [год]  год</text>\n"_s;
    for (const Col &c : kCols)
        x += u"<text x=\"%1\" y=\"26\" w=\"%2\" h=\"12\" font=\"Times New Roman\" bold=\"1\" align=\"center\" "
             u"valign=\"center\" frame=\"lrtb\">%3</text>\n"_s.arg(c.x)
                 .arg(c.w)
                 .arg(QString::fromUtf16(c.head));
    x += u"</band>\n<band kind=\"pageHeader\" height=\"5\">\n"_s;
    for (int i = 0; i < 9; ++i)
        x += u"<text x=\"%1\" y=\"0\" w=\"%2\" h=\"5\" font=\"Times New Roman\" bold=\"1\" align=\"center\" "
             u"frame=\"lrtb\">%3</text>\n"_s.arg(kCols[i].x)
                 .arg(kCols[i].w)
                 .arg(i + 1);
    x += u"</band>\n<band kind=\"masterData\" dataset=\"rows\" height=\"5\" stretch=\"1\">\n"_s;
    for (int i = 0; i < 9; ++i)
        x += u"<text x=\"%1\" y=\"0\" w=\"%2\" h=\"5\" align=\"%3\" frame=\"lrtb\" wrap=\"1\" hideZero=\"1\" "
             u"stretch=\"%4\">%5[%6]</text>\n"_s.arg(kCols[i].x)
                 .arg(kCols[i].w)
                 .arg(kCols[i].left ? u"left"_s : u"center"_s, u"band"_s, kCols[i].left ? u" "_s : QString(),
                      QString::fromUtf16(kNames[i]));
    x += u"</band>\n<band kind=\"pageFooter\" height=\"8\">\n<line x1=\"230\" y1=\"1\" x2=\"287\" y2=\"1\"/>\n"
         u"<text x=\"230\" y=\"2\" w=\"57\" h=\"5\" align=\"right\">Лист [Page#]</text>\n</band>\n</page></report>\n"_s;
    return x;
}

long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

int runEngine(const QList<Row> &rows, const QString &out)
{
    QString error;
    const auto t = parseTemplate(journalXml().toUtf8(), &error);
    if (!t) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    int cursor = 0;
    UserDataset ds{[&] { cursor = 0; }, [&] { ++cursor; }, [&] { return cursor >= rows.size(); }};
    ValueProvider provider = [&](const QString &name) -> std::optional<Value> {
        if (name == u"год"_s)
            return Value(qint64(2024));
        if (cursor >= rows.size())
            return std::nullopt;
        const Row &r = rows[cursor];
        if (name == u"номер"_s)
            return Value(r.nomk);
        if (name == u"фио"_s)
            return Value(r.fio);
        if (name == u"табн"_s)
            return Value(r.tabn);
        if (name == u"подразделение"_s)
            return Value(r.otdel);
        if (name == u"тема"_s)
            return Value(r.tema);
        if (name == u"место"_s)
            return Value(r.mesto);
        if (name == u"дней"_s)
            return Value(r.srok);
        if (name == u"начало"_s)
            return Value(r.datn);
        if (name == u"конец"_s)
            return Value(r.datk);
        return std::nullopt;
    };
    QElapsedTimer timer;
    timer.start();
    const PreparedReport rep = prepare(*t, provider, {{u"rows"_s, ds}});
    const qint64 prepMs = timer.elapsed();
    timer.restart();
    if (!exportPdf(rep, out, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const qint64 pdfMs = timer.elapsed();
    const double total = double(prepMs + pdfMs) / 1000.0;
    std::printf("mode=engine rows=%lld pages=%lld prepare_ms=%lld pdf_ms=%lld total_s=%.3f rows_per_s=%.0f "
                "us_per_row=%.1f pdf_kb=%lld peak_rss_mb=%.1f\n",
                qint64(rows.size()), qint64(rep.pages.size()), prepMs, pdfMs, total, rows.size() / total,
                total * 1e6 / rows.size(), QFileInfo(out).size() / 1024, peakKb() / 1024.0);
    return 0;
}

// The anchor: the same journal with nothing but QPainter calls, wrapping by drawText's own flags.
int runDirect(const QList<Row> &rows, const QString &out)
{
    QElapsedTimer timer;
    timer.start();
    QPdfWriter w(out);
    w.setResolution(1200);
    w.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
    QPainter p(&w);
    const double mm = 1200 / 25.4;
    QFont arial(u"Arial"_s);
    arial.setPointSizeF(10);
    QFont times(u"Times New Roman"_s);
    times.setPointSizeF(10);
    times.setBold(true);
    QFont title = times;
    title.setPointSizeF(16);
    p.setPen(QPen(Qt::black, 0.2 * mm));
    int page = 0;
    double y = 0;
    const double bottom = 210 - 5 - 8;
    auto cellRect = [&](int i, double top, double h) {
        return QRectF(kCols[i].x * mm, top * mm, kCols[i].w * mm, h * mm);
    };
    auto header = [&] {
        p.setFont(times);
        for (int i = 0; i < 9; ++i) {
            p.drawRect(cellRect(i, y, 5));
            p.drawText(cellRect(i, y, 5), Qt::AlignCenter, QString::number(i + 1));
        }
        y += 5;
    };
    auto footer = [&] {
        p.setFont(arial);
        p.drawLine(QPointF(230 * mm, (bottom + 1) * mm), QPointF(287 * mm, (bottom + 1) * mm));
        p.drawText(QRectF(230 * mm, (bottom + 2) * mm, 57 * mm, 5 * mm), Qt::AlignRight, u"Лист %1"_s.arg(page));
    };
    auto newPage = [&](bool first) {
        if (!first) {
            footer();
            w.newPage();
        }
        ++page;
        y = 10;
        if (first) {
            p.setFont(title);
            p.drawText(QRectF(10 * mm, y * mm, 277 * mm, 24 * mm), Qt::AlignHCenter,
                       u"Журнал\nучета работников, выбывающих в командировки\nза  2024  год"_s);
            p.setFont(times);
            for (int i = 0; i < 9; ++i) {
                p.drawRect(cellRect(i, y + 26, 12));
                p.drawText(cellRect(i, y + 26, 12), Qt::AlignCenter,
                           QString::fromUtf16(kCols[i].head).replace(u"&#10;"_s, u"\n"_s));
            }
            y += 38;
        }
        header();
    };
    newPage(true);
    p.setFont(arial);
    const double pad = 0.5 * mm;
    for (const Row &r : rows) {
        const QString cells[9] = {QString::number(r.nomk),
                                  u" "_s + r.fio,
                                  r.tabn,
                                  r.otdel,
                                  r.tema,
                                  u" "_s + r.mesto,
                                  QString::number(r.srok),
                                  r.datn.toString(u"dd.MM.yyyy"_s),
                                  r.datk.toString(u"dd.MM.yyyy"_s)};
        double h = 5;
        for (int i = 0; i < 9; ++i) {
            const QRectF b = p.boundingRect(QRectF(0, 0, kCols[i].w * mm - 2 * pad, 1e6), Qt::TextWordWrap, cells[i]);
            h = std::max(h, (b.height() + 2 * pad) / mm);
        }
        if (y + h > bottom) {
            newPage(false);
            p.setFont(arial);
        }
        for (int i = 0; i < 9; ++i) {
            const QRectF c = cellRect(i, y, h);
            p.drawRect(c);
            p.drawText(c.adjusted(pad, pad, -pad, -pad),
                       Qt::TextWordWrap | (kCols[i].left ? Qt::AlignLeft : Qt::AlignHCenter), cells[i]);
        }
        y += h;
    }
    footer();
    p.end();
    const double total = timer.elapsed() / 1000.0;
    std::printf("mode=direct rows=%lld pages=%d total_s=%.3f rows_per_s=%.0f us_per_row=%.1f pdf_kb=%lld "
                "peak_rss_mb=%.1f\n",
                qint64(rows.size()), page, total, rows.size() / total, total * 1e6 / rows.size(),
                QFileInfo(out).size() / 1024, peakKb() / 1024.0);
    return 0;
}

QString xmlEscape(const QString &s)
{
    return s.toHtmlEscaped();
}

// A flat ODF spreadsheet of the same journal: A4 landscape, nine framed wrapping columns,
// a page footer with the page number.
int runFods(const QList<Row> &rows, const QString &out)
{
    QFile f(out);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    QTextStream s(&f);
    s << uR"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:font-face-decls><style:font-face style:name="Arial" svg:font-family="Arial" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"/></office:font-face-decls>
<office:automatic-styles>
)"_s;
    for (int i = 0; i < 9; ++i)
        s << u"<style:style style:name=\"co%1\" style:family=\"table-column\"><style:table-column-properties "
             u"style:column-width=\"%2mm\"/></style:style>\n"_s.arg(i)
                 .arg(kCols[i].w);
    s << uR"(<style:style style:name="ce1" style:family="table-cell"><style:table-cell-properties fo:border="0.2mm solid #000000" fo:wrap-option="wrap" style:vertical-align="top"/><style:text-properties style:font-name="Arial" fo:font-size="10pt"/></style:style>
<style:style style:name="ta1" style:family="table" style:master-page-name="mp1"/>
<style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="297mm" fo:page-height="210mm" style:print-orientation="landscape" fo:margin-top="10mm" fo:margin-bottom="5mm" fo:margin-left="10mm" fo:margin-right="10mm"/>
<style:footer-style><style:header-footer-properties fo:min-height="8mm"/></style:footer-style></style:page-layout>
</office:automatic-styles>
<office:master-styles><style:master-page style:name="mp1" style:page-layout-name="pm1"><style:footer><text:p>Лист <text:page-number>1</text:page-number></text:p></style:footer></style:master-page></office:master-styles>
<office:body><office:spreadsheet><table:table table:name="Журнал" table:style-name="ta1">
)"_s;
    for (int i = 0; i < 9; ++i)
        s << u"<table:table-column table:style-name=\"co%1\"/>\n"_s.arg(i);
    auto cell = [&](const QString &v) {
        s << u"<table:table-cell table:style-name=\"ce1\" office:value-type=\"string\"><text:p>"_s << xmlEscape(v)
          << u"</text:p></table:table-cell>"_s;
    };
    for (const Row &r : rows) {
        s << u"<table:table-row>"_s;
        cell(QString::number(r.nomk));
        cell(u" "_s + r.fio);
        cell(r.tabn);
        cell(r.otdel);
        cell(r.tema);
        cell(u" "_s + r.mesto);
        cell(QString::number(r.srok));
        cell(r.datn.toString(u"dd.MM.yyyy"_s));
        cell(r.datk.toString(u"dd.MM.yyyy"_s));
        s << u"</table:table-row>\n"_s;
    }
    s << u"</table:table></office:spreadsheet></office:body></office:document>\n"_s;
    s.flush();
    return f.error() == QFile::NoError ? 0 : 1;
}

} // namespace

// The journal as the program makes it: the rows become trips (and their employees) in the
// trips table, BuildJournal collects and orders them, the template rep_gur lays them out.
int runRegister(const QList<Row> &rows, const QString &out)
{
    trv::Tables tables(u"unused-base/"_s); // in memory only, never saved
    for (trv::TableId id : {trv::TableId::Sotr, trv::TableId::Kom}) {
        trv::MemTable &t = tables.table(id);
        trv::Tables::defineTable(id, t);
        t.createTable();
        t.setIndexName(u"first"_s);
    }
    QSet<QString> employees;
    for (const Row &r : rows) {
        if (!employees.contains(r.fio)) {
            employees.insert(r.fio);
            tables.kbm_sotr.append();
            tables.kbm_sotr.setString(u"fiokr", r.fio);
            tables.kbm_sotr.setString(u"tabn", r.tabn);
            tables.kbm_sotr.post();
        }
        trv::MemTable &k = tables.kbm_kom;
        k.append();
        k.setString(u"fiokr", r.fio);
        k.setString(u"otdel", r.otdel);
        k.setString(u"punktorgp", r.mesto);
        k.setString(u"tema", r.tema);
        k.setString(u"nomk", QString::number(r.nomk));
        k.setInteger(u"srok", r.srok);
        k.setDateTime(u"datn", trv::toDayCount(r.datn));
        k.setDateTime(u"datk", trv::toDayCount(r.datk));
        if (const trv::PostResult p = k.post(); !p) {
            std::fprintf(stderr, "%s\n", qPrintable(p.error));
            return 1;
        }
    }
    trv::Settings settings;
    trv::tools::ErrorOutput messages;
    trv::TF_fr host(settings, messages);
    trv::Registers reg(tables);
    reg.attach(host);
    reg.params.RegisterKind = trv::RegisterId::Journal;
    trv::confirmParams(reg.params, QDate(2024, 1, 1), QDate(2024, 12, 31), false, 1, false);

    QElapsedTimer timer;
    timer.start();
    reg.BuildJournal();
    const qint64 buildMs = timer.elapsed();
    timer.restart();
    host.rep_gur.setShowProgress(false);
    if (!host.rep_gur.prepare()) {
        std::fprintf(stderr, "%s\n", qPrintable(host.rep_gur.lastError()));
        return 1;
    }
    const qint64 prepMs = timer.elapsed();
    timer.restart();
    QString error;
    if (!exportPdf(host.rep_gur.prepared(), out, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const qint64 pdfMs = timer.elapsed();
    const double total = double(buildMs + prepMs + pdfMs) / 1000.0;
    std::printf("mode=register rows=%lld pages=%lld build_ms=%lld prepare_ms=%lld pdf_ms=%lld total_s=%.3f "
                "us_per_row=%.1f pdf_kb=%lld peak_rss_mb=%.1f\n",
                qint64(reg.JournalList.count()), qint64(host.rep_gur.prepared().pages.size()), buildMs, prepMs, pdfMs,
                total, total * 1e6 / rows.size(), QFileInfo(out).size() / 1024, peakKb() / 1024.0);
    return 0;
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: bench_report engine|direct|fods|register ROWS OUT\n");
        return 2;
    }
    const QList<Row> rows = makeRows(args[2].toInt());
    if (args[1] == u"engine"_s)
        return runEngine(rows, args[3]);
    if (args[1] == u"direct"_s)
        return runDirect(rows, args[3]);
    if (args[1] == u"fods"_s)
        return runFods(rows, args[3]);
    if (args[1] == u"register"_s)
        return runRegister(rows, args[3]);
    return 2;
}
