// Values that must never be cut silently: a ruled value's lines stand on their rules, an
// indented value starts after its label, a fitted value is set smaller down to its floor, and
// whatever still has to be cut ends in an ellipsis.
#include "platform/report/engine.h"
#include "platform/report/loader.h"
#include "platform/report/measure.h"
#include "platform/report/prepared_io.h"
#include "platform/report/template.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace trv::report;

namespace {

// Checks how text is laid out when it may be too long for its box. Most tests build a small XML
// template, pass it through parseTemplate() and prepare(), and then inspect the lines, font size
// and rectangle of the resulting text objects. prepareOne() does this for a single box and
// tableWithRoomBelow() for a table whose first row may grow. Positions are in millimetres and font
// sizes in points. The last two tests turn to the loader's refusal of bad attributes and to the
// saved form of a prepared report.
const QChar kEllipsis(0x2026);

// One text object on a page, filled with `value` for [v].
TextOp prepareOne(const QString &attributes, const QString &value)
{
    const QString xml =
        u"<report name=\"f\"><page><text x=\"20\" y=\"30\" "_s + attributes + u">[v]</text></page></report>"_s;
    QString error;
    const auto t = parseTemplate(xml.toUtf8(), &error);
    EXPECT_TRUE(t) << error.toStdString();
    // A fatal assertion cannot be used in a function that returns a value, so after the recorded
    // failure an empty object is returned instead of reading an absent template.
    if (!t)
        return {};
    const PreparedReport r = prepare(*t, [&](const QString &) -> std::optional<Value> { return Value(value); });
    EXPECT_EQ(r.pages.size(), 1);
    return r.pages.value(0).texts.value(0);
}

// Joins the laid out lines back into one text for comparison with the original value. A word
// broken between two lines would come back with a space inside it, so equality proves that the
// words are whole as well as complete.
QString printed(const TextOp &op)
{
    QStringList lines;
    for (const TextLine &l : op.lines)
        lines << l.text;
    return lines.join(u' ').simplified();
}

const QString kLong = u"Участие в пусконаладочных работах на котельном оборудовании заказчика, согласование "
                      u"технической документации и обучение обслуживающего персонала"_s;

TEST(ReportFit, RuledLinesStandOnTheirRulesAtAnySize)
{
    for (const char16_t *size : {u"11", u"8"}) {
        const TextOp op =
            prepareOne(u"w=\"50\" h=\"15.9\" wrap=\"1\" pitch=\"5.3\" size=\""_s + QString::fromUtf16(size) + u'"',
                       u"Россия, г. Архангельск, г. Северодвинск, ОАО «Порт»"_s);
        // With a single line the distance between rules would not be tested.
        ASSERT_GE(op.lines.size(), 2);
        double ascent, descent;
        fontExtents(op, &ascent, &descent);
        for (qsizetype i = 0; i < op.lines.size(); ++i) {
            // The box starts at y = 30, so with a pitch of 5.3 the rules lie at 35.3, 40.6 and
            // 45.9, the last being the bottom edge. The lowest part of the letters may touch the
            // rule but not cross it, and may hang at most 0.6 above it, whatever the font size.
            const double rule = 30 + 5.3 * double(i + 1);
            EXPECT_LE(op.lines[i].baseline.y() + descent, rule + 1e-6) << "line " << i << " crosses its rule";
            EXPECT_GT(op.lines[i].baseline.y() + descent, rule - 0.6) << "line " << i << " floats above its rule";
        }
    }
}

TEST(ReportFit, IndentedValueStartsAfterItsLabel)
{
    const TextOp op = prepareOne(u"w=\"100\" h=\"20\" wrap=\"1\" indent=\"27\""_s, kLong);
    ASSERT_GE(op.lines.size(), 2);
    // The indent applies to the first line alone: it starts at 47 plus the padding, while the
    // second returns to 20 plus the padding.
    EXPECT_NEAR(op.lines[0].baseline.x(), 20 + 27 + kPadX, 1e-6);
    EXPECT_NEAR(op.lines[1].baseline.x(), 20 + kPadX, 1e-6);
}

TEST(ReportFit, TooLongValueIsSetSmallerAndKeepsEveryWord)
{
    // These boxes are too small for kLong at size 11 but large enough somewhere above the floor. A
    // change to kLong or to a box has to keep both true, or the size checks below fail.
    const struct
    {
        const char *title;
        QString attributes;
    } cases[] = {
        {"wrapped", u"w=\"80\" h=\"9\" wrap=\"1\" size=\"11\" fit=\"shrink\""_s},
        {"ruled", u"w=\"120\" h=\"8.4\" wrap=\"1\" pitch=\"4.2\" size=\"11\" fit=\"shrink\""_s},
        {"indented", u"w=\"150\" h=\"8.4\" wrap=\"1\" pitch=\"4.2\" indent=\"20\" size=\"11\" fit=\"shrink\""_s},
        {"one line", u"w=\"180\" h=\"5\" size=\"11\" fit=\"shrink\""_s},
    };
    for (const auto &c : cases) {
        const TextOp op = prepareOne(c.attributes, kLong);
        EXPECT_LT(op.pointSize, 11) << c.title;
        EXPECT_GE(op.pointSize, kDefaultMinSize) << c.title;
        EXPECT_EQ(printed(op).toStdString(), kLong.simplified().toStdString()) << c.title;
        // Guards against a size that keeps the words but lets the last line run out of the box.
        EXPECT_LE(op.lines.last().baseline.y(), op.rect.bottom()) << c.title;
    }
    // A value that fits keeps its size.
    EXPECT_EQ(prepareOne(u"w=\"150\" h=\"5\" size=\"11\" fit=\"shrink\""_s, u"Архангельск"_s).pointSize, 11);
}

TEST(ReportFit, WhatCannotFitAtTheFloorEndsInAnEllipsis)
{
    const struct
    {
        const char *title;
        QString attributes;
        double size;
    } cases[] = {
        {"at the default floor", u"w=\"30\" h=\"5\" wrap=\"1\" fit=\"shrink\""_s, kDefaultMinSize},
        {"at its own floor", u"w=\"30\" h=\"5\" wrap=\"1\" minSize=\"8\""_s, 8},
        {"one unwrapped line", u"w=\"30\" h=\"5\" fit=\"shrink\""_s, kDefaultMinSize},
        {"not fitted at all", u"w=\"30\" h=\"5\" wrap=\"1\""_s, 10},
    };
    for (const auto &c : cases) {
        const TextOp op = prepareOne(c.attributes, kLong);
        EXPECT_EQ(op.pointSize, c.size) << c.title;
        ASSERT_FALSE(op.lines.isEmpty()) << c.title;
        EXPECT_TRUE(op.lines.last().text.endsWith(kEllipsis)) << c.title << ": " << op.lines.last().text.toStdString();
        // The ellipsis goes into the laid out lines only; the text field keeps the full value.
        EXPECT_EQ(op.text, kLong) << "the value itself stays whole";
    }
}

TEST(ReportFit, AWordIsNotBrokenWhileASmallerSizeKeepsItWhole)
{
    // Without a size attribute the text starts at 10. The surname has to stand whole on the second
    // line, so the size must drop until its width fits, even if breaking it would have allowed
    // larger letters.
    const TextOp op = prepareOne(u"w=\"28\" h=\"9.2\" wrap=\"1\" fit=\"shrink\""_s, u"А.В. Константинопольский"_s);
    EXPECT_EQ(op.lines.size(), 2);
    EXPECT_EQ(op.lines.value(1).text, u"Константинопольский"_s);
}

// A two-row table on a fixed page with a rule under it: the first row grows with its long
// value, the cell beside it and the rows, rules and texts below follow.
PreparedPage tableWithRoomBelow(double ruleY, const QString &value)
{
    // Row "a" spans y 20 to 26 and row "b" 26 to 32, while the narrow cell at the left covers
    // both, from 20 to 32. Only the value cell is marked to grow; the others have to follow it.
    const QString xml =
        u"<report name=\"t\"><page>"
        u"<text x=\"20\" y=\"20\" w=\"30\" h=\"6\" frame=\"lrtb\" row=\"a\">Цель</text>"
        u"<text x=\"50\" y=\"20\" w=\"40\" h=\"6\" wrap=\"1\" frame=\"lrtb\" stretch=\"grow\" row=\"a\" "
        u"fit=\"shrink\">[v]</text>"
        u"<text x=\"10\" y=\"20\" w=\"10\" h=\"12\" frame=\"lrtb\">Б</text>"
        u"<text x=\"20\" y=\"26\" w=\"70\" h=\"6\" frame=\"lrtb\" row=\"b\">Срок</text>"
        u"<line x1=\"20\" y1=\""_s +
        QString::number(ruleY) + u"\" x2=\"90\" y2=\""_s + QString::number(ruleY) + u"\"/></page></report>"_s;
    QString error;
    const auto t = parseTemplate(xml.toUtf8(), &error);
    EXPECT_TRUE(t) << error.toStdString();
    if (!t)
        return {};
    return prepare(*t, [&](const QString &) -> std::optional<Value> { return Value(value); }).pages.value(0);
}

TEST(ReportFit, TableRowGrowsWhileThePageHasRoom)
{
    const PreparedPage p = tableWithRoomBelow(40, kLong);
    ASSERT_EQ(p.texts.size(), 4);
    // The objects come back in the order of the template, which these indexes rely on.
    const TextOp &label = p.texts[0], &value = p.texts[1], &span = p.texts[2], &next = p.texts[3];
    EXPECT_EQ(value.pointSize, 10) << "room enough: the value keeps its size";
    EXPECT_GT(value.rect.height(), 20);
    EXPECT_EQ(label.rect.height(), value.rect.height()) << "the row's cells grow together";
    EXPECT_EQ(next.rect.top(), value.rect.bottom()) << "the next row follows";
    EXPECT_EQ(span.rect.bottom(), next.rect.bottom()) << "a cell spanning both rows stretches";
    // The value cell was drawn 6 high, so anything beyond that is growth, and the rule drawn at y
    // = 40 has to move down by the same amount.
    const double grown = value.rect.height() - 6;
    bool ruleMoved = false;
    // The rule is searched for by its position, so the test does not depend on where it stands
    // among the page's lines.
    for (const LineOp &l : p.lines)
        ruleMoved = ruleMoved || (l.p1.y() == 40 + grown && l.p2.x() == 90);
    EXPECT_TRUE(ruleMoved);
    EXPECT_EQ(printed(value), kLong.simplified());

    // A short value leaves the table as drawn.
    EXPECT_EQ(tableWithRoomBelow(40, u"Наладка"_s).texts[1].rect.height(), 6);
}

TEST(ReportFit, TableRowNearThePageBottomGrowsAsFarAsItCanThenFits)
{
    const PreparedPage p = tableWithRoomBelow(279, kLong); // 8 mm above the bottom margin
    const TextOp &value = p.texts[1];
    // The rule can move down by 8 before it reaches the margin, so the row grows from 6 to 14 and
    // no further. What still does not fit is handled by the smaller font size checked next.
    EXPECT_NEAR(value.rect.height(), 14, 1e-6);
    EXPECT_LT(value.pointSize, 10);
    EXPECT_EQ(printed(value), kLong.simplified());
}

TEST(ReportFit, TheLoaderChecksTheNewAttributes)
{
    // The list holds an unknown word, a zero size, a floor of 12 above the size of 10, a negative
    // pitch and a value that is not a number.
    for (const char16_t *bad :
         {u"fit=\"squeeze\"", u"minSize=\"0\"", u"minSize=\"12\" size=\"10\"", u"pitch=\"-1\"", u"indent=\"x\""}) {
        const QString xml = u"<report name=\"f\"><page><text x=\"1\" y=\"1\" w=\"5\" h=\"5\" "_s +
                            QString::fromUtf16(bad) + u">a</text></page></report>"_s;
        // Declared inside the loop, so a message left by an earlier attribute cannot satisfy the
        // check for this one.
        QString error;
        EXPECT_FALSE(parseTemplate(xml.toUtf8(), &error)) << QString::fromUtf16(bad).toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(ReportFit, PreparedFileKeepsRulesAndIndent)
{
    PreparedReport r;
    r.name = u"f"_s;
    r.pages.append(PreparedPage{});
    r.pages[0].size = QSizeF(210, 297);
    r.pages[0].texts.append(prepareOne(u"w=\"100\" h=\"8.4\" wrap=\"1\" pitch=\"4.2\" indent=\"27\""_s, kLong));
    QString error;
    const auto back = preparedFromJson(preparedToJson(r), &error);
    ASSERT_TRUE(back) << error.toStdString();
    // Compared exactly, so the JSON text has to carry enough digits to give back the same double
    // for 4.2.
    EXPECT_EQ(back->pages[0].texts[0].pitch, 4.2);
    EXPECT_EQ(back->pages[0].texts[0].indent, 27);
}

} // namespace
