// Backup and restore of the synthetic base: the program's archive beside the gcab tool packing
// the same nine files, and the guarded restore beside cabextract unpacking the same archive.
#include "backup/backup.h"
#include "backup/restore.h"
#include "bench/common.h"
#include "store/tables.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

const QDateTime kMoment(QDate(2024, 3, 5), QTime(9, 7));

QString copiesDir()
{
    return trv::bench::workDir() + u"/copies/"_s;
}

QString ownArchive()
{
    return copiesDir() + trv::archive_name(kMoment);
}

std::string megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / 1e6, 'f', 2).toStdString() + " MB";
}

bool runTool(benchmark::State &state, const QString &program, const QStringList &args, const QString &cwd = {})
{
    const QString exe = QStandardPaths::findExecutable(program);
    if (exe.isEmpty()) {
        state.SkipWithError(QString(program + u" is not installed"_s).toStdString().c_str());
        return false;
    }
    QProcess p;
    if (!cwd.isEmpty())
        p.setWorkingDirectory(cwd);
    p.start(exe, args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        state.SkipWithError(QString(program + u" failed"_s).toStdString().c_str());
        return false;
    }
    return true;
}

// A line of /proc/self/status in kB ("VmRSS:", "VmHWM:").
long statusKb(const char *key)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The process's peak is reset to what it holds now ("5" into clear_refs), so the peak read
// after the backup is what the backup added.
void resetPeak()
{
    QFile f(u"/proc/self/clear_refs"_s);
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

void backupNineTables(benchmark::State &state)
{
    trv::BackupWrite w;
    resetPeak();
    const long before = statusKb("VmRSS:");
    for (auto _ : state) {
        w = trv::writeBackup(trv::bench::baseDir(), copiesDir(), 10, kMoment);
        if (w.outcome != trv::BackupWrite::Done) {
            state.SkipWithError(w.detail.toStdString().c_str());
            return;
        }
    }
    state.counters["peak MB over start"] = double(statusKb("VmHWM:") - before) / 1024.0;
    state.SetLabel(megabytes(QFileInfo(w.archivePath).size()));
}
BENCHMARK(backupNineTables)
    ->Name("backup: archive of nine tables")
    ->Apply(trv::bench::spread)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void gcabNineTables(benchmark::State &state)
{
    QStringList args = {u"-c"_s, u"-z"_s, trv::bench::workDir() + u"/gcab.cab"_s};
    for (int i = 0; i < trv::kTableCount; ++i)
        args.append(trv::Tables::fileName(trv::TableId(i)));
    for (auto _ : state) {
        if (!runTool(state, u"gcab"_s, args, trv::bench::baseDir()))
            return;
    }
    const qint64 theirs = QFileInfo(trv::bench::workDir() + u"/gcab.cab"_s).size();
    const qint64 ours = QFileInfo(ownArchive()).size();
    std::string label = megabytes(theirs);
    if (ours > 0 && theirs > 0)
        label += ", ours " + QString::number(100.0 * double(ours - theirs) / double(theirs), 'f', 1).toStdString() +
                 "% larger";
    state.SetLabel(label);
}
BENCHMARK(gcabNineTables)
    ->Name("peer: gcab -c -z, nine tables")
    ->Apply(trv::bench::spread)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void restoreNineTables(benchmark::State &state)
{
    if (!QFileInfo::exists(ownArchive()))
        trv::writeBackup(trv::bench::baseDir(), copiesDir(), 10, kMoment);
    const QString target = trv::bench::workDir() + u"/restored/Base/"_s;
    QDir().mkpath(target);
    for (auto _ : state) {
        const trv::RestoreResult r = trv::restoreArchive(ownArchive(), target);
        if (!r) {
            state.SkipWithError(r.error.toStdString().c_str());
            return;
        }
    }
    state.SetLabel(megabytes(QFileInfo(ownArchive()).size()) + " archive");
}
BENCHMARK(restoreNineTables)
    ->Name("restore: guarded, nine tables")
    ->Apply(trv::bench::spread)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void cabextractNineTables(benchmark::State &state)
{
    if (!QFileInfo::exists(ownArchive()))
        trv::writeBackup(trv::bench::baseDir(), copiesDir(), 10, kMoment);
    const QString target = trv::bench::workDir() + u"/cabextract"_s;
    QDir().mkpath(target);
    for (auto _ : state) {
        if (!runTool(state, u"cabextract"_s, {u"-q"_s, u"-d"_s, target, ownArchive()}))
            return;
    }
}
BENCHMARK(cabextractNineTables)
    ->Name("peer: cabextract, nine tables")
    ->Apply(trv::bench::spread)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

const trv::bench::AtStart relations([] {
    trv::bench::peer("backup: archive of nine tables", "peer: gcab -c -z, nine tables");
    trv::bench::aim("backup: archive of nine tables", "<= 3 s at 1M, peak <= +64 MB, archive <= 1.35x gcab's");
    trv::bench::peer("restore: guarded, nine tables", "peer: cabextract, nine tables");
    trv::bench::aim("restore: guarded, nine tables", "<= 1.5x cabextract");
});

} // namespace
