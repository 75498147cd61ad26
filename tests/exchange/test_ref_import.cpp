// Import of reference books from CSV: a table of files against the preview's lists, then
// confirming writes exactly the previewed rows.
#include "exchange/ref_import.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "refbooks/ref_ops.h"
#include "tests/support/bounded_call.h"
#include "tests/support/file_shapes.h"
#include "tests/support/fixture_base.h"
#include "tests/support/message_recorder.h"
#include "tests/support/table_announcements.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace trv::test {
namespace {

QStringList keys(const QList<ImportRow> &rows)
{
    QStringList out;
    for (const ImportRow &r : rows)
        out.append(r.values.value(0));
    return out;
}

QStringList column(MemTable &t, const QString &field)
{
    QStringList out;
    t.setIndexName(u"first"_s);
    for (t.first(); !t.eof(); t.next())
        out.append(t.asString(field));
    return out;
}

class RefImport : public DataFolderTest
{
protected:
    void SetUp() override
    {
        data.employee(u"Иванов И.И."_s, u"Иванов Иван Иванович"_s, u"17"_s, u"Инженер"_s, u"ОГТ"_s)
            .name(TableId::Prof, u"Инженер"_s)
            .name(TableId::Otdel, u"ОГТ"_s)
            .name(TableId::Punkt, u"г. Тула"_s);
        data.save(); // change flags clear
    }
    std::optional<ImportPlan> plan(RefKind kind, const QByteArray &bytes, QString *why = nullptr)
    {
        return planImport(data.tables(), kind, bytes, u"staff.csv"_s, why);
    }
};

QByteArray utf8(const QString &s, bool bom)
{
    return (bom ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + s.toUtf8();
}

TEST_F(RefImport, EmployeeFilesAgainstThePreview)
{
    const QString plain = u"Петров П.П.;Петров Петр Петрович;5;Мастер;Цех 1\r\n"
                          u"Иванов И.И.;Иванов Иван Иванович;18;Инженер;ОГТ\r\n"_s;
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QString encoding;
        QChar separator;
        bool header;
        QStringList adds; // the book's rows and then the lists' rows, in plan order
        QStringList changes;
        QStringList skips;
    };
    const QStringList adds{u"Петров П.П."_s, u"Мастер"_s, u"Цех 1"_s};
    const QList<Case> cases = {
        {"cp1251 ;", toCp1251(plain), u"Windows-1251"_s, u';', false, adds, {u"Иванов И.И."_s}, {}},
        {"utf-8 without bom", utf8(plain, false), u"UTF-8"_s, u';', false, adds, {u"Иванов И.И."_s}, {}},
        {"utf-8 with bom, comma",
         utf8(QString(plain).replace(u';', u','), true),
         u"UTF-8"_s,
         u',',
         false,
         adds,
         {u"Иванов И.И."_s},
         {}},
        {"tab",
         utf8(QString(plain).replace(u';', u'\t'), false),
         u"UTF-8"_s,
         u'\t',
         false,
         adds,
         {u"Иванов И.И."_s},
         {}},
        {"header in another order, a column missing",
         utf8(u"Подразделение;Табельный номер;Фамилия, И.О.;Должность\nЦех 1;5;Петров П.П.;Мастер\n"_s, true),
         u"UTF-8"_s,
         u';',
         true,
         adds,
         {},
         {}},
        {"duplicate key, empty key, empty line, no change",
         utf8(u"Петров П.П.;П;5;Мастер;Цех 1\n\n;Без краткого;1;;\nПетров П.П.;Другой;6;;\n"
              u"Иванов И.И.;Иванов Иван Иванович;17;Инженер;ОГТ\n"_s,
              false),
         u"UTF-8"_s,
         u';',
         false,
         adds,
         {},
         {u""_s, u"Петров П.П."_s, u"Иванов И.И."_s}},
        {"over-long text, character outside cp1251",
         utf8(u"Сидоров С.С.;%1;1;;\nΩмега;Омега;2;;\n"_s.arg(QString(61, u'ж')), false),
         u"UTF-8"_s,
         u';',
         false,
         {},
         {},
         {u"Сидоров С.С."_s, u"Ωмега"_s}},
    };
    for (const Case &c : cases) {
        QString why;
        const auto p = plan(RefKind::Sotr, c.bytes, &why);
        ASSERT_TRUE(p) << c.name << ": " << why.toStdString();
        EXPECT_EQ(p->encoding, c.encoding) << c.name;
        EXPECT_EQ(p->separator, c.separator) << c.name;
        EXPECT_EQ(p->header, c.header) << c.name;
        EXPECT_EQ(keys(p->adds), c.adds) << c.name;
        EXPECT_EQ(keys(p->changes), c.changes) << c.name;
        EXPECT_EQ(keys(p->skips), c.skips) << c.name;
    }
}

TEST_F(RefImport, ReasonsAndCutTextsAreShown)
{
    const auto p =
        plan(RefKind::Sotr,
             utf8(u"Сидоров С.С.;%1;1;;\nПетров П.П.;;;;\nПетров П.П.;;;;\n"_s.arg(QString(61, u'ж')), false));
    ASSERT_TRUE(p);
    ASSERT_EQ(p->skips.size(), 2);
    EXPECT_EQ(p->skips[0].line, 1);
    EXPECT_EQ(p->skips[0].values[1].size(), 60); // shown cut
    EXPECT_TRUE(p->skips[0].reason.contains(u"длиннее поля (61 знаков из 60)"_s)) << p->skips[0].reason.toStdString();
    EXPECT_EQ(p->skips[1].line, 3);
    EXPECT_TRUE(p->skips[1].reason.startsWith(u"повтор в файле"_s));
    // A change lists what the row holds now.
    const auto q = plan(RefKind::Sotr, utf8(u"Иванов И.И.;Иванов Иван Иванович;18;Инженер;ОГТ\n"_s, false));
    ASSERT_EQ(q->changes.size(), 1);
    EXPECT_EQ(q->changes[0].before, u"Иванов И.И.; Иванов Иван Иванович; 17; Инженер; ОГТ"_s);
}

TEST_F(RefImport, UnreadableFilesChangeNothing)
{
    QString why;
    EXPECT_FALSE(plan(RefKind::Sotr, QByteArray("PK\x03\x04\x00\x01binary", 12), &why));
    EXPECT_TRUE(why.contains(u"staff.csv"_s) && why.contains(u"двоичные"_s)) << why.toStdString();
    EXPECT_FALSE(plan(RefKind::Sotr, utf8(u"Отдел;Должность\nЦех;Мастер\n"_s, true), &why));
    EXPECT_TRUE(why.contains(u"краткого имени"_s)) << why.toStdString();
    EXPECT_FALSE(planImportFile(data.tables(), RefKind::Sotr, data.root() + u"нет.csv"_s, &why));
    EXPECT_TRUE(why.contains(u"нет.csv"_s));
    EXPECT_FALSE(data.tables().isChanged(TableId::Sotr));
}

// A picked file that is no regular file, or is far too large, is refused at once with its
// reason: nothing blocks on a FIFO or reads an endless device.
TEST_F(RefImport, FileThatIsNoRegularFileIsRefusedAtOnce)
{
    const auto shapes = test::otherFileShapes(u"устройство"_s, kMaxImportFileSize + 1);
    for (const auto &s : shapes) {
        const QString path = data.root() + QString::fromLatin1(s.name) + u".csv"_s;
        s.make(path);
        Tables &tables = data.tables();
        const std::optional<QString> why = callBounded([&] {
            QString error;
            planImportFile(tables, RefKind::Sotr, path, &error);
            return error;
        });
        ASSERT_TRUE(why.has_value()) << s.name << " hung";
        EXPECT_TRUE(why->contains(s.reason)) << s.name << ": " << qPrintable(*why);
        EXPECT_TRUE(why->contains(QString::fromLatin1(s.name) + u".csv"_s)) << qPrintable(*why);
    }
}

// Excel's "Unicode text" (UTF-16 with its mark, tabs between fields) is read; a line break
// inside a quoted field becomes one space, and the plan says where; a file mixing code page
// 1251 and UTF-8 lines is refused, naming the UTF-8 lines.
TEST_F(RefImport, Utf16LineBreaksAndMixedEncodings)
{
    const QString text = u"Фамилия, И.О.\tФ.И.О. полностью\r\nСидоров С.С.\tСидоров Семен Семенович\r\n"_s;
    for (bool le : {true, false}) {
        QByteArray bytes = le ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        for (QChar ch : text) {
            const char lo = char(ch.unicode() & 0xff), hi = char(ch.unicode() >> 8);
            bytes.append(le ? lo : hi);
            bytes.append(le ? hi : lo);
        }
        QString why;
        const auto p = plan(RefKind::Sotr, bytes, &why);
        ASSERT_TRUE(p) << qPrintable(why);
        EXPECT_EQ(p->encoding, u"UTF-16"_s);
        EXPECT_EQ(p->separator, u'\t');
        ASSERT_EQ(p->adds.size(), 1);
        EXPECT_EQ(p->adds[0].values[1], u"Сидоров Семен Семенович"_s);
    }

    const auto j = plan(RefKind::Punkt, utf8(u"г. Орел\n\"г. Тула,\r\n  центр\"\n\"г. Курск\n\n\"\n"_s, false));
    ASSERT_TRUE(j);
    EXPECT_EQ(keys(j->adds), (QStringList{u"г. Орел"_s, u"г. Тула, центр"_s, u"г. Курск"_s}));
    EXPECT_EQ(j->joinedLines, (QList<int>{2, 3}));

    QString why;
    const QByteArray mixed = toCp1251(u"г. Орел\nг. Курск\n"_s) + u"г. Тула\n"_s.toUtf8() + toCp1251(u"г. Омск\n"_s);
    EXPECT_FALSE(plan(RefKind::Punkt, mixed, &why));
    EXPECT_TRUE(why.contains(u"смешаны кодировки: строки 3 записаны в UTF-8"_s)) << qPrintable(why);
    // A file wholly in code page 1251 is still read as such.
    const auto cp = plan(RefKind::Punkt, toCp1251(u"г. Орел\nг. Курск\n"_s));
    ASSERT_TRUE(cp);
    EXPECT_EQ(cp->encoding, u"Windows-1251"_s);
}

TEST_F(RefImport, PlainListWithHeader)
{
    const auto p = plan(RefKind::Punkt, toCp1251(u"Пункт назначения\r\nг. Тула\r\nг. Орел\r\n\r\nг. Орел\r\n"_s));
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->header);
    EXPECT_EQ(keys(p->adds), QStringList{u"г. Орел"_s});
    EXPECT_EQ(keys(p->skips), (QStringList{u"г. Тула"_s, u"г. Орел"_s}));
    EXPECT_EQ(p->skips[0].reason, u"уже есть в справочнике"_s);
}

TEST_F(RefImport, ConfirmingWritesExactlyThePreviewedRows)
{
    MessageRecorder messages;
    const auto p = plan(RefKind::Sotr, utf8(u"Петров П.П.;Петров Петр Петрович;5;Мастер;Цех 1\n"
                                            u"Иванов И.И.;Иванов Иван Иванович;18;Инженер;ОГТ\n;x;;;\n"_s,
                                            false));
    ASSERT_TRUE(p);
    TableAnnouncements heard(data.tables());
    EXPECT_EQ(applyImport(data.tables(), messages, *p), 4);
    // Each book written is announced once, after the whole import.
    EXPECT_EQ(heard.heard, (QList<TableId>{TableId::Prof, TableId::Otdel, TableId::Sotr}));
    EXPECT_TRUE(messages.empty());
    MemTable &s = data.tables().kbm_sotr;
    EXPECT_EQ(column(s, u"fiokr"_s), (QStringList{u"Иванов И.И."_s, u"Петров П.П."_s}));
    EXPECT_EQ(column(s, u"tabn"_s), (QStringList{u"18"_s, u"5"_s}));
    EXPECT_EQ(column(data.tables().kbm_prof, u"dolgn"_s), (QStringList{u"Инженер"_s, u"Мастер"_s}));
    EXPECT_EQ(column(data.tables().kbm_otdel, u"otdel"_s), (QStringList{u"ОГТ"_s, u"Цех 1"_s}));
    EXPECT_TRUE(data.tables().isChanged(TableId::Sotr));
    // The same file again brings nothing.
    const auto again = plan(RefKind::Sotr, utf8(u"Петров П.П.;Петров Петр Петрович;5;Мастер;Цех 1\n"_s, false));
    EXPECT_FALSE(again->hasWork());
}

} // namespace
} // namespace trv::test
