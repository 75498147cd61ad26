// What may stand in Base/ where a table file belongs, and what start-up and closing do with it:
// start-up returns at once with a message naming the file, the table is never written (through
// a link or over the thing), nothing outside Base/ is written and nothing the program did not
// make is deleted. A working link to a file elsewhere keeps working.
#include "store/tables.h"

#include "tests/support/bounded_call.h"
#include "tests/support/temp_dir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string_view>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace trv;

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Every entry under a folder: its kind and, for a file, the hash of its contents; links are not
// followed.
std::map<QString, QString> listing(const QString &folder)
{
    std::map<QString, QString> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo fi = it.fileInfo();
        const QByteArray native = QFile::encodeName(path);
        struct stat st;
        QString what;
        if (::lstat(native.constData(), &st) != 0)
            what = u"?"_s;
        else if (S_ISLNK(st.st_mode))
            what = u"link to "_s + fi.symLinkTarget();
        else if (S_ISFIFO(st.st_mode))
            what = u"fifo"_s;
        else if (S_ISDIR(st.st_mode))
            what = u"folder"_s;
        else if (S_ISREG(st.st_mode)) {
            QFile f(path);
            what = f.open(QIODevice::ReadOnly)
                       ? QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex())
                       : u"unreadable file"_s;
        } else
            what = u"special"_s;
        out[QDir(folder).relativeFilePath(path)] = what;
    }
    return out;
}

struct Entry
{
    const char *name;
    // Makes the entry at `path` (Base/Пункты.dbm); `outside` is a folder beside Base/.
    std::function<void(const QString &path, const QString &base, const QString &outside)> make;
    bool loads = false; // a working link: loads and saves through the link
};

void PrintTo(const Entry &e, std::ostream *os)
{
    *os << e.name;
}

const Entry kEntries[] = {
    {"fifo", [](const QString &p, const QString &,
                const QString &) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); }},
    {"dangling link", [](const QString &p, const QString &,
                         const QString &outside) { ASSERT_TRUE(QFile::link(outside + u"/Пункты.dbm"_s, p)); }},
    {"link loop",
     [](const QString &p, const QString &base, const QString &) {
         ASSERT_TRUE(QFile::link(base + u"loop.b"_s, p));
         ASSERT_TRUE(QFile::link(p, base + u"loop.b"_s));
     }},
    {"link to a character device",
     [](const QString &p, const QString &, const QString &) { ASSERT_TRUE(QFile::link(u"/dev/zero"_s, p)); }},
    {"folder",
     [](const QString &p, const QString &, const QString &) {
         ASSERT_TRUE(QDir().mkdir(p));
         QFile f(p + u"/inside.txt"_s);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write("mine");
     }},
    {"file of another table of the same shape",
     [](const QString &p, const QString &base, const QString &) {
         ASSERT_TRUE(QFile::copy(base + Tables::fileName(TableId::Org), p));
     }},
    {"working link to a file elsewhere",
     [](const QString &p, const QString &base, const QString &outside) {
         ASSERT_TRUE(QFile::rename(base + u"Пункты.dbm.made"_s, outside + u"/Пункты.dbm"_s));
         ASSERT_TRUE(QFile::link(outside + u"/Пункты.dbm"_s, p));
     },
     true},
};

class BaseEntry : public ::testing::TestWithParam<Entry>
{
};

TEST_P(BaseEntry, StartUpAnswersAtOnceAndClosingWritesNothingThere)
{
    test::TempDir dir;
    const QString base = dir.path() + u"/Base/"_s;
    const QString outside = dir.path() + u"/outside"_s;
    ASSERT_TRUE(QDir().mkpath(outside));
    {
        Tables(base).CreateMissingTables();
    }
    const QString path = base + Tables::fileName(TableId::Punkt);
    ASSERT_TRUE(QFile::rename(path, path + u".made"_s));
    GetParam().make(path, base, outside);
    QFile::remove(path + u".made"_s);
    const auto baseBefore = listing(base);
    const auto outsideBefore = listing(outside);

    // Start-up and closing with a change to every table, in a child with a time limit.
    const auto said = test::callBounded([&] {
        QStringList messages;
        Tables t(base);
        for (const TableProblem &p : t.CreateMissingTables())
            messages << p.message;
        for (int i = 0; i < kTableCount; ++i)
            if (const auto problem = t.LoadTable(TableId(i)))
                messages << *problem;
        messages << u"--- closing"_s;
        t.kbm_punkt.append();
        t.kbm_punkt.setString(u"naim", u"Екатеринбург"_s);
        t.kbm_punkt.post();
        for (int i = 0; i < kTableCount; ++i)
            EXPECT_TRUE(t.MarkTableChanged(TableId(i)));
        for (const TableProblem &p : t.SaveChangedTables(730))
            messages << p.message;
        return messages.join(u'\n');
    });
    ASSERT_TRUE(said.has_value()) << "start-up or closing hung or died";
    const QString startUp = said->section(u"--- closing"_s, 0, 0);
    const QString closing = said->section(u"--- closing"_s, 1);

    const auto baseAfter = listing(base);
    if (GetParam().loads) {
        EXPECT_TRUE(startUp.trimmed().isEmpty()) << said->toStdString();
        EXPECT_TRUE(closing.trimmed().isEmpty()) << said->toStdString();
        MemTable back;
        ASSERT_TRUE(back.loadFromFile(outside + u"/Пункты.dbm"_s));
        EXPECT_EQ(back.recordCount(), 1);
        EXPECT_EQ(baseAfter.at(u"Пункты.dbm"_s), baseBefore.at(u"Пункты.dbm"_s)); // still the link
        return;
    }
    EXPECT_TRUE(startUp.contains(QDir::toNativeSeparators(path))) << said->toStdString();
    EXPECT_TRUE(closing.contains(QDir::toNativeSeparators(path))) << said->toStdString(); // not saved, told
    EXPECT_EQ(startUp.count(QDir::toNativeSeparators(path)), 1) << said->toStdString();   // told once
    if (std::string_view(GetParam().name).starts_with("file of another table")) {
        EXPECT_TRUE(startUp.contains(u"\"Организации.dbm\""_s)) << said->toStdString();
    }
    EXPECT_EQ(listing(outside), outsideBefore);
    // Nothing the program did not make is gone or changed: the other tables are rewritten,
    // the entry in place of the table is as it was.
    for (const auto &[name, what] : baseBefore) {
        ASSERT_TRUE(baseAfter.count(name)) << name.toStdString();
        if (!name.endsWith(u".dbm"_s) || name == u"Пункты.dbm"_s || name.startsWith(u"Пункты.dbm/"_s)) {
            EXPECT_EQ(baseAfter.at(name), what) << name.toStdString();
        }
    }
    for (const auto &[name, what] : baseAfter)
        EXPECT_TRUE(baseBefore.count(name)) << "made: " << name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, BaseEntry, ::testing::ValuesIn(kEntries), [](const auto &tc) {
    std::string n = tc.param.name;
    for (char &c : n)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
});

} // namespace
