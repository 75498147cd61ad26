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

// The lines `text` takes when wrapped at word boundaries in a column `width` characters wide
// (bold titles are a little wider than the width's measure: one character is kept free).
int wrappedLines(const QString &text, double width)
{
    const qsizetype room = std::max<qsizetype>(1, qsizetype(width) - 1);
    int lines = 0;
    for (QStringView paragraph : QStringView(text).split(u'\n')) {
        ++lines;
        qsizetype used = 0;
        for (QStringView word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
            const qsizetype need = used == 0 ? word.size() : used + 1 + word.size();
            if (used > 0 && need > room) {
                ++lines;
                used = word.size();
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
            width[size_t(c)] = std::max(width[size_t(c)], double(word.size()) + 2);
        if (col.kind == CellKind::Date)
            width[size_t(c)] = std::max(width[size_t(c)], 12.0);
    }
    for (const auto &row : table.rows) {
        for (int c = 0; c < ncol && c < row.size(); ++c) {
            if (table.columns[c].kind == CellKind::Date)
                continue;
            const QString s = cellText(table.columns[c], row[c]);
            qsizetype len = 0;
            for (QStringView line : QStringView(s).split(u'\n'))
                len = std::max(len, line.size());
            if (table.columns[c].kind == CellKind::Money)
                len += len / 4; // the thousands' separators
            width[size_t(c)] = std::max(width[size_t(c)], double(len) + 2);
        }
    }
    for (int c = 0; c < ncol; ++c)
        width[size_t(c)] = std::min(width[size_t(c)], kMaxWidth);
    // A table wider than A4 portrait is printed landscape. One wider than even that has its text
    // columns narrowed, the widest first, down to kMinWrapWidth, before the page is shrunk to
    // one width: the text wraps rather than becoming small.
    const bool landscape = tablePixels(width) > kPortraitWidth;
    while (tablePixels(width) > kLandscapeWidth) {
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
        headerLines = std::max(headerLines, wrappedLines(table.columns[c].title, width[size_t(c)]));
    // The title spans the table's width and wraps there; bold letters are about a tenth wider
    // than the width's measure.
    const int titleLines = wrappedLines(table.title, std::max(kMinWidth, (tablePixels(width) - 5) / 7 / 1.1));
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
