// Saves pictures of the windows of the kept records into OUTDIR, with the longest realistic
// values: the archived trip's view, the find dialog with «включая архив», the register
// parameters with the archive note, the year of the numbering check, the backup check and the
// comparison before a restore; and the numbering report as OUTDIR/rep_nomer.pdf.
// Usage: records_gallery OUTDIR
#include "backup/backup.h"
#include "backup/check_dialogs.h"
#include "exchange/archived_trip_dialog.h"
#include "exchange/find_dialog.h"
#include "platform/app_paths.h"
#include "platform/clock.h"
#include "platform/report/report.h"
#include "platform/report/view.h"
#include "registers/numbering.h"
#include "registers/numbering_dialog.h"
#include "registers/params_dialog.h"
#include "store/trip_archive.h"
#include "tools/error_output.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace trv;

namespace {

bool save(QWidget &w, const QString &path)
{
    w.show();
    QTest::qWait(80);
    const bool ok = w.grab().save(path);
    w.hide();
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: records_gallery OUTDIR\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    QTemporaryDir data;
    setDataRootForTests(data.path() + u"/"_s);
    setFixedNow(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
    Tables tables(data.path() + u"/Base/"_s);
    tables.CreateMissingTables();
    for (int i = 0; i < kTableCount; ++i)
        tables.LoadTable(TableId(i));

    const QString longName = u"Константинопольский-Щербаковский К.К."_s.left(30);
    int n = 0;
    for (QDate d(2023, 1, 9); d <= QDate(2026, 6, 10); d = d.addDays(9)) {
        MemTable &k = tables.kbm_kom;
        k.append();
        k.setString(u"fiokr", n % 3 ? u"Сотрудник %1 С.С."_s.arg(n % 7) : longName);
        k.setString(u"otdel", u"Отдел главного технолога и метролога производственного комплекса"_s);
        k.setString(
            u"punktorgp",
            u"г. Санкт-Петербург, ПАО \"Балтийский завод имени Серго Орджоникидзе\", г. Петропавловск-Камчатский, ООО \"Камчатская судоремонтная верфь\""_s);
        k.setString(u"punktorgk", u"г. Санкт-Петербург, ПАО \"Балтийский завод\""_s);
        k.setString(u"cel", u"Приемка и наладка оборудования по договору поставки № 1234/56-78 от 01.02.2024"_s);
        k.setString(u"tema", u"12-345-6789"_s);
        k.setInteger(u"srok", 12);
        k.setDateTime(u"datn", toDayCount(d));
        k.setDateTime(u"datk", toDayCount(d.addDays(11)));
        k.setString(u"nomk", n == 40 ? u"12а"_s : QString::number(n == 41 ? 39 : (n > 50 ? n + 3 : n) + 1));
        k.setDateTime(u"dat_kom", toDayCount(d.addDays(-1)));
        k.post();
        ++n;
    }
    if (!tables.MarkTableChanged(TableId::Kom) || !tables.SaveChangedTables(31).isEmpty()) {
        std::fprintf(stderr, "records_gallery: the sample trips were not saved\n");
        return 1;
    }
    const QString copies = data.path() + u"/copies/"_s;
    const BackupWrite w = writeBackup(tables.BaseDir(), copies, 10, QDateTime(QDate(2026, 6, 14), QTime(18, 5)));
    // A change after the backup, for the comparison.
    tables.kbm_kom.first();
    tables.kbm_kom.remove();

    tools::ErrorOutput messages;
    bool ok = true;
    {
        ArchivedTrips a = readArchivedTrips(tables.kbm_kom, tables.BaseDir(), 2024, 2024);
        TF_archkom v(a.trips.value(3), {}, {}, {});
        ok = save(v, dir + u"/archived_trip.png"_s) && ok;
    }
    {
        TF_find f(tables, messages);
        f.findChild<QCheckBox *>(u"CB_arch"_s)->setChecked(true);
        f.findChild<QLineEdit *>(u"Edit_fio"_s)->setText(u"констан"_s);
        f.search();
        ok = save(f, dir + u"/find_archive.png"_s) && ok;
    }
    {
        RegisterParams p;
        p.RegisterKind = RegisterId::Journal;
        p.ArchiveYears = tripArchiveYears(tables.BaseDir());
        TF_rep r(p);
        r.show();
        QTest::qWait(50);
        r.DTP1->setDate(QDate(2023, 3, 1));
        ok = save(r, dir + u"/params_archive.png"_s) && ok;
    }
    {
        TF_nomer y;
        ok = save(y, dir + u"/numbering_year.png"_s) && ok;
    }
    const BackupCheck check = checkBackup(w.archivePath);
    {
        TF_checkcopy c(w.archivePath, check);
        ok = save(c, dir + u"/check_copy.png"_s) && ok;
    }
    {
        TF_checkcopy c(data.path() + u"/copies/K20260101-0000.cab"_s, checkBackup(data.path() + u"/nothing.cab"_s));
        ok = save(c, dir + u"/check_copy_bad.png"_s) && ok;
    }
    {
        TF_compare c(w.archivePath, compareWithBase(check.entries, tables));
        ok = save(c, dir + u"/compare.png"_s) && ok;
    }
    {
        NumberingReport rep;
        rep.setCheck(checkNumbering(tables, 2024));
        report::setPrintToPdfForTests(dir + u"/rep_nomer.pdf"_s);
        ok = rep.rep_nomer.prepare() && report::printPrepared(rep.rep_nomer) && ok;
    }
    std::printf(ok ? "saved\n" : "some pictures were not saved\n");
    return ok ? 0 : 1;
}
