#include "exchange/xlsx_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <limits>
#include <locale.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace trv {

namespace {

constexpr int kTitleRow = 0;
constexpr int kHeaderRow = 1;
constexpr int kFirstDataRow = 2;
constexpr double kMinWidth = 6;
constexpr double kMaxWidth = 50;     // a text column wider than this wraps its text
constexpr double kMinWrapWidth = 20; // a wrapped column is never narrowed below this

// The printed page: A4, margins in inches. The widths below are in pixels at 96 dpi, as the
// spreadsheet measures columns: a column of w characters of the default font is w·7 + 5 pixels.
constexpr uint8_t kPaperA4 = 9;
constexpr double kSideMargin = 0.5;
constexpr double kTopMargin = 0.6;
constexpr double kBottomMargin = 0.6;
constexpr double kPortraitWidth = (8.27 - 2 * kSideMargin) * 96;
constexpr double kLandscapeWidth = (11.69 - 2 * kSideMargin) * 96;
// A table a little wider than the landscape page is printed smaller, down to this scale, before
// its text columns are narrowed.
constexpr double kLeastScale = 0.9;

double columnPixels(double width)
{
    return std::trunc(width * 7 + 5);
}

double tablePixels(const std::vector<double> &width)
{
    double sum = 0;
    for (double w : width)
        sum += columnPixels(w);
    return sum;
}

constexpr double kLineHeight = 15; // points: one line of the default 11 pt font

// The advance widths of the workbook's font, Calibri 11 (LibreOffice shows it in Carlito, whose
// widths are the same), in hundredths of a digit's width, the measure a column's width is given in.
constexpr quint8 kAsciiWidth[] = {
    45,  65,  80,  99,  100, 142, 135, 44,  60,  60,  99,  99,  50,  61,  50,  77,  100, 100, 100,
    100, 100, 100, 100, 100, 100, 100, 53,  53,  99,  99,  99,  92,  177, 115, 108, 106, 122, 97,
    91,  125, 123, 50,  63,  103, 83,  169, 128, 131, 102, 133, 108, 91,  97,  127, 112, 176, 103,
    97,  93,  61,  77,  61,  99,  99,  58,  95,  104, 84,  104, 99,  61,  93,  104, 46,  48,  90,
    46,  158, 104, 105, 104, 104, 69,  78,  67,  104, 90,  142, 86,  90,  78,  63,  91,  63,  99}; // U+0020 to U+007E
constexpr quint8 kCyrillicWidth[] = {
    115, 107, 108, 85,  128, 97,  158, 94,  127, 127, 108, 121, 169, 123, 131, 123, 102, 106, 97,  105, 138, 103,
    127, 110, 172, 176, 122, 151, 105, 109, 174, 110, 95,  106, 95,  69,  111, 99,  136, 84,  107, 107, 92,  101,
    134, 106, 105, 103, 104, 84,  77,  90,  124, 86,  107, 93,  144, 148, 106, 132, 93,  88,  143, 94}; // А to я

int charWidth(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 0x20 && u <= 0x7E)
        return kAsciiWidth[u - 0x20];
    if (u >= 0x410 && u <= 0x44F)
        return kCyrillicWidth[u - 0x410];
    switch (u) {
    case 0x401:  // Ё
    case 0x451:  // ё
    case 0x2013: // –
        return 99;
    case 0xA0: // no-break space
        return 45;
    case 0xAB: // «
    case 0xBB: // »
        return 102;
    case 0x2014: // —
        return 179;
    case 0x2116: // №
        return 203;
    }
    return 180; // anything else: as wide as the widest letters
}

// How wide a text is set in the regular face and in bold, in hundredths of a digit's width,
// with some room to spare: a spreadsheet rounds each letter to its screen's pixels.
constexpr double kRegular = 1.05;
constexpr double kBold = 1.1;

double textWidth(QStringView text, double face)
{
    int w = 0;
    for (QChar c : text)
        w += charWidth(c);
    return w * face;
}

// The width of a column that shows `text` on one line (a cell keeps about half a digit free
// at its sides).
double fittingWidth(QStringView text, double face)
{
    return textWidth(text, face) / 100 + 1;
}

// The lines `text` takes when wrapped at word boundaries in a column `width` digits wide (the
// spreadsheet also breaks after a hyphen, so it never needs more).
int wrappedLines(const QString &text, double width, double face)
{
    const double room = std::max(100.0, (width - 0.5) * 100);
    const double space = charWidth(u' ') * face;
    int lines = 0;
    for (QStringView paragraph : QStringView(text).split(u'\n')) {
        ++lines;
        double used = 0;
        for (QStringView word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
            const double w = textWidth(word, face);
            const double need = used == 0 ? w : used + space + w;
            if (used > 0 && need > room) {
                ++lines;
                used = w;
            } else {
                used = need;
            }
            // A word longer than the column is broken over several lines.
            while (used > room) {
                ++lines;
                used -= room;
            }
        }
    }
    return lines;
}

// libxlsxwriter prints the numbers of the workbook's XML (cell values, column widths, row
// heights, margins) with printf, which takes the decimal separator of the locale; in the Russian
// one that is a comma, and a spreadsheet reads "1500,5" in the XML as no number at all. While it
// lives, this thread prints numbers in the "C" locale; the rest of the locale and the other
// threads are left as they are.
class CNumbers
{
public:
    CNumbers()
    {
        const locale_t current = uselocale(locale_t(nullptr));
        const locale_t base = duplocale(current);
        c_ = base ? newlocale(LC_NUMERIC_MASK, "C", base) : locale_t(nullptr);
        if (!c_ && base)
            freelocale(base);
        if (c_)
            old_ = uselocale(c_);
    }
    ~CNumbers()
    {
        if (c_) {
            uselocale(old_);
            freelocale(c_);
        }
    }
    CNumbers(const CNumbers &) = delete;
    CNumbers &operator=(const CNumbers &) = delete;

private:
    locale_t c_ = nullptr;
    locale_t old_ = nullptr;
};

QString reason(lxw_error e)
{
    return QString::fromUtf8(lxw_strerror(e));
}

// The private folders of the workbook are "trv-xlsx-<process>-XXXXXX" in the system's
// temporary folder. An export that was killed leaves its folder; the next export removes the
// folders of processes that are gone (never those of a copy still running, nor anything else).
QString privateFolderPrefix()
{
    return u"trv-xlsx-"_s;
}

void removeLeftoverFolders()
{
    static const QRegularExpression form(u"^trv-xlsx-(\\d+)-[A-Za-z0-9]{6}$"_s);
    const QDir temp(QDir::tempPath());
    for (const QFileInfo &fi : temp.entryInfoList({privateFolderPrefix() + u"*"_s}, QDir::Dirs | QDir::Hidden)) {
        const QRegularExpressionMatch m = form.match(fi.fileName());
        if (!m.hasMatch() || fi.isSymLink() || fi.ownerId() != ::getuid())
            continue;
        bool ok = false;
        const qint64 pid = m.captured(1).toLongLong(&ok);
        if (!ok || pid <= 0 || pid > std::numeric_limits<pid_t>::max())
            continue;
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue; // its process still runs
        QDir(fi.absoluteFilePath()).removeRecursively();
    }
}

} // namespace

QString xlsxSheetName(const QString &name)
{
    QString s = name;
    for (QChar &c : s) {
        if (QStringView(u"[]:*?/\\").contains(c))
            c = u'_';
    }
    s = s.trimmed();
    if (s.startsWith(u'\''))
        s[0] = u'_';
    s.truncate(31);
    return s.isEmpty() ? u"Лист1"_s : s;
}

bool xlsxBytes(const ExportTable &table, QByteArray &out, QString *error)
{
    removeLeftoverFolders();
    QTemporaryDir dir(QDir::tempPath() + u'/' + privateFolderPrefix() +
                      QString::number(QCoreApplication::applicationPid()) + u"-XXXXXX"_s);
    if (!dir.isValid()) {
        if (error)
            *error = u"Не удалось создать временную папку для книги Excel: %1"_s.arg(dir.errorString());
        return false;
    }
    const QByteArray file = QFile::encodeName(dir.filePath(u"book.xlsx"_s));
    const QByteArray tmp = QFile::encodeName(dir.path());
    const CNumbers numbers;
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go out as they are written: a long journal stays small
    options.tmpdir = const_cast<char *>(tmp.constData());
    lxw_workbook *book = workbook_new_opt(file.constData(), &options);
    if (!book) {
        if (error)
            *error = u"Не удалось начать книгу Excel."_s;
        return false;
    }
    const QByteArray sheetName = xlsxSheetName(table.sheetName.isEmpty() ? table.title : table.sheetName).toUtf8();
    lxw_worksheet *sheet = workbook_add_worksheet(book, sheetName.constData());

    const int ncol = int(table.columns.size());
    // Every data cell is aligned to the top of its row: a row that a wrapped text makes higher
    // still reads as one line across.
    auto cellFormat = [book] {
        lxw_format *f = workbook_add_format(book);
        format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
        return f;
    };
    lxw_format *titleFormat = workbook_add_format(book);
    format_set_bold(titleFormat);
    format_set_text_wrap(titleFormat);
    format_set_align(titleFormat, LXW_ALIGN_LEFT);
    format_set_align(titleFormat, LXW_ALIGN_VERTICAL_TOP);
    lxw_format *header = workbook_add_format(book);
    format_set_bold(header);
    format_set_text_wrap(header);
    format_set_align(header, LXW_ALIGN_CENTER);
    format_set_align(header, LXW_ALIGN_VERTICAL_CENTER);
    format_set_border(header, LXW_BORDER_THIN);
    lxw_format *text = cellFormat();
    format_set_text_wrap(text);
    lxw_format *date = cellFormat();
    format_set_num_format(date, "dd.mm.yyyy");
    // Thousands grouped and two decimals; the spreadsheet shows the separators of its locale
    // ("1 234 567,89" in a Russian one).
    lxw_format *money = cellFormat();
    format_set_num_format(money, "#,##0.00");
    lxw_format *integer = cellFormat();

    // Widths first: constant memory mode wants the columns set before any row is written.
    std::vector<double> width(size_t(ncol), kMinWidth);
    for (int c = 0; c < ncol; ++c) {
        const ExportColumn &col = table.columns[c];
        for (QStringView word : QStringView(col.title).split(u' '))
            width[size_t(c)] = std::max(width[size_t(c)], fittingWidth(word, kBold));
        if (col.kind == CellKind::Date)
            width[size_t(c)] = std::max(width[size_t(c)], 12.0);
    }
    for (const auto &row : table.rows) {
        for (int c = 0; c < ncol && c < row.size(); ++c) {
            if (table.columns[c].kind == CellKind::Date)
                continue;
            const QString s = cellText(table.columns[c], row[c]);
            if (table.columns[c].kind == CellKind::Text) {
                for (QStringView line : QStringView(s).split(u'\n'))
                    width[size_t(c)] = std::max(width[size_t(c)], fittingWidth(line, kRegular));
            } else {
                // Digits, a sign and a decimal comma; sums also get the thousands' separators.
                qsizetype len = s.size();
                if (table.columns[c].kind == CellKind::Money)
                    len += len / 4;
                width[size_t(c)] = std::max(width[size_t(c)], double(len) + 2);
            }
        }
    }
    for (int c = 0; c < ncol; ++c)
        width[size_t(c)] = std::min(width[size_t(c)], kMaxWidth);
    // A table wider than A4 portrait is printed landscape. One much wider than even that has its
    // text columns narrowed, the widest first, down to kMinWrapWidth, before the page is shrunk
    // to one width: the text wraps rather than becoming small.
    const bool landscape = tablePixels(width) > kPortraitWidth;
    while (tablePixels(width) > kLandscapeWidth / kLeastScale) {
        int widest = -1;
        for (int c = 0; c < ncol; ++c) {
            if (table.columns[c].kind == CellKind::Text && width[size_t(c)] > kMinWrapWidth &&
                (widest < 0 || width[size_t(c)] > width[size_t(widest)]))
                widest = c;
        }
        if (widest < 0)
            break;
        width[size_t(widest)] = std::max(kMinWrapWidth, width[size_t(widest)] - 1);
    }
    for (int c = 0; c < ncol; ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), width[size_t(c)], nullptr);
    // The column titles wrap at their column's width; the row is as high as the most lines any
    // of them takes, so that no title runs over the title row or the first data row.
    int headerLines = 1;
    for (int c = 0; c < ncol; ++c)
        headerLines = std::max(headerLines, wrappedLines(table.columns[c].title, width[size_t(c)], kBold));
    // The title spans the table's width and wraps there.
    const int titleLines = wrappedLines(table.title, std::max(kMinWidth, (tablePixels(width) - 5) / 7), kBold);
    worksheet_freeze_panes(sheet, kFirstDataRow, 0);

    // The printed sheet: A4, one page wide and as many long as it takes, the column titles at
    // the top of every page, the grid printed, the page's number at the foot.
    worksheet_set_paper(sheet, kPaperA4);
    if (landscape)
        worksheet_set_landscape(sheet);
    else
        worksheet_set_portrait(sheet);
    worksheet_set_margins(sheet, kSideMargin, kSideMargin, kTopMargin, kBottomMargin);
    worksheet_fit_to_pages(sheet, 1, 0);
    worksheet_gridlines(sheet, LXW_SHOW_ALL_GRIDLINES);

    lxw_error e = LXW_NO_ERROR;
    auto keep = [&e](lxw_error r) {
        if (e == LXW_NO_ERROR)
            e = r;
    };
    keep(worksheet_repeat_rows(sheet, kHeaderRow, kHeaderRow));
    keep(worksheet_set_footer(sheet, "&CСтраница &P из &N"));
    keep(worksheet_set_row(sheet, kTitleRow, kLineHeight * titleLines, nullptr));
    const QByteArray title = table.title.toUtf8();
    if (ncol > 1)
        keep(
            worksheet_merge_range(sheet, kTitleRow, 0, kTitleRow, lxw_col_t(ncol - 1), title.constData(), titleFormat));
    else
        keep(worksheet_write_string(sheet, kTitleRow, 0, title.constData(), titleFormat));
    // Rows go out in order: the heading row's height is set once the title row is written.
    keep(worksheet_set_row(sheet, kHeaderRow, kLineHeight * headerLines, nullptr));
    for (int c = 0; c < ncol; ++c)
        keep(worksheet_write_string(sheet, kHeaderRow, lxw_col_t(c), table.columns[c].title.toUtf8().constData(),
                                    header));
    lxw_row_t r = kFirstDataRow;
    for (const auto &row : table.rows) {
        // A row is as high as its most wrapped text: neither spreadsheet fits the rows of a
        // workbook it opens to their text.
        int lines = 1;
        for (int c = 0; c < ncol && c < row.size(); ++c) {
            if (table.columns[c].kind == CellKind::Text && row[c].isValid())
                lines = std::max(lines, wrappedLines(row[c].toString(), width[size_t(c)], kRegular));
        }
        if (lines > 1)
            keep(worksheet_set_row(sheet, r, kLineHeight * lines, nullptr));
        for (int c = 0; c < ncol && c < row.size(); ++c) {
            const QVariant &v = row[c];
            if (!v.isValid())
                continue;
            switch (table.columns[c].kind) {
            case CellKind::Text: {
                const QString s = v.toString();
                if (!s.isEmpty())
                    keep(worksheet_write_string(sheet, r, lxw_col_t(c), s.toUtf8().constData(), text));
                break;
            }
            case CellKind::Date:
                // The day count since 30.12.1899 is Excel's own date serial from March 1900 on.
                if (v.toDouble() != 0)
                    keep(worksheet_write_number(sheet, r, lxw_col_t(c), wholeDay(v.toDouble()), date));
                break;
            case CellKind::Money:
                keep(worksheet_write_number(sheet, r, lxw_col_t(c), std::round(v.toDouble() * 100) / 100, money));
                break;
            case CellKind::Integer:
                keep(worksheet_write_number(sheet, r, lxw_col_t(c), double(v.toLongLong()), integer));
                break;
            }
        }
        ++r;
    }
    const lxw_error closed = workbook_close(book);
    if (e == LXW_NO_ERROR)
        e = closed;
    if (e != LXW_NO_ERROR) {
        if (error)
            *error = u"Не удалось составить книгу Excel: %1"_s.arg(reason(e));
        return false;
    }
    QFile f(QFile::decodeName(file));
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = u"Не удалось прочитать составленную книгу Excel: %1"_s.arg(f.errorString());
        return false;
    }
    out = f.readAll();
    return true;
}

SaveResult writeXlsx(const ExportTable &table, const QString &path)
{
    QByteArray bytes;
    QString why;
    if (!xlsxBytes(table, bytes, &why)) {
        SaveResult r;
        r.error = why;
        return r;
    }
    return saveFileAtomically(path, bytes);
}

} // namespace trv
