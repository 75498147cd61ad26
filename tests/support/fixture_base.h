#pragma once
// A data folder for one test, built in a few lines.
//
//   trv::test::DataFolder data;                       // temp folder, Base/ with nine empty tables
//   data.employee(u"Иванов И.И."_s, u"Иванов Иван Иванович"_s, u"17"_s, u"Инженер"_s, u"ОГТ"_s)
//       .topic(u"Ремонт"_s, u"12")
//       .trip(u"Иванов И.И."_s, QDate(2024, 3, 1), 3);
//   test::TripRow r(u"Петров П.П."_s, QDate(2024, 3, 4)); r.cel = u"Наладка"_s; data.trip(r);
//   data.save();                                      // writes the changed tables to Base/
//   trv::Tables &t = data.tables();                   // the loaded tables, index "first" current
//
// Rows go straight into data.tables() (and mark the table changed); save() writes them,
// reload() reads every file again into fresh tables. dataRoot() points at the folder for as
// long as the DataFolder lives, so code that uses defaultBaseDir() finds the same Base/.
// For a GoogleTest fixture derive from DataFolderTest, which holds one as `data`.
#include "platform/money.h"
#include "store/tables.h"

#include <QDate>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace trv::test {

struct TripRow
{
    TripRow(const QString &fiokr_, QDate datn_, int srok_ = 1)
        : fiokr(fiokr_)
        , datn(datn_)
        , srok(srok_)
    {
    }
    QString fiokr;
    QDate datn;
    int srok = 1; // days; datk is datn + srok - 1 unless given
    QDate datk;
    QString otdel;
    QString punktorgp;
    QString punktorgk;
    QString punkts;
    QString orgs;
    QString cel;
    QString tema;
    Money sum;          // zero is stored as an empty field
    DayCount datot = 0; // 0: not reported
    QString nomk;
    QDate dat_kom; // invalid: not set
};

class DataFolder
{
public:
    DataFolder(); // creates the folder and the nine empty tables, and loads them
    ~DataFolder();
    DataFolder(const DataFolder &) = delete;
    DataFolder &operator=(const DataFolder &) = delete;

    QString root() const;    // the folder that holds Base/ (and trv.ini), ends with '/'
    QString baseDir() const; // root() + "Base/"
    QString path(TableId id) const { return tables().filePath(id); }
    Tables &tables() { return *tables_; }
    const Tables &tables() const { return *tables_; }

    DataFolder &employee(const QString &fiokr, const QString &fio = QString(), const QString &tabn = QString(),
                         const QString &dolgn = QString(), const QString &otdel = QString());
    DataFolder &topic(const QString &naim, const QString &kod = QString());
    DataFolder &trip(const TripRow &row);
    DataFolder &trip(const QString &fiokr, QDate datn, int srok = 1) { return trip(TripRow(fiokr, datn, srok)); }
    // One row of a one-name reference table: Punkt, Org, Cel, Prof or Otdel.
    DataFolder &name(TableId id, const QString &text);
    DataFolder &expense(const QString &naim, Money sum = {});

    // Writes every changed table (no trip is pruned) and asserts that all were written.
    void save();
    // Fresh tables loaded from the files; asserts that every table loaded without a message.
    void reload();

private:
    void add(TableId id, const std::function<void(MemTable &)> &fill);
    QTemporaryDir dir_;
    std::unique_ptr<Tables> tables_;
};

class DataFolderTest : public ::testing::Test
{
protected:
    DataFolder data;
};

} // namespace trv::test
