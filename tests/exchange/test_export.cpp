// Export to Excel and CSV: the workbook read back with xlsx2csv gives the same rows, dates and
// sums; CSV round-trips through the reader; a failed write leaves no file; the registers' rows;
// every export's sheet is set up for printing.
#include "documents/report_host.h"
#include "exchange/csv.h"
#include "exchange/register_export.h"
#include "exchange/trip_search.h"
#include "exchange/xlsx_writer.h"
#include "platform/atomic_file.h"
#include "registers/settlements.h"
#include "settings/settings.h"
#include "tests/support/fixture_base.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_dir.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <clocale>
#include <cstdio>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace trv::test {
namespace {

ExportTable sample()
{
    ExportTable t;
    t.title = u"Журнал за период с 01.01.2026 по 31.12.2026"_s;
    t.sheetName = u"Журнал: 2026/1"_s; // characters Excel refuses in a sheet name
    t.columns = {{u"Фамилия, И.О."_s, CellKind::Text},
                 {u"Дата начала"_s, CellKind::Date},
                 {u"Сумма"_s, CellKind::Money},
                 {u"Дней"_s, CellKind::Integer}};
    t.rows = {
        {u"Иванов И.И."_s, toDayCount(QDate(2026, 3, 1)), 1500.5, qint64(3)},
        {u"ООО \"Рога; и копыта\"\nвторая строка"_s, toDayCount(QDate(2026, 12, 31)), 0.0, qint64(0)},
        {QVariant(), QVariant(), QVariant(), QVariant()},
        {u"  с пробелами  "_s, 0.0, 1234567.891, qint64(12)},
    };
    return t;
}

// xlsx2csv writes numbers as the locale has them; the test reads them with a point.
QString number(const QString &s)
{
    bool ok = false;
    const double v = QString(s).replace(u',', u'.').toDouble(&ok);
    return ok ? QString::number(v, 'f', 2) : s;
}

QList<QStringList> xlsxBack(const QString &path)
{
    QProcess p;
    p.start(u"xlsx2csv"_s, {u"-d"_s, u";"_s, u"-f"_s, u"%d.%m.%Y"_s, path});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return parseCsv(QString::fromUtf8(p.readAllStandardOutput()), u';');
}

TEST(Export, WorkbookReadsBackWithTheSameRowsDatesAndSums)
{
    if (QStandardPaths::findExecutable(u"xlsx2csv"_s).isEmpty())
        GTEST_FAIL() << "xlsx2csv is not installed (scripts/install-deps.sh)";
    TempDir dir;
    const QString path = dir.file(u"journal.xlsx"_s);
    const SaveResult r = writeXlsx(sample(), path);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QList<QStringList> back = xlsxBack(path);
    ASSERT_GE(back.size(), 6);
    EXPECT_EQ(back[0].value(0), sample().title);
    EXPECT_EQ(back[1], (QStringList{u"Фамилия, И.О."_s, u"Дата начала"_s, u"Сумма"_s, u"Дней"_s}));
    EXPECT_EQ(back[2].mid(0, 2), (QStringList{u"Иванов И.И."_s, u"01.03.2026"_s}));
    EXPECT_EQ(number(back[2].value(2)), u"1500.50"_s);
    EXPECT_EQ(back[2].value(3), u"3"_s);
    EXPECT_EQ(back[3].value(0), u"ООО \"Рога; и копыта\"\nвторая строка"_s);
    EXPECT_EQ(back[3].value(1), u"31.12.2026"_s);
    EXPECT_EQ(number(back[3].value(2)), u"0.00"_s);
    EXPECT_EQ(back[5].value(1), QString()); // the zero date is an empty cell
    EXPECT_EQ(number(back[5].value(2)), u"1234567.89"_s);
    EXPECT_EQ(back[5].value(2).size(), 10) << "the sum is stored rounded to kopecks";
}

// The program runs in the Russian locale, whose decimal separator is a comma; the numbers in the
// workbook's XML have a point whatever the locale, or no spreadsheet reads them as numbers.
TEST(Export, WorkbookNumbersHaveAPointInARussianLocale)
{
    const std::string old = ::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(::setlocale(LC_NUMERIC, "ru_RU.UTF-8"), nullptr) << "the ru_RU.UTF-8 locale is not installed";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5");
    TempDir dir;
    const QString path = dir.file(u"n.xlsx"_s);
    const SaveResult r = writeXlsx(sample(), path);
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5") << "the locale is left as it was";
    ::setlocale(LC_NUMERIC, old.c_str());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    QProcess p;
    p.start(u"python3"_s,
            {u"-c"_s,
             u"import zipfile,sys,re; x=zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml').decode(); "
             "print(' '.join(re.findall(r'<v>[^<]*</v>|width=\"[^\"]*\"|(?:left|top)=\"[^\"]*\"', x)))"_s,
             path});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString numbers = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(numbers.contains(u"<v>1500.5</v>"_s)) << qPrintable(numbers);
    EXPECT_TRUE(numbers.contains(u"<v>1234567.89</v>"_s)) << qPrintable(numbers);
    EXPECT_TRUE(numbers.contains(u"left=\"0.5\""_s)) << qPrintable(numbers);
    EXPECT_TRUE(numbers.contains(u"width=\"14.7109375\""_s)) << qPrintable(numbers);
    EXPECT_FALSE(numbers.contains(u',')) << qPrintable(numbers);
}

TEST(Export, SheetNamesExcelAccepts)
{
    EXPECT_EQ(xlsxSheetName(u"Журнал: 2026/1"_s), u"Журнал_ 2026_1"_s);
    EXPECT_EQ(xlsxSheetName(QString(40, u'я')).size(), 31);
    EXPECT_EQ(xlsxSheetName(u"  "_s), u"Лист1"_s);
}

TEST(Export, CsvHasBomSemicolonsAndRoundTrips)
{
    const QByteArray bytes = csvBytes(sample());
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(bytes.mid(3));
    EXPECT_TRUE(text.startsWith(u"\"Фамилия, И.О.\";Дата начала;Сумма;Дней\r\n"_s) ||
                text.startsWith(u"Фамилия, И.О.;Дата начала;Сумма;Дней\r\n"_s));
    const QList<QStringList> back = parseCsv(text, u';');
    ASSERT_EQ(back.size(), 5);
    EXPECT_EQ(back[1], (QStringList{u"Иванов И.И."_s, u"01.03.2026"_s, u"1500,50"_s, u"3"_s}));
    EXPECT_EQ(back[2][0], u"ООО \"Рога; и копыта\"\nвторая строка"_s);
    EXPECT_EQ(back[3], (QStringList{QString(), QString(), QString(), QString()}));
    EXPECT_EQ(back[4][0], u"  с пробелами  "_s);
    EXPECT_EQ(back[4][2], u"1234567,89"_s);
}

// Text that a spreadsheet would take for a formula is written with a leading apostrophe in CSV;
// numbers and dates stay numbers. The workbook keeps such text as text (an inline string, no
// formula).
TEST(Export, FormulaTextIsNeutralised)
{
    ExportTable t;
    t.title = u"Пункты"_s;
    t.columns = {{u"Пункт"_s, CellKind::Text}, {u"Сумма"_s, CellKind::Money}, {u"Дата"_s, CellKind::Date}};
    const QStringList hostile = {u"=HYPERLINK(\"http://x\";\"Отчет\")"_s,
                                 u"+1+2"_s,
                                 u"-1"_s,
                                 u"@SUM(1+1)"_s,
                                 u"=cmd|' /C calc'!A0"_s,
                                 u"\tтаб"_s,
                                 u"\rвозврат"_s,
                                 u" =1+1"_s,
                                 u"\u00A0=1+1"_s,
                                 u"\uFEFF=1+1"_s,
                                 u"\u200B\u2003 +1"_s};
    for (const QString &h : hostile)
        t.rows.append({h, -12.5, toDayCount(QDate(2026, 3, 1))});
    t.rows.append({u"г. Тула"_s, 0.0, 0.0});
    const QList<QStringList> back = parseCsv(QString::fromUtf8(csvBytes(t).mid(3)), u';');
    ASSERT_EQ(back.size(), hostile.size() + 2);
    for (int i = 0; i < hostile.size(); ++i) {
        EXPECT_EQ(back[i + 1][0], u'\'' + hostile[i]) << qPrintable(hostile[i]);
        EXPECT_EQ(back[i + 1][1], u"-12,50"_s);
        EXPECT_EQ(back[i + 1][2], u"01.03.2026"_s);
    }
    EXPECT_EQ(back.last()[0], u"г. Тула"_s);

    TempDir dir;
    const QString path = dir.file(u"f.xlsx"_s);
    ASSERT_TRUE(exportTable(t, path));
    QProcess p;
    p.start(
        u"python3"_s,
        {u"-c"_s,
         u"import zipfile,sys; sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml').decode())"_s,
         path});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString sheet = QString::fromUtf8(p.readAllStandardOutput());
    ASSERT_TRUE(sheet.contains(u"HYPERLINK"_s)) << qPrintable(sheet.left(300));
    EXPECT_FALSE(sheet.contains(u"<f>"_s));
    EXPECT_TRUE(sheet.contains(u"t=\"inlineStr\""_s));
}

// The column titles' row is as high as its most wrapped title: three lines for "Сумма
// расходов (руб.)" in a narrow column, one for short titles.
TEST(Export, HeadingRowIsAsHighAsItsWrappedTitles)
{
    auto rowHeight = [](const ExportTable &t) {
        TempDir dir;
        const QString path = dir.file(u"h.xlsx"_s);
        EXPECT_TRUE(exportTable(t, path));
        QProcess p;
        p.start(
            u"python3"_s,
            {u"-c"_s,
             u"import zipfile,sys,re; x=zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml').decode(); m=re.search(r'<row r=\"2\"[^>]*', x); sys.stdout.write(m.group(0) if m else '')"_s,
             path});
        EXPECT_TRUE(p.waitForFinished(30000));
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    ExportTable t;
    t.title = u"Сводная ведомость"_s;
    t.columns = {{u"Сумма расходов (руб.)"_s, CellKind::Money},
                 {u"Номер удостоверения"_s, CellKind::Text},
                 {u"Дней"_s, CellKind::Integer}};
    t.rows = {{12.5, u"17"_s, qint64(3)}};
    const QString wrapped = rowHeight(t);
    EXPECT_TRUE(wrapped.contains(u"ht=\"45\""_s)) << qPrintable(wrapped);
    EXPECT_TRUE(wrapped.contains(u"customHeight=\"1\""_s)) << qPrintable(wrapped);
    t.columns = {{u"Дней"_s, CellKind::Integer}};
    t.rows = {{qint64(3)}};
    EXPECT_TRUE(rowHeight(t).contains(u"ht=\"15\""_s) || !rowHeight(t).contains(u"ht="_s)) << qPrintable(rowHeight(t));
}

TEST(Export, CsvReaderCases)
{
    struct Case
    {
        const char *name;
        QString text;
        QChar sep;
        QList<QStringList> expected;
    };
    const QList<Case> cases = {
        {"plain", u"a;b\r\nc;d\r\n"_s, u';', {{u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}}},
        {"no final break", u"a,b\nc"_s, u',', {{u"a"_s, u"b"_s}, {u"c"_s}}},
        {"doubled quotes", u"\"x\"\"y\";z"_s, u';', {{u"x\"y"_s, u"z"_s}}},
        {"break in quotes", u"\"a\r\nb\";c\n"_s, u';', {{u"a\r\nb"_s, u"c"_s}}},
        {"empty fields", u";;\n"_s, u';', {{QString(), QString(), QString()}}},
        {"empty line kept", u"a\n\nb\n"_s, u';', {{u"a"_s}, {}, {u"b"_s}}},
        {"tab", u"a\tb;c\n"_s, u'\t', {{u"a"_s, u"b;c"_s}}},
        {"unclosed quote", u"\"abc"_s, u';', {{u"abc"_s}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseCsv(c.text, c.sep), c.expected) << c.name;
}

TEST(Export, FailedWriteLeavesNoFileAndKeepsTheOldOne)
{
    for (const QString &name : {u"a.xlsx"_s, u"a.csv"_s}) {
        TempDir dir;
        const QString path = dir.file(name);
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        setSaveFaultHook([](SaveStep step, int) { return step == SaveStep::Write; });
        const SaveResult r = exportTable(sample(), path);
        setSaveFaultHook({});
        EXPECT_FALSE(r.ok) << name.toStdString();
        EXPECT_FALSE(r.error.isEmpty());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "old");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "a temporary file was left";
    }
    // A folder that does not exist: an error, no file.
    TempDir dir;
    const SaveResult r = exportTable(sample(), dir.file(u"нет/a.xlsx"_s));
    EXPECT_FALSE(r.ok);
}

// What a killed export left in the temporary folder goes at the next export: the private
// folders of processes that are gone, and nothing else.
// An export holds personnel data: the new file is its owner's alone, whatever the umask.
TEST(Export, ExportedFilesAreTheOwnersAlone)
{
    const mode_t oldMask = ::umask(022);
    ExportTable t;
    t.title = u"Сотрудники"_s;
    t.columns = {{u"ФИО"_s, CellKind::Text}};
    t.rows.append({u"Иванов Иван Иванович"_s});
    TempDir dir;
    for (const QString &name : {u"Сотрудники.xlsx"_s, u"Сотрудники.csv"_s}) {
        const QString path = dir.file(name);
        ASSERT_TRUE(exportTable(t, path)) << qPrintable(name);
        EXPECT_EQ(QFile::permissions(path),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser)
            << qPrintable(name);
    }
    ::umask(oldMask);
}

TEST(Export, LeftoversOfAKilledExportAreRemoved)
{
    TempDir tmp;
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    // A process number no process has (above the kernel's largest).
    const QString gone = tmp.file(u"trv-xlsx-4194305-a1B2c3"_s);
    const QString running = tmp.file(u"trv-xlsx-%1-x9Y8z7"_s.arg(::getppid()));
    const QString users = tmp.file(u"trv-xlsx-мое"_s);
    const QString other = tmp.file(u"book-4194305-a1B2c3"_s);
    for (const QString &d : {gone, running, users, other}) {
        ASSERT_TRUE(QDir().mkpath(d));
        QFile f(d + u"/book.xlsx"_s);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PK");
    }
    QByteArray bytes;
    QString error;
    EXPECT_TRUE(xlsxBytes(sample(), bytes, &error)) << qPrintable(error);
    qputenv("TMPDIR", oldTmp);
    EXPECT_FALSE(QFileInfo::exists(gone));
    for (const QString &d : {running, users, other})
        EXPECT_TRUE(QFileInfo::exists(d + u"/book.xlsx"_s)) << qPrintable(d);
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 3);
}

class RegisterExport : public DataFolderTest
{
protected:
    void SetUp() override
    {
        data.employee(u"Иванов И.И."_s, u"Иванов Иван Иванович"_s, u"17"_s, u"Инженер"_s, u"ОГТ"_s)
            .employee(u"Петров П.П."_s, u"Петров Петр Петрович"_s, u"5"_s, u"Мастер"_s, u"Цех 1"_s);
        TripRow a(u"Иванов И.И."_s, QDate(2026, 3, 1), 3);
        a.otdel = u"ОГТ"_s;
        a.punktorgp = u"г. Тула"_s;
        a.nomk = u"12"_s;
        a.dat_kom = QDate(2026, 2, 27);
        a.sum = Money::fromDouble(1500.5);
        a.datot = toDayCount(QDate(2026, 3, 10));
        data.trip(a);
        TripRow b(u"Петров П.П."_s, QDate(2026, 3, 2), 2);
        b.otdel = u"Цех 1"_s;
        b.punktorgp = u"г. Орел"_s;
        data.trip(b);
    }
};

TEST_F(RegisterExport, JournalAndUnreportedRowsAreTheRegistersRows)
{
    Registers r(data.tables());
    r.params.PeriodFrom = toDayCount(QDate(2026, 1, 1));
    r.params.PeriodTo = toDayCount(QDate(2026, 12, 31));
    r.BuildJournal();
    const ExportTable j = journalTable(r);
    EXPECT_TRUE(j.title.contains(u"с 01.01.2026 по 31.12.2026"_s));
    ASSERT_EQ(j.rows.size(), 2);
    EXPECT_EQ(j.rows[1][0].toLongLong(), 12);
    EXPECT_EQ(j.rows[1][1].toString(), u"Иванов И.И."_s);
    EXPECT_EQ(j.rows[1][2].toString(), u"17"_s);
    EXPECT_EQ(cellText(j.columns[7], j.rows[1][7]), u"01.03.2026"_s);
    EXPECT_EQ(cellText(j.columns[8], j.rows[1][8]), u"03.03.2026"_s);

    r.BuildUnreported();
    const ExportTable u = unreportedTable(r);
    ASSERT_EQ(u.rows.size(), 1);
    EXPECT_EQ(u.rows[0][2].toString(), u"Петров П.П."_s);
    EXPECT_EQ(u.rows[0][1].toString(), u"5"_s);
}

// The print set-up of a workbook's sheet as the spreadsheet reads it: the page set-up, the
// defined names, the merged cells, the footer, the columns' widths, the rows' set heights and,
// per column, the styles of its data cells (from the third row): whether they wrap and their
// number format.
const char *const kPrintSetup = R"(
import json, sys, zipfile
import xml.etree.ElementTree as ET
ns = {'m': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'}
z = zipfile.ZipFile(sys.argv[1])
sheet = ET.fromstring(z.read('xl/worksheets/sheet1.xml'))
styles = ET.fromstring(z.read('xl/styles.xml'))
book = ET.fromstring(z.read('xl/workbook.xml'))
formats = {int(f.get('numFmtId')): f.get('formatCode') for f in styles.iterfind('m:numFmts/m:numFmt', ns)}
xfs = []
for x in styles.iterfind('m:cellXfs/m:xf', ns):
    a = x.find('m:alignment', ns)
    xfs.append({'wrap': a is not None and a.get('wrapText') == '1',
                'format': formats.get(int(x.get('numFmtId', '0')), '')})
def column(ref):
    n = 0
    for ch in ref:
        if not ch.isalpha():
            break
        n = n * 26 + ord(ch) - 64
    return n - 1
cells = {}
heights = {}
for row in sheet.iterfind('m:sheetData/m:row', ns):
    if row.get('customHeight') == '1':
        heights[row.get('r')] = float(row.get('ht'))
    if int(row.get('r')) < 3:
        continue
    for c in row.iterfind('m:c', ns):
        style = xfs[int(c.get('s', '0'))]
        cells.setdefault(str(column(c.get('r'))), [])
        if style not in cells[str(column(c.get('r')))]:
            cells[str(column(c.get('r')))].append(style)
setup = sheet.find('m:pageSetup', ns)
fit = sheet.find('m:sheetPr/m:pageSetUpPr', ns)
footer = sheet.find('m:headerFooter/m:oddFooter', ns)
widths = {}
for c in sheet.iterfind('m:cols/m:col', ns):
    for i in range(int(c.get('min')), int(c.get('max')) + 1):
        widths[str(i - 1)] = float(c.get('width'))
print(json.dumps({
    'pageSetup': dict(setup.attrib) if setup is not None else {},
    'fitToPage': fit is not None and fit.get('fitToPage') == '1',
    'names': {d.get('name'): d.text for d in book.iterfind('m:definedNames/m:definedName', ns)},
    'merged': ' '.join(m.get('ref') for m in sheet.iterfind('m:mergeCells/m:mergeCell', ns)),
    'footer': footer.text if footer is not None else '',
    'gridLines': (sheet.find('m:printOptions', ns) is not None
                  and sheet.find('m:printOptions', ns).get('gridLines') == '1'),
    'widths': widths,
    'heights': heights,
    'cells': cells,
}))
)";

QJsonObject printSetup(const QString &path)
{
    QProcess p;
    p.start(u"python3"_s, {u"-c"_s, QString::fromUtf8(kPrintSetup), path});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// A register with the longest values its fields hold: a department of 50 characters, a
// destination of 250, a topic of 40, sums in the millions.
class PrintedExport : public DataFolderTest
{
protected:
    void SetUp() override
    {
        const QString department = u"Отдел главного технолога механосборочного производ"_s; // 50
        const QString destination = u"г. Санкт-Петербург, АО «Адмиралтейские верфи», Управление главного строителя; "
                                    "г. Северодвинск Архангельской области, АО «Производственное объединение «Северное "
                                    "машиностроительное предприятие», цех 50; г. Мурманск, ФГУП «Атомфлот», участок "
                                    "ремонта и обслуживания судового оборудования"_s.left(250);
        data.employee(u"Константинопольский К.К."_s, u"Константинопольский Константин Константинович"_s,
                      u"1234567890"_s, u"Ведущий инженер-технолог"_s, department)
            .employee(u"Ли А.А."_s, u"Ли Анна Андреевна"_s, u"5"_s, u"Мастер"_s, u"Цех 1"_s);
        TripRow a(u"Константинопольский К.К."_s, QDate(2026, 3, 1), 120);
        a.otdel = department;
        a.punktorgp = destination;
        a.tema = u"Освоение производства изделий новой серии"_s.left(40);
        a.nomk = u"123456"_s;
        a.dat_kom = QDate(2026, 2, 27);
        a.sum = Money::fromDouble(1234567.89);
        a.datot = toDayCount(QDate(2026, 7, 10));
        data.trip(a);
        TripRow b(u"Ли А.А."_s, QDate(2026, 3, 2), 2);
        b.otdel = u"Цех 1"_s;
        b.punktorgp = u"г. Орел"_s;
        data.trip(b);
    }
};

TEST_F(PrintedExport, EverySheetPrintsOnePageWideWithItsHeadingOnEveryPage)
{
    test::MessageRecorder messages;
    Settings settings;
    TF_fr host{settings, messages};
    Registers r(data.tables());
    r.attach(host);
    r.params.PeriodFrom = toDayCount(QDate(2026, 1, 1));
    r.params.PeriodTo = toDayCount(QDate(2026, 12, 31));
    r.BuildJournal();
    const ExportTable journal = journalTable(r);
    r.BuildSummary();
    const ExportTable summary = summaryTable(r);
    r.params.OnlyTotals = true;
    const ExportTable totals = summaryTable(r);
    r.BuildUnreported();
    const ExportTable unreported = unreportedTable(r);
    const SettlementRegister settlements(
        buildSettlements(data.tables(), QDate(2026, 1, 1), QDate(2026, 12, 31), QDate(2026, 12, 31)), QDate(2026, 1, 1),
        QDate(2026, 12, 31));
    NumberingCheck check;
    check.year = 2026;
    check.rows = {{NumberingRow::Gap, u"15–17"_s, {}, 0, 0, false},
                  {NumberingRow::Twice, u"18"_s, u"Ли А.А."_s, toDayCount(QDate(2026, 3, 2)), 0, true}};
    const QList<Tkom> trips = findTrips(data.tables().kbm_kom, {});

    struct Case
    {
        const char *name;
        ExportTable table;
        bool landscape;
    };
    const QList<Case> cases = {
        {"journal", journal, true},
        {"summary", summary, true},
        {"summary totals", totals, true},
        {"unreported", unreported, false},
        {"settlements", settlementsTable(settlements), true},
        {"numbering", numberingTable(check), false},
        {"trip list", tripListTable(trips, toDayCount(QDate(2026, 3, 1))), true},
        {"found trips", foundTripsTable(trips, u"Найденные командировки"_s), true},
    };
    TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.table.rows.isEmpty());
        const QString path = dir.file(QString::fromUtf8(c.name) + u".xlsx"_s);
        ASSERT_TRUE(exportTable(c.table, path));
        const QJsonObject s = printSetup(path);
        const QJsonObject page = s[u"pageSetup"_s].toObject();
        EXPECT_EQ(page[u"paperSize"_s].toString().toStdString(), "9");
        EXPECT_EQ(page[u"orientation"_s].toString().toStdString(), c.landscape ? "landscape" : "portrait");
        EXPECT_EQ(page[u"fitToWidth"_s].toString(u"1"_s).toStdString(), "1"); // 1 is the default
        EXPECT_EQ(page[u"fitToHeight"_s].toString().toStdString(), "0");
        EXPECT_TRUE(s[u"fitToPage"_s].toBool());
        EXPECT_TRUE(s[u"gridLines"_s].toBool());
        EXPECT_TRUE(s[u"footer"_s].toString().contains(u"&P"_s));
        EXPECT_EQ(s[u"names"_s].toObject()[u"_xlnm.Print_Titles"_s].toString().toStdString(),
                  u"'%1'!$2:$2"_s.arg(xlsxSheetName(c.table.sheetName)).toStdString());
        // The title spans the table, so that it wraps within the page rather than being cut.
        const QChar lastColumn(char16_t(u'A' + c.table.columns.size() - 1));
        EXPECT_EQ(s[u"merged"_s].toString().toStdString(), QString(u"A1:"_s + lastColumn + u'1').toStdString());

        const QJsonObject cells = s[u"cells"_s].toObject();
        const QJsonObject widths = s[u"widths"_s].toObject();
        double total = 0;
        for (int col = 0; col < c.table.columns.size(); ++col) {
            SCOPED_TRACE(col);
            total += widths[QString::number(col)].toDouble();
            const QJsonArray styles = cells[QString::number(col)].toArray();
            for (const QJsonValue &v : styles) {
                const QJsonObject style = v.toObject();
                switch (c.table.columns[col].kind) {
                case CellKind::Text:
                    EXPECT_TRUE(style[u"wrap"_s].toBool());
                    break;
                case CellKind::Money:
                    EXPECT_EQ(style[u"format"_s].toString().toStdString(), "#,##0.00");
                    break;
                case CellKind::Date:
                    EXPECT_EQ(style[u"format"_s].toString().toStdString(), "dd.mm.yyyy");
                    break;
                case CellKind::Integer:
                    EXPECT_EQ(style[u"format"_s].toString().toStdString(), "");
                    break;
                }
            }
            // The longest text is narrower than its column only where the column wraps it.
            qsizetype longest = 0;
            for (const auto &row : c.table.rows)
                longest = std::max(longest, cellText(c.table.columns[col], row.value(col)).size());
            if (c.table.columns[col].kind == CellKind::Text && longest > 50) {
                EXPECT_LT(widths[QString::number(col)].toDouble(), double(longest));
            }
        }
        // A row is as high as its wrapped text: two lines at least where a text is twice as long
        // as its column is wide, the default height where every text fits.
        const QJsonObject heights = s[u"heights"_s].toObject();
        for (int row = 0; row < c.table.rows.size(); ++row) {
            double overflow = 0;
            for (int col = 0; col < c.table.columns.size(); ++col) {
                if (c.table.columns[col].kind == CellKind::Text)
                    overflow = std::max(overflow, c.table.rows[row].value(col).toString().size() /
                                                      widths[QString::number(col)].toDouble());
            }
            const double height = heights[QString::number(row + 3)].toDouble(15);
            if (overflow > 2) {
                EXPECT_GE(height, 30) << row;
            } else if (overflow < 0.7) {
                EXPECT_EQ(height, 15) << row;
            }
        }
        // A4 takes about 100 digits of the default font across, 146 landscape; a wider table is
        // printed smaller, but not below nine tenths.
        EXPECT_LE(total, 163);
        EXPECT_EQ(total > 100, c.landscape) << total;
    }
}

} // namespace
} // namespace trv::test
