// Golden page dumps of the trip documents and the advance report: each folder of tests/documents/data holds the input
// values of one case (input.json) and the lines the prepared page must carry (expected.txt:
// page, x, y in mm, point size, text). A new case is a new folder; TRV_UPDATE_GOLDEN=1 writes
// the dumps afresh. Every case is also checked for what a reader would see wrong: a line cut
// short ("…"), a line outside the page's margins, two texts whose ink overlaps, a rule or a
// frame edge through the ink of a text.
// TRV_GOLDEN_PDF=DIR also writes each case as a PDF into DIR.
#include "documents/report_host.h"
#include "documents/value_providers.h"
#include "expenses/advance_report.h"
#include "expenses/expense_list.h"
#include "platform/clock.h"
#include "platform/daycount.h"
#include "platform/report/output.h"
#include "platform/report/report.h"
#include "tests/support/message_recorder.h"
#include "tests/support/reading_check.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

QString dataDir()
{
    return qEnvironmentVariable("TRV_SOURCE_DIR") + u"/tests/documents/data"_s;
}

std::vector<std::string> caseNames()
{
    std::vector<std::string> names;
    for (const QString &n : QDir(dataDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        names.push_back(n.toStdString());
    return names;
}

DayCount dayOf(const QJsonValue &v)
{
    const QDate d = QDate::fromString(v.toString(), Qt::ISODate);
    return d.isValid() ? toDayCount(d) : 0;
}

Settings settingsFrom(const QJsonObject &o)
{
    Settings s;
    s.pname = o[u"pname"_s].toString();
    s.dolgn = o[u"dolgn"_s].toString();
    s.fio = o[u"fio"_s].toString();
    s.param_tema = o[u"param_tema"_s].toBool();
    s.cur_date = o[u"cur_date"_s].toBool();
    s.auto_vib = o[u"auto_vib"_s].toBool();
    s.vib_is = o[u"vib_is"_s].toString();
    s.vib_dolgn = o[u"vib_dolgn"_s].toString();
    s.vib_fio = o[u"vib_fio"_s].toString();
    s.rsp_is = o[u"rsp_is"_s].toBool();
    s.rsp_dolg = o[u"rsp_dolg"_s].toString();
    s.rsp_fio = o[u"rsp_fio"_s].toString();
    s.osn = o[u"osn"_s].toString();
    return s;
}

Tdatkp valuesFrom(const QJsonObject &o)
{
    Tdatkp d;
    d.fio = o[u"fio"_s].toString();
    d.tabn = o[u"tabn"_s].toString();
    d.dolg = o[u"dolg"_s].toString();
    d.otdel = o[u"otdel"_s].toString();
    d.cel = o[u"cel"_s].toString();
    d.tema = o[u"tema"_s].toString();
    d.tema_naim = o[u"tema_naim"_s].toString();
    d.punktorgp = o[u"punktorgp"_s].toString();
    d.punktorgk = o[u"punktorgk"_s].toString();
    d.punkts = o[u"punkts"_s].toString();
    d.orgs = o[u"orgs"_s].toString();
    d.datn = dayOf(o[u"datn"_s]);
    d.datk = dayOf(o[u"datk"_s]);
    d.srok = quint8(o[u"srok"_s].toInt());
    d.nomer_kom = o[u"nomer_kom"_s].toString();
    d.date_kom = dayOf(o[u"date_kom"_s]);
    d.s_d = quint16(o[u"s_d"_s].toInt());
    d.s_m = o[u"s_m"_s].toString();
    d.s_y = o[u"s_y"_s].toString();
    d.po_d = quint16(o[u"po_d"_s].toInt());
    d.po_m = o[u"po_m"_s].toString();
    d.po_y = o[u"po_y"_s].toString();
    return d;
}

QString dump(const report::PreparedReport &r)
{
    QString out;
    for (qsizetype p = 0; p < r.pages.size(); ++p)
        for (const report::TextOp &t : r.pages[p].texts)
            for (const report::TextLine &l : t.lines)
                out += u"%1\t%2\t%3\t%4\t%5\n"_s.arg(p + 1)
                           .arg(l.baseline.x(), 0, 'f', 1)
                           .arg(l.baseline.y(), 0, 'f', 1)
                           .arg(t.pointSize, 0, 'f', 1)
                           .arg(l.text);
    return out;
}

class DocumentGolden : public ::testing::TestWithParam<std::string>
{
protected:
    void TearDown() override { clearFixedNow(); }
};

TEST_P(DocumentGolden, PagesMatchTheirDumpAndReadWell)
{
    const QString dir = dataDir() + u'/' + QString::fromStdString(GetParam());
    QFile in(dir + u"/input.json"_s);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << in.fileName().toStdString();
    const QJsonObject input = QJsonDocument::fromJson(in.readAll()).object();
    setFixedNow(QDateTime(QDate::fromString(input[u"today"_s].toString(u"2024-05-06"_s), Qt::ISODate), QTime(9, 0)));

    const Settings settings = settingsFrom(input[u"settings"_s].toObject());
    test::MessageRecorder messages;
    TF_fr host(settings, messages);
    const QString document = input[u"document"_s].toString();

    // The advance report: its trip, the employees it looks up and the expense positions.
    test::TempDir base;
    Tables tables(base.path());
    for (int i = 0; i < kTableCount; ++i) {
        Tables::defineTable(TableId(i), tables.table(TableId(i)));
        tables.table(TableId(i)).createTable();
        tables.table(TableId(i)).setIndexName(u"first"_s);
    }
    for (const QJsonValue &e : input[u"employees"_s].toArray()) {
        const QJsonObject o = e.toObject();
        tables.kbm_sotr.append();
        for (const QString &field : {u"fiokr"_s, u"fio"_s, u"tabn"_s, u"dolgn"_s, u"otdel"_s})
            if (o.contains(field))
                tables.kbm_sotr.setString(field, o[field].toString());
        ASSERT_TRUE(tables.kbm_sotr.post());
    }
    ExpenseList expenses;
    for (const QJsonValue &pv : input[u"positions"_s].toArray()) {
        const QJsonObject o = pv.toObject();
        const Tpos pos{dayOf(o[u"datd"_s]), o[u"nomd"_s].toString(), o[u"naimd"_s].toString(),
                       Money::fromUnits(qint64(std::llround(o[u"sum"_s].toDouble() * 10000))),
                       o[u"counted"_s].toBool(true)};
        for (int n = o[u"times"_s].toInt(1); n > 0; --n)
            ASSERT_TRUE(expenses.append(pos));
    }
    expenses.DocCount = quint16(input[u"kol_dok"_s].toInt());
    expenses.SheetCount = quint16(input[u"kol_list"_s].toInt());
    Tkom advanceTrip;
    advanceTrip.fiokr = input[u"trip"_s][u"fiokr"_s].toString();
    advanceTrip.otdel = input[u"trip"_s][u"otdel"_s].toString();
    std::optional<AdvanceReport> advance;
    if (document == u"fr_avansvar") {
        advance.emplace(expenses, advanceTrip, tables, host.settings());
        host.fr_avansvar.setValueProvider(advance->valueProvider());
        host.fr_avansvar.setDataset(advanceReportDatasetName(), advance->dataset());
    }

    const QJsonArray trips = input[u"trips"_s].toArray();
    ASSERT_TRUE(advance || !trips.isEmpty());
    host.datkp = valuesFrom(trips.isEmpty() ? QJsonObject() : trips.first().toObject());
    host.for_certificate = document == u"rep_kom";
    std::vector<std::unique_ptr<Tdatgr>> group;
    for (const QJsonValue &t : trips) {
        const Tdatkp v = valuesFrom(t.toObject());
        group.push_back(std::make_unique<Tdatgr>(Tdatgr{v.punkts, v.orgs, v}));
        host.host_list.append(group.back().get());
    }
    host.group_cursor = 0;

    report::Report *component = document == u"rep_kom"     ? &host.rep_kom
                                : document == u"rep_pr"    ? &host.rep_pr
                                : document == u"rep_pr9a"  ? &host.rep_pr9a
                                : document == u"rep_szvar" ? &host.rep_szvar
                                : advance                  ? &host.fr_avansvar
                                                           : nullptr;
    ASSERT_TRUE(component) << document.toStdString();
    ASSERT_TRUE(component->prepare()) << component->lastError().toStdString();
    const report::PreparedReport &r = component->prepared();
    host.host_list.clear();

    // TRV_GOLDEN_PDF=DIR: each case also as DIR/<case>.pdf, for looking at.
    if (const QString pdfDir = qEnvironmentVariable("TRV_GOLDEN_PDF"); !pdfDir.isEmpty()) {
        QString error;
        EXPECT_TRUE(report::exportPdf(r, pdfDir + u'/' + QString::fromStdString(GetParam()) + u".pdf"_s, &error))
            << error.toStdString();
    }

    const QString actual = dump(r);
    QFile expectedFile(dir + u"/expected.txt"_s);
    if (qEnvironmentVariableIsSet("TRV_UPDATE_GOLDEN")) {
        ASSERT_TRUE(expectedFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        expectedFile.write(actual.toUtf8());
    } else {
        ASSERT_TRUE(expectedFile.open(QIODevice::ReadOnly)) << expectedFile.fileName().toStdString();
        const QStringList want = QString::fromUtf8(expectedFile.readAll()).split(u'\n');
        const QStringList got = actual.split(u'\n');
        for (qsizetype i = 0; i < std::max(want.size(), got.size()); ++i)
            ASSERT_EQ(got.value(i).toStdString(), want.value(i).toStdString()) << "line " << i + 1;
    }

    for (qsizetype p = 0; p < r.pages.size(); ++p) {
        const report::PreparedPage &page = r.pages[p];
        const QRectF inside = QRectF(QPointF(0, 0), page.size).adjusted(9.5, 9.5, -9.5, -9.5);
        for (const QString &fault : test::readingFaults(page, inside))
            ADD_FAILURE() << "page " << p + 1 << ": " << fault.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DocumentGolden, ::testing::ValuesIn(caseNames()), [](const auto &tc) {
    std::string n = tc.param;
    for (char &c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
});

} // namespace
} // namespace trv
