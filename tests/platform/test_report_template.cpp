// Reading report templates: what is accepted, what is refused and how the refusal reads.
#include "platform/report/engine.h"
#include "platform/report/loader.h"
#include "platform/report/template.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace trv::report;

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

struct Refusal
{
    const char *name;
    const char *xml;
    // Every part must appear in the message.
    std::vector<const char16_t *> parts;
};

const Refusal kRefusals[] = {
    {"unknown element", "<report name=\"r\">\n<page>\n<txt x=\"1\"/>\n</page></report>", {u"<txt>", u"строка 3"}},
    {"unknown attribute",
     "<report name=\"r\"><page>\n\n<text x=\"1\" y=\"1\" w=\"1\" h=\"1\" colour=\"red\">a</text></page></report>",
     {u"\"colour\"", u"<text>", u"строка 3"}},
    {"unknown report attribute", "<report name=\"r\" paper=\"A5\"><page/></report>", {u"\"paper\"", u"<report>"}},
    {"bad alignment",
     "<report name=\"r\"><page><text x=\"1\" y=\"1\" w=\"1\" h=\"1\" align=\"middle\">a</text></page></report>",
     {u"\"align\"", u"\"middle\""}},
    {"bad number",
     "<report name=\"r\"><page><line x1=\"1,5\" y1=\"1\" x2=\"2\" y2=\"1\"/></page></report>",
     {u"\"x1\"", u"1,5"}},
    {"missing coordinate",
     "<report name=\"r\"><page><rect x=\"1\" y=\"1\" w=\"1\"/></page></report>",
     {u"\"h\"", u"<rect>"}},
    {"bad frame side",
     "<report name=\"r\"><page><text x=\"1\" y=\"1\" w=\"1\" h=\"1\" frame=\"lx\">a</text></page></report>",
     {u"\"frame\""}},
    {"data band without dataset",
     "<report name=\"r\"><page><band kind=\"masterData\" height=\"5\"/></page></report>",
     {u"dataset"}},
    {"unknown band kind",
     "<report name=\"r\"><page><band kind=\"groupHeader\"/></page></report>",
     {u"\"kind\"", u"groupHeader"}},
    {"two page headers",
     "<report name=\"r\"><page><band kind=\"pageHeader\"/><band kind=\"pageHeader\"/></page></report>",
     {u"полоса"}},
    {"element inside a text",
     "<report name=\"r\"><page><text x=\"1\" y=\"1\" w=\"1\" h=\"1\">a<b/></text></page></report>",
     {u"<text>"}},
    {"no pages", "<report name=\"r\"></report>", {u"<page>"}},
    {"no name", "<report><page/></report>", {u"\"name\""}},
    {"not XML", "<report name=\"r\"><page>", {u"XML"}},
    {"other root", "<form name=\"r\"/>", {u"<form>"}},
    // Sizes are bounded by the sheet, so that laying out always ends.
    {"band taller than the printable height",
     "<report name=\"r\">\n<page>\n<band kind=\"summary\" height=\"1e7\"/></page></report>",
     {u"строка 3", u"полосы", u"1e+07", u"277"}},
    {"band taller than the landscape printable height",
     "<report name=\"r\" orientation=\"landscape\" margins=\"10 20 10 20\"><page>"
     "<band kind=\"summary\" height=\"171\"/></page></report>",
     {u"полосы", u"170"}},
    {"huge band", "<report name=\"r\"><page><band kind=\"title\" height=\"1e300\"/></page></report>", {u"полосы"}},
    {"object beyond the sheet",
     "<report name=\"r\"><page><text x=\"1\" y=\"1e7\" w=\"1\" h=\"1\">a</text></page></report>",
     {u"\"y\"", u"<text>", u"297"}},
    {"object wider than the sheet",
     "<report name=\"r\"><page><rect x=\"0\" y=\"0\" w=\"211\" h=\"1\"/></page></report>",
     {u"\"w\"", u"<rect>", u"210"}},
    {"line far off",
     "<report name=\"r\"><page><line x1=\"0\" y1=\"-1e9\" x2=\"1\" y2=\"1\"/></page></report>",
     {u"\"y1\"", u"<line>"}},
    {"absurd line width",
     "<report name=\"r\"><page><line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\" width=\"500\"/></page></report>",
     {u"\"width\"", u"<line>"}},
};

class TemplateRefusal : public ::testing::TestWithParam<Refusal>
{
};

TEST_P(TemplateRefusal, NamesTheFault)
{
    QString error;
    EXPECT_EQ(parseTemplate(QByteArray(GetParam().xml), &error), nullptr);
    EXPECT_TRUE(error.startsWith(u"Шаблон отчета, строка "_s)) << error.toStdString();
    for (const char16_t *part : GetParam().parts)
        EXPECT_TRUE(error.contains(QString::fromUtf16(part))) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Loader, TemplateRefusal, ::testing::ValuesIn(kRefusals), [](const auto &tc) {
    std::string n = tc.param.name;
    for (char &c : n)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
});

std::shared_ptr<const Template> load(const QString &xml)
{
    QString error;
    auto t = parseTemplate(xml.toUtf8(), &error);
    EXPECT_NE(t, nullptr) << error.toStdString();
    return t;
}

TEST(TemplateLoader, ReadsTheWholeFormat)
{
    const auto t = load(uR"(<?xml version="1.0" encoding="UTF-8"?>
<!-- a register -->
<report name="rep_x" orientation="landscape" margins="0 5 0 7.5">
  <page>
    <text x="1" y="2" w="30" h="5" font="Arial Cyr" size="9" bold="1" italic="1" align="right" valign="bottom"
          wrap="1" frame="lrtb" frameWidth="1.5" frameStyle="dot" stretch="grow" hideZero="1" format="dd.mm.yy"
          xml:space="preserve">  Лист [Page#]&#10;за [год]   </text>
    <line x1="0" y1="1" x2="10" y2="1" width="0" style="dot"/>
    <rect x="2" y="3" w="4" h="5" width="0.4"/>
  </page>
  <page>
    <band kind="title" height="20"><text x="0" y="0" w="5" h="5" font="Times New Roman Cyr">[a]</text></band>
    <band kind="pageHeader" height="5"/>
    <band kind="masterData" dataset="rows" height="5" stretch="1"><text x="0" y="0" w="5" h="5" stretch="band">[b]</text></band>
    <band kind="masterData" dataset="more" height="5"/>
    <band kind="summary" height="5"/>
    <band kind="pageFooter" height="8"/>
  </page>
</report>)"_s);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->name, u"rep_x"_s);
    EXPECT_TRUE(t->landscape);
    EXPECT_EQ(t->margins, QMarginsF(0, 5, 0, 7.5));
    ASSERT_EQ(t->pages.size(), 2);

    const TextObject &o = t->pages[0].objects.texts.at(0);
    EXPECT_EQ(o.rect, QRectF(1, 2, 30, 5));
    EXPECT_EQ(o.family, u"Arial"_s);
    EXPECT_EQ(o.pointSize, 9);
    EXPECT_TRUE(o.bold && o.italic && o.wrap && o.hideZero && o.frameDotted && o.usesPageNumber);
    EXPECT_EQ(o.align, int(Qt::AlignRight | Qt::AlignBottom));
    EXPECT_EQ(o.frame, unsigned(FrameLeft | FrameTop | FrameRight | FrameBottom));
    EXPECT_EQ(o.frameWidth, 1.5);
    EXPECT_EQ(o.stretch, Stretch::Grow);
    EXPECT_EQ(o.format, u"dd.mm.yy"_s);
    // The text exactly as written: spaces at both ends, the line feed, names split out.
    ASSERT_EQ(o.segments.size(), 5);
    EXPECT_EQ(o.segments[0].text, u"  Лист "_s);
    EXPECT_TRUE(o.segments[1].isName);
    EXPECT_EQ(o.segments[1].text, u"Page#"_s);
    EXPECT_EQ(o.segments[2].text, u"\nза "_s);
    EXPECT_EQ(o.segments[3].text, u"год"_s);
    EXPECT_EQ(o.segments[4].text, u"   "_s);
    EXPECT_TRUE(t->pages[0].objects.lines.at(0).dotted);
    EXPECT_EQ(t->pages[0].objects.lines.at(0).width, 0);
    EXPECT_EQ(t->pages[0].objects.rects.at(0).width, 0.4);

    const PageTemplate &banded = t->pages[1];
    ASSERT_EQ(banded.bands.size(), 6);
    EXPECT_EQ(banded.bands[0].objects.texts.at(0).family, u"Times New Roman"_s);
    EXPECT_EQ(banded.bands[2].dataset, u"rows"_s);
    EXPECT_TRUE(banded.bands[2].stretch);
    EXPECT_EQ(banded.bands[2].objects.texts.at(0).stretch, Stretch::Band);
    EXPECT_EQ(banded.bands[3].dataset, u"more"_s);

    EXPECT_EQ(variableNames(*t), (QStringList{u"Page#"_s, u"год"_s, u"a"_s, u"b"_s}));
}

TEST(TemplateLoader, SizesUpToTheSheetAreAccepted)
{
    const auto t = load(uR"(<report name="r" margins="10 10 10 10"><page>
    <band kind="masterData" dataset="rows" height="277"><rect x="-210" y="0" w="210" h="297" width="10"/></band>
    </page></report>)"_s);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->pages[0].bands[0].height, 277);
}

TEST(TemplateLoader, BracketsWithoutNameStayText)
{
    const auto t = load(u"<report name=\"r\"><page><text x=\"0\" y=\"0\" w=\"9\" h=\"9\">a [b] [c d] e[ [</text>"
                        u"</page></report>"_s);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(variableNames(*t), (QStringList{u"b"_s, u"c d"_s}));
    EXPECT_EQ(t->pages[0].objects.texts[0].segments.last().text, u" e[ ["_s);
}

TEST(TemplateLoader, FamiliesOfOldWindowsSystemsAreRenamed)
{
    EXPECT_EQ(canonicalFamily(u"Arial Cyr"_s), u"Arial"_s);
    EXPECT_EQ(canonicalFamily(u"Times New Roman Cyr"_s), u"Times New Roman"_s);
    EXPECT_EQ(canonicalFamily(u"Courier New"_s), u"Courier New"_s);
}

// Every template shipped with the program loads, and lies on its paper.
TEST(TemplateLoader, ShippedTemplatesLoad)
{
    const QString source = qEnvironmentVariable("TRV_SOURCE_DIR");
    if (source.isEmpty())
        GTEST_SKIP() << "TRV_SOURCE_DIR not set";
    const QDir dir(source + u"/templates"_s);
    const QStringList files = dir.entryList({u"*.xml"_s}, QDir::Files);
    for (const QString &name : files) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        QString error;
        const auto t = parseTemplate(f.readAll(), &error);
        ASSERT_NE(t, nullptr) << name.toStdString() << ": " << error.toStdString();
        EXPECT_EQ(t->name + u".xml"_s, name);
        const QRectF paper(QPointF(0, 0), t->paperSize());
        for (const PageTemplate &p : t->pages)
            for (const TextObject &o : p.objects.texts)
                EXPECT_TRUE(paper.contains(o.rect)) << name.toStdString() << " " << o.rect.x() << "," << o.rect.y();
        for (const QString &v : variableNames(*t))
            EXPECT_FALSE(v.trimmed().isEmpty()) << name.toStdString();
    }
}

TEST(TemplateLoader, MissingBuiltinTemplateIsReported)
{
    QString error;
    EXPECT_EQ(loadTemplate(u":/templates/no_such_report.xml"_s, u"no_such_report"_s, &error), nullptr);
    EXPECT_TRUE(error.contains(u"no_such_report"_s)) << error.toStdString();
}

} // namespace
