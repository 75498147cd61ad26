#include "tests/support/fixture_base.h"

#include "platform/app_paths.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace trv::test {

DataFolder::DataFolder()
{
    EXPECT_TRUE(dir_.isValid());
    setDataRootForTests(root());
    tables_ = std::make_unique<Tables>(baseDir());
    const QList<TableProblem> problems = tables_->CreateMissingTables();
    EXPECT_TRUE(problems.isEmpty()) << (problems.isEmpty() ? std::string() : problems.first().message.toStdString());
    reload();
}

DataFolder::~DataFolder()
{
    setDataRootForTests(QString());
}

QString DataFolder::root() const
{
    return dir_.path() + u'/';
}

QString DataFolder::baseDir() const
{
    return root() + u"Base/"_s;
}

void DataFolder::add(TableId id, const std::function<void(MemTable &)> &fill)
{
    MemTable &t = tables_->table(id);
    t.append();
    fill(t);
    const PostResult r = t.post();
    EXPECT_TRUE(r) << r.error.toStdString();
    if (!r)
        t.cancel();
    EXPECT_TRUE(tables_->MarkTableChanged(id)) << tables_->lastCommitError().toStdString();
}

DataFolder &DataFolder::employee(const QString &fiokr, const QString &fio, const QString &tabn, const QString &dolgn,
                                 const QString &otdel)
{
    add(TableId::Sotr, [&](MemTable &t) {
        t.setString(u"fiokr", fiokr);
        t.setString(u"fio", fio);
        t.setString(u"tabn", tabn);
        t.setString(u"dolgn", dolgn);
        t.setString(u"otdel", otdel);
    });
    return *this;
}

DataFolder &DataFolder::topic(const QString &naim, const QString &kod)
{
    add(TableId::Tema, [&](MemTable &t) {
        t.setString(u"naim", naim);
        t.setString(u"kod", kod);
    });
    return *this;
}

DataFolder &DataFolder::trip(const TripRow &row)
{
    add(TableId::Kom, [&](MemTable &t) {
        t.setString(u"fiokr", row.fiokr);
        t.setString(u"otdel", row.otdel);
        t.setString(u"punktorgp", row.punktorgp);
        t.setString(u"punktorgk", row.punktorgk);
        t.setString(u"punkts", row.punkts);
        t.setString(u"orgs", row.orgs);
        t.setInteger(u"srok", row.srok);
        t.setDateTime(u"datn", toDayCount(row.datn));
        t.setDateTime(u"datk", toDayCount(row.datk.isValid() ? row.datk : row.datn.addDays(row.srok - 1)));
        t.setString(u"cel", row.cel);
        t.setString(u"tema", row.tema);
        if (!row.sum.isZero())
            t.setCurrency(u"sum", row.sum);
        t.setDateTime(u"datot", row.datot);
        t.setString(u"nomk", row.nomk);
        t.setDateTime(u"dat_kom", row.dat_kom.isValid() ? toDayCount(row.dat_kom) : 0.0);
    });
    return *this;
}

DataFolder &DataFolder::name(TableId id, const QString &text)
{
    add(id, [&](MemTable &t) { t.setString(t.fieldDefs().first().name, text); });
    return *this;
}

DataFolder &DataFolder::expense(const QString &naim, Money sum)
{
    add(TableId::Rash, [&](MemTable &t) {
        t.setString(u"naim", naim);
        t.setCurrency(u"sum", sum);
    });
    return *this;
}

void DataFolder::save()
{
    const QList<TableProblem> problems = tables_->SaveChangedTables(1000000);
    for (const TableProblem &p : problems)
        ADD_FAILURE() << p.message.toStdString();
}

void DataFolder::reload()
{
    tables_ = std::make_unique<Tables>(baseDir());
    for (int i = 0; i < kAllTableCount; ++i) {
        const auto err = tables_->LoadTable(TableId(i));
        EXPECT_FALSE(err.has_value()) << err.value_or(QString()).toStdString();
    }
}

} // namespace trv::test
