// Preparing reports: values and formats, substitution, stretching, pagination and the dataset
// protocol, all checked on the prepared pages.
#include "platform/clock.h"
#include "platform/numfmt.h"
#include "platform/report/engine.h"
#include "platform/report/loader.h"
#include "platform/report/template.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace trv::report;
using trv::Money;

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

std::shared_ptr<const Template> load(const QString &xml)
{
    QString error;
    auto t = parseTemplate(xml.toUtf8(), &error);
    EXPECT_NE(t, nullptr) << error.toStdString();
    return t;
}

// A one-page form holding the given objects.
std::shared_ptr<const Template> form(const QString &objects)
{
    return load(u"<report name=\"form\" margins=\"10 10 10 10\"><page>"_s + objects + u"</page></report>"_s);
}

ValueProvider answers(QHash<QString, Value> values)
{
    return [values](const QString &name) -> std::optional<Value> {
        const auto it = values.constFind(name);
        if (it == values.cend())
            return std::nullopt;
        return *it;
    };
}

const TextOp *findText(const PreparedPage &p, const QString &text)
{
    for (const TextOp &t : p.texts)
        if (t.text == text)
            return &t;
    return nullptr;
}

// ---- formats --------------------------------------------------------------------------

struct FormatCase
{
    const char *name;
    Value value;
    const char16_t *format;
    bool hideZero;
    const char16_t *expected; // "." and " " stand for the system's separators
};

const FormatCase kFormats[] = {
    {"register_money", 1234.5, u"####0.00", false, u"1234.50"},
    {"register_small", 0.5, u"#####0.00", false, u"0.50"},
    {"money_exact", Money::fromUnits(12652500), u"### ##0.00", false, u"1 265.25"},
    {"money_grouped", Money::fromUnits(12345678900), u"#,##0.00", false, u"1 234 567.89"},
    {"two_digits", qint64(5), u"00", false, u"05"},
    {"plain_integer", qint64(42), u"", false, u"42"},
    {"date_long", QDate(2005, 3, 5), u"dd.mm.yyyy", false, u"05.03.2005"},
    {"date_short_year", QDate(2005, 3, 5), u"dd.mm.yy", false, u"05.03.05"},
    {"integer_zero_hidden", qint64(0), u"", true, u""},
    {"integer_zero_shown", qint64(0), u"", false, u"0"},
    {"money_zero_hidden", Money{}, u"####0.00", true, u""},
    {"double_zero_hidden", 0.0, u"####0.00", true, u""},
    {"zero_date_hidden", QDate(1899, 12, 30), u"dd.mm.yyyy", true, u""},
    {"text_zero_stays", u"0"_s, u"", true, u"0"},
    {"text_ignores_format", u"12"_s, u"00.00", false, u"12"},
    {"invalid_date_empty", QDate(), u"dd.mm.yyyy", false, u""},
};

class Formats : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(Formats, ThroughTheEngine)
{
    const FormatCase &c = GetParam();
    const QString fmt = QString::fromUtf16(c.format);
    const auto t = form(u"<text x=\"10\" y=\"10\" w=\"60\" h=\"5\" hideZero=\"%1\"%2>[v]</text>"_s.arg(
        c.hideZero ? u"1"_s : u"0"_s, fmt.isEmpty() ? QString() : u" format=\"%1\""_s.arg(fmt)));
    ASSERT_NE(t, nullptr);
    const PreparedReport r = prepare(*t, answers({{u"v"_s, c.value}}));
    const trv::NumberSeparators sep = trv::NumberSeparators::system();
    QString expected = QString::fromUtf16(c.expected);
    if (!std::holds_alternative<QDate>(c.value)) {
        // A literal space in the format stays a space; "," groups with the system's separator.
        if (fmt.contains(u','))
            expected.replace(u' ', sep.group);
        expected.replace(u'.', sep.decimal);
    }
    ASSERT_EQ(r.pages.size(), 1);
    EXPECT_EQ(r.pages[0].allTexts(), QStringList{expected});
}

INSTANTIATE_TEST_SUITE_P(Report, Formats, ::testing::ValuesIn(kFormats),
                         [](const auto &tc) { return std::string(tc.param.name); });

TEST(Formats, DecimalSeparatorOfTheSystem)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto t = form(u"<text x=\"10\" y=\"10\" w=\"60\" h=\"5\" format=\"####0.00\">[v]</text>"_s);
    const PreparedReport en = prepare(*t, answers({{u"v"_s, 1234.5}}));
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const PreparedReport ru = prepare(*t, answers({{u"v"_s, 1234.5}}));
    QLocale::setDefault(saved);
    EXPECT_EQ(en.pages[0].texts[0].text, u"1234.50"_s);
    EXPECT_EQ(ru.pages[0].texts[0].text, u"1234,50"_s);
}

// ---- substitution ---------------------------------------------------------------------

struct SubstCase
{
    const char *name;
    const char16_t *text;
    const char16_t *expected;
};

const SubstCase kSubst[] = {
    {"unknown_name_empty", u"a[nobody]b", u"ab"},
    {"page_upper", u"Лист [PAGE#]", u"Лист 1"},
    {"page_mixed", u"Лист [Page#]", u"Лист 1"},
    {"page_lower", u"[page#]", u"1"},
    {"provider_exact_case", u"[Fio]", u"Иванов И.И."},
    {"provider_other_case_empty", u"[fio]", u""},
    {"leading_spaces_kept", u"  [Fio]", u"  Иванов И.И."},
    {"trailing_spaces_kept", u"[Fio]   ", u"Иванов И.И.   "},
    {"provider_overrides_system", u"[PAGE#]/[DATE]", u"7/01.02.2024"},
    {"system_date", u"[date]", u"01.02.2024"},
    {"several_names", u"за  [год]  год", u"за  2024  год"},
};

class Substitution : public ::testing::TestWithParam<SubstCase>
{
protected:
    void SetUp() override { trv::setFixedNow(QDateTime(QDate(2024, 2, 1), QTime(10, 0))); }
    void TearDown() override { trv::clearFixedNow(); }
};

TEST_P(Substitution, TextOfThePreparedPage)
{
    const auto t =
        form(u"<text x=\"10\" y=\"10\" w=\"100\" h=\"5\">"_s + QString::fromUtf16(GetParam().text) + u"</text>"_s);
    ASSERT_NE(t, nullptr);
    const QString text = QString::fromUtf16(GetParam().text);
    ValueProvider provider = [&](const QString &name) -> std::optional<Value> {
        if (name == u"Fio"_s)
            return Value(u"Иванов И.И."_s);
        if (name == u"год"_s)
            return Value(qint64(2024));
        if (name == u"PAGE#"_s && text.contains(u"DATE"_s))
            return Value(qint64(7));
        return std::nullopt;
    };
    const PreparedReport r = prepare(*t, provider);
    EXPECT_EQ(r.pages.at(0).texts.at(0).text, QString::fromUtf16(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Report, Substitution, ::testing::ValuesIn(kSubst),
                         [](const auto &tc) { return std::string(tc.param.name); });

TEST(Substitution, BlankProviderLeavesOnlyFixedText)
{
    const auto t = form(u"<text x=\"10\" y=\"10\" w=\"100\" h=\"5\">Выдано [fio] [s_d] [datn]</text>"_s);
    const PreparedReport r = prepare(*t, [](const QString &) { return std::optional<Value>(u""_s); });
    EXPECT_EQ(r.pages[0].texts[0].text, u"Выдано   "_s);
}

TEST(Substitution, SpacesShapeTheLines)
{
    const QString spaces29(29, u' ');
    const auto t = form(u"<text x=\"10\" y=\"10\" w=\"80\" h=\"5\" align=\"right\">[n]   </text>"
                        u"<text x=\"10\" y=\"20\" w=\"80\" h=\"5\" align=\"right\">[n]</text>"
                        u"<text x=\"10\" y=\"30\" w=\"80\" h=\"5\" wrap=\"1\" stretch=\"grow\">"_s +
                        spaces29 + u"[sum]</text>"_s);
    const QString words = u"Одна тысяча двести шестьдесят пять рублей двадцать пять копеек"_s;
    const PreparedReport r = prepare(*t, answers({{u"n"_s, u"Итого"_s}, {u"sum"_s, words}}));
    const QList<TextOp> &texts = r.pages.at(0).texts;
    ASSERT_EQ(texts.size(), 3);
    // Right-aligned with three trailing spaces: three spaces short of the other one's end.
    const double shift = texts[1].lines[0].baseline.x() - texts[0].lines[0].baseline.x();
    EXPECT_GT(shift, 2.0);
    EXPECT_LT(shift, 4.0);
    EXPECT_EQ(texts[0].lines[0].text, u"Итого   "_s);
    // 29 spaces push the words right; what does not fit goes on below, from the left edge.
    const TextOp &sum = texts[2];
    ASSERT_GE(sum.lines.size(), 2);
    EXPECT_TRUE(sum.lines[0].text.startsWith(spaces29 + u"Одна"_s));
    EXPECT_FALSE(sum.lines[1].text.startsWith(u' '));
    EXPECT_GT(sum.lines[1].baseline.y(), sum.lines[0].baseline.y() + 3);
    QString joined;
    for (const TextLine &l : sum.lines)
        joined += l.text;
    EXPECT_EQ(joined, spaces29 + words);
    // A grown text takes the height of its lines.
    EXPECT_GT(sum.rect.height(), 5.0);
}

TEST(Substitution, LineFeedBreaksTheLine)
{
    const auto t = form(u"<text x=\"10\" y=\"10\" w=\"80\" h=\"20\" align=\"center\">Журнал&#10;учета</text>"_s);
    const PreparedReport r = prepare(*t, {});
    const TextOp &op = r.pages[0].texts[0];
    ASSERT_EQ(op.lines.size(), 2);
    EXPECT_EQ(op.lines[0].text, u"Журнал"_s);
    EXPECT_EQ(op.lines[1].text, u"учета"_s);
    // Centred: both halves stand around the middle of the rectangle.
    EXPECT_GT(op.lines[0].baseline.x(), 10 + 20);
    EXPECT_GT(op.lines[1].baseline.x(), op.lines[0].baseline.x()); // "учета" is the shorter
}

TEST(Substitution, FixedTextIsClippedToItsRectangle)
{
    const auto t = form(u"<text x=\"10\" y=\"10\" w=\"20\" h=\"5\" wrap=\"1\">[t]</text>"_s);
    const PreparedReport r = prepare(*t, answers({{u"t"_s, u"слово слово слово слово слово слово"_s}}));
    const TextOp &op = r.pages[0].texts[0];
    EXPECT_EQ(op.lines.size(), 1);
    EXPECT_EQ(op.rect.height(), 5);
}

// ---- pagination -----------------------------------------------------------------------

// A4 portrait, margins 10: 277 mm of room. Title 20 and header 10 on page 1, footer 7: 24 rows
// of 10 mm fill page 1 to the millimetre; later pages hold 26.
QString bandedXml(const QString &extraBands = {}, const QString &rowText = u"[n]"_s, const QString &rowAttrs = {})
{
    return uR"(<report name="reg" margins="10 10 10 10"><page>
<band kind="title" height="20"><text x="10" y="0" w="100" h="20">Заголовок</text></band>
<band kind="pageHeader" height="10"><text x="10" y="0" w="100" h="10" frame="lrtb">Шапка</text></band>
<band kind="masterData" dataset="rows" height="10" )"_s +
           rowAttrs + u"><text x=\"10\" y=\"0\" w=\"60\" h=\"10\" frame=\"lrtb\" wrap=\"1\" stretch=\"grow\">"_s +
           rowText + uR"(</text></band>)"_s + extraBands +
           uR"(<band kind="pageFooter" height="7"><text x="150" y="1" w="50" h="5" align="right">Лист [Page#]</text></band>
</page></report>)"_s;
}

// A dataset over n rows whose provider answers "n" with the row number from 1.
struct Rows
{
    int count = 0;
    int cursor = 0;
    QString prefix = u"строка "_s;
    UserDataset dataset()
    {
        return UserDataset{[this] { cursor = 0; }, [this] { ++cursor; }, [this] { return cursor >= count; }};
    }
    ValueProvider provider()
    {
        return [this](const QString &name) -> std::optional<Value> {
            if (name == u"n"_s)
                return Value(prefix + QString::number(cursor + 1));
            return std::nullopt;
        };
    }
};

QList<int> rowsPerPage(const PreparedReport &r, const QString &prefix = u"строка "_s)
{
    QList<int> out;
    for (const PreparedPage &p : r.pages) {
        int n = 0;
        for (const TextOp &t : p.texts)
            n += t.text.startsWith(prefix) ? 1 : 0;
        out.append(n);
    }
    return out;
}

struct PageCase
{
    int rows;
    QList<int> perPage;
};

class Pagination : public ::testing::TestWithParam<PageCase>
{
};

TEST_P(Pagination, RowsPerPage)
{
    const auto t = load(bandedXml());
    Rows rows;
    rows.count = GetParam().rows;
    const PreparedReport r = prepare(*t, rows.provider(), {{u"rows"_s, rows.dataset()}});
    EXPECT_EQ(rowsPerPage(r), GetParam().perPage);
    for (qsizetype i = 0; i < r.pages.size(); ++i) {
        const PreparedPage &p = r.pages[i];
        // Heads on every page under the title, footer with its own number, title once.
        EXPECT_NE(findText(p, u"Шапка"_s), nullptr) << "page " << i + 1;
        EXPECT_NE(findText(p, u"Лист %1"_s.arg(i + 1)), nullptr) << "page " << i + 1;
        EXPECT_EQ(findText(p, u"Заголовок"_s) != nullptr, i == 0);
        EXPECT_EQ(p.size, QSizeF(210, 297));
        for (const TextOp &op : p.texts)
            EXPECT_LE(op.rect.bottom(), 287 + 1e-6) << op.text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Report, Pagination,
                         ::testing::Values(PageCase{0, {0}}, PageCase{1, {1}}, PageCase{24, {24}},
                                           PageCase{25, {24, 1}}, PageCase{50, {24, 26}}, PageCase{51, {24, 26, 1}}));

TEST(Pagination, NextPageStartsWithTheHeader)
{
    const auto t = load(bandedXml());
    Rows rows;
    rows.count = 25;
    const PreparedReport r = prepare(*t, rows.provider(), {{u"rows"_s, rows.dataset()}});
    ASSERT_EQ(r.pages.size(), 2);
    const TextOp *head = findText(r.pages[1], u"Шапка"_s);
    const TextOp *row = findText(r.pages[1], u"строка 25"_s);
    ASSERT_TRUE(head && row);
    EXPECT_DOUBLE_EQ(head->rect.top(), 10);
    EXPECT_DOUBLE_EQ(row->rect.top(), 20);
    const TextOp *footer = findText(r.pages[1], u"Лист 2"_s);
    ASSERT_TRUE(footer);
    EXPECT_DOUBLE_EQ(footer->rect.top(), 287 - 7 + 1);
}

TEST(Pagination, RowTallerThanAPageIsCutAtLines)
{
    const auto t = load(bandedXml({}, u"[n]"_s, u"stretch=\"1\""_s));
    QStringList many;
    for (int i = 1; i <= 150; ++i)
        many.append(u"ряд %1"_s.arg(i));
    Rows rows;
    rows.count = 2;
    ValueProvider provider = [&](const QString &name) -> std::optional<Value> {
        if (name == u"n"_s)
            return Value(rows.cursor == 0 ? many.join(u'\n') : u"строка 2"_s);
        return std::nullopt;
    };
    const PreparedReport r = prepare(*t, provider, {{u"rows"_s, rows.dataset()}});
    ASSERT_GE(r.pages.size(), 3);
    // Every line printed once, in order, none cut, each page within its room.
    QStringList printed;
    for (const PreparedPage &p : r.pages)
        for (const TextOp &op : p.texts)
            if (op.text.startsWith(u"ряд"_s)) {
                EXPECT_LE(op.rect.bottom(), 280 + 1e-6);
                for (const TextLine &l : op.lines) {
                    EXPECT_GT(l.baseline.y(), op.rect.top());
                    EXPECT_LT(l.baseline.y(), op.rect.bottom());
                    printed.append(l.text);
                }
            }
    EXPECT_EQ(printed, many);
    EXPECT_NE(findText(r.pages.last(), u"строка 2"_s), nullptr);
    for (qsizetype i = 0; i < r.pages.size(); ++i)
        EXPECT_NE(findText(r.pages[i], u"Лист %1"_s.arg(i + 1)), nullptr);
}

TEST(Pagination, SummaryThatDoesNotFitMovesWithTheHeader)
{
    const auto t =
        load(bandedXml(u"<band kind=\"summary\" height=\"10\"><text x=\"10\" y=\"0\" w=\"60\" h=\"10\">Итого "
                       u"[n]</text></band>"_s));
    for (const int count : {23, 24}) {
        Rows rows;
        rows.count = count;
        const PreparedReport r = prepare(*t, rows.provider(), {{u"rows"_s, rows.dataset()}});
        const PreparedPage &last = r.pages.last();
        ASSERT_EQ(r.pages.size(), count == 23 ? 1 : 2) << count;
        bool summary = false;
        for (const TextOp &op : last.texts)
            summary = summary || op.text.startsWith(u"Итого"_s);
        EXPECT_TRUE(summary) << count;
        EXPECT_NE(findText(last, u"Шапка"_s), nullptr);
    }
}

TEST(Pagination, EmptyDatasetKeepsHeadsAndSummary)
{
    const auto t =
        load(bandedXml(u"<band kind=\"summary\" height=\"10\"><text x=\"10\" y=\"0\" w=\"60\" h=\"10\">Итого</text>"
                       u"</band>"_s));
    Rows rows;
    const PreparedReport r = prepare(*t, rows.provider(), {{u"rows"_s, rows.dataset()}});
    ASSERT_EQ(r.pages.size(), 1);
    EXPECT_EQ(r.pages[0].allTexts(), (QStringList{u"Заголовок"_s, u"Шапка"_s, u"Итого"_s, u"Лист 1"_s}));
    const TextOp *head = findText(r.pages[0], u"Шапка"_s);
    EXPECT_DOUBLE_EQ(findText(r.pages[0], u"Итого"_s)->rect.top(), head->rect.bottom());
}

TEST(Pagination, TwoDataBandsRunOneAfterTheOther)
{
    const auto t = load(uR"(<report name="reestr" margins="10 10 10 10"><page>
<band kind="masterData" dataset="a" height="6"><text x="10" y="0" w="60" h="6">[a]</text></band>
<band kind="masterData" dataset="b" height="8"><text x="10" y="0" w="60" h="8">[b]</text></band>
</page></report>)"_s);
    Rows a, b;
    a.count = 3;
    b.count = 2;
    ValueProvider provider = [&](const QString &name) -> std::optional<Value> {
        if (name == u"a"_s)
            return Value(u"a%1"_s.arg(a.cursor + 1));
        if (name == u"b"_s)
            return Value(u"b%1"_s.arg(b.cursor + 1));
        return std::nullopt;
    };
    const PreparedReport r = prepare(*t, provider, {{u"a"_s, a.dataset()}, {u"b"_s, b.dataset()}});
    ASSERT_EQ(r.pages.size(), 1);
    EXPECT_EQ(r.pages[0].allTexts(), (QStringList{u"a1"_s, u"a2"_s, u"a3"_s, u"b1"_s, u"b2"_s}));
    EXPECT_DOUBLE_EQ(findText(r.pages[0], u"b1"_s)->rect.top(), 10 + 3 * 6);
    EXPECT_DOUBLE_EQ(findText(r.pages[0], u"b2"_s)->rect.top(), 10 + 3 * 6 + 8);
}

TEST(Stretch, RowTakesItsTallestCell)
{
    const auto t = load(uR"(<report name="s" margins="0 0 0 0"><page>
<band kind="masterData" dataset="rows" height="5" stretch="1">
  <text x="10" y="0" w="20" h="5" frame="lrtb" stretch="band">[n]</text>
  <text x="30" y="0" w="30" h="5" frame="lrtb" wrap="1" stretch="grow">[long]</text>
  <text x="60" y="0" w="20" h="5" frame="lr" stretch="band">x</text>
  <text x="80" y="0" w="20" h="5">fixed</text>
  <text x="30" y="5" w="30" h="4">under</text>
</band></page></report>)"_s);
    Rows rows;
    rows.count = 2;
    ValueProvider provider = [&](const QString &name) -> std::optional<Value> {
        if (name == u"n"_s)
            return Value(u"строка %1"_s.arg(rows.cursor + 1));
        if (name == u"long"_s)
            return Value(rows.cursor == 0 ? u"Москва, ОАО «Завод», Санкт-Петербург, ООО «Верфь»"_s : u"Тула"_s);
        return std::nullopt;
    };
    const PreparedReport r = prepare(*t, provider, {{u"rows"_s, rows.dataset()}});
    const PreparedPage &p = r.pages.at(0);
    ASSERT_EQ(p.texts.size(), 10);
    const double h1 = p.texts[1].rect.height();
    ASSERT_GT(h1, 9); // three lines or more
    // Cells stretched to the band take the row's final height (the text under the grown
    // one is pushed down and counts too); plain cells keep theirs.
    const double row = p.texts[4].rect.bottom();
    EXPECT_DOUBLE_EQ(p.texts[4].rect.top(), h1);
    EXPECT_DOUBLE_EQ(p.texts[0].rect.height(), row);
    EXPECT_DOUBLE_EQ(p.texts[2].rect.height(), row);
    EXPECT_DOUBLE_EQ(p.texts[3].rect.height(), 5);
    // The second row starts where the first ended and is plain 9 mm (5 + the 4 under it).
    EXPECT_DOUBLE_EQ(p.texts[5].rect.top(), row);
    EXPECT_DOUBLE_EQ(p.texts[5].rect.height(), 9);
    // Frames follow the stretched cells: the left rule of the first cell runs the full row.
    bool fullLeft = false;
    for (const LineOp &l : p.lines)
        fullLeft = fullLeft || (l.p1 == QPointF(10, 0) && l.p2 == QPointF(10, row));
    EXPECT_TRUE(fullLeft);
}

TEST(Stretch, RowOfBandCellsGrowsWithTheLongestText)
{
    const auto t = load(uR"(<report name="s" margins="0 0 0 0"><page>
<band kind="masterData" dataset="rows" height="5" stretch="1">
  <text x="10" y="0" w="20" h="5" frame="lrtb" wrap="1" stretch="band">[n]</text>
  <text x="30" y="0" w="25" h="5" frame="lrtb" wrap="1" stretch="band">[long]</text>
</band></page></report>)"_s);
    Rows rows;
    rows.count = 1;
    ValueProvider provider = [&](const QString &name) -> std::optional<Value> {
        if (name == u"long"_s)
            return Value(u"Отдел главного технолога и главного конструктора"_s);
        return name == u"n"_s ? std::optional<Value>(Value(u"1"_s)) : std::nullopt;
    };
    const PreparedReport r = prepare(*t, provider, {{u"rows"_s, rows.dataset()}});
    const QList<TextOp> &texts = r.pages.at(0).texts;
    ASSERT_EQ(texts.size(), 2);
    EXPECT_GE(texts[1].lines.size(), 3);
    EXPECT_GT(texts[1].rect.height(), 3 * 3.9);
    EXPECT_DOUBLE_EQ(texts[0].rect.height(), texts[1].rect.height());
    QString joined;
    for (const TextLine &l : texts[1].lines)
        joined += l.text;
    EXPECT_EQ(joined, u"Отдел главного технолога и главного конструктора"_s);
}

// ---- dataset protocol -----------------------------------------------------------------

TEST(DatasetProtocol, FirstOnceThenEndCheckBeforeEveryRow)
{
    const auto t = load(bandedXml());
    QStringList calls;
    int cursor = 0;
    const int count = 2;
    UserDataset ds{[&] {
                       calls.append(u"first"_s);
                       cursor = 0;
                   },
                   [&] {
                       calls.append(u"next"_s);
                       ++cursor;
                   },
                   [&] {
                       calls.append(u"eof"_s);
                       return cursor >= count;
                   }};
    ValueProvider provider = [&](const QString &name) -> std::optional<Value> {
        if (name == u"n"_s) {
            calls.append(u"row%1"_s.arg(cursor));
            return Value(QString::number(cursor));
        }
        return std::nullopt;
    };
    const QStringList once{u"first"_s, u"eof"_s, u"row0"_s, u"next"_s, u"eof"_s, u"row1"_s, u"next"_s, u"eof"_s};
    prepare(*t, provider, {{u"rows"_s, ds}});
    EXPECT_EQ(calls, once);
    // A second preparation starts the cursor again.
    calls.clear();
    cursor = 5;
    prepare(*t, provider, {{u"rows"_s, ds}});
    EXPECT_EQ(calls, once);
}

TEST(DatasetProtocol, SharedCursorRestartsForEachReport)
{
    // Two components over one list and one cursor, like the cost register and its totals.
    const auto full = load(bandedXml());
    const auto totals = load(uR"(<report name="itog"><page>
<band kind="masterData" dataset="rows" height="5"><text x="10" y="0" w="60" h="5">[n]</text></band>
</page></report>)"_s);
    Rows rows;
    rows.count = 3;
    const QHash<QString, UserDataset> ds{{u"rows"_s, rows.dataset()}};
    const PreparedReport a = prepare(*full, rows.provider(), ds);
    const PreparedReport b = prepare(*totals, rows.provider(), ds);
    EXPECT_EQ(rowsPerPage(a), QList<int>{3});
    EXPECT_EQ(rowsPerPage(b), QList<int>{3});
}

TEST(DatasetProtocol, UnknownDatasetPrintsNoRows)
{
    const auto t = load(bandedXml());
    Rows rows;
    rows.count = 3;
    const PreparedReport r = prepare(*t, rows.provider(), {});
    EXPECT_EQ(rowsPerPage(r), QList<int>{0});
}

TEST(Pages, FixedPagesFollowOneAnother)
{
    const auto t = load(uR"(<report name="avans" orientation="landscape"><page>
<text x="10" y="10" w="60" h="5">Лицевая [Page#]</text><rect x="5" y="5" w="100" h="50"/></page>
<page><text x="10" y="10" w="60" h="5">Оборотная [Page#]</text></page></report>)"_s);
    const PreparedReport r = prepare(*t, {});
    ASSERT_EQ(r.pages.size(), 2);
    EXPECT_EQ(r.pages[0].allTexts(), QStringList{u"Лицевая 1"_s});
    EXPECT_EQ(r.pages[1].allTexts(), QStringList{u"Оборотная 2"_s});
    EXPECT_TRUE(r.pages[1].landscape);
    EXPECT_EQ(r.pages[1].size, QSizeF(297, 210));
    EXPECT_EQ(r.pages[0].lines.size(), 4);
}

} // namespace
