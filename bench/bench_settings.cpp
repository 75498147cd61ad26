// The settings file at its size limit (16 MiB): start-up's read of the twenty keys and the
// rewrite of all twenty that OK in the settings dialog makes. Two shapes: nothing but line ends
// (the most lines a file of that size can have) and a long section of other keys.
#include "bench/common.h"
#include "platform/ini.h"
#include "settings/settings_store.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>

#include <malloc.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kSize = trv::IniFile::maxFileSize;

QByteArray lineEnds()
{
    return QByteArray(kSize, '\n');
}

QByteArray manyKeys()
{
    QByteArray b = "[Param]\r\n";
    for (int i = 0; b.size() + 32 < kSize; ++i)
        b += "key" + QByteArray::number(i) + "=value of key " + QByteArray::number(i) + "\r\n";
    b += QByteArray(kSize - b.size(), ';');
    return b;
}

QString prepared(const QByteArray &bytes, const char *name)
{
    const QString path = QDir(trv::bench::workDir()).filePath(QString::fromLatin1(name));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return path;
}

size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

void readSettings(benchmark::State &state, QByteArray (*content)(), const char *name)
{
    const QString path = prepared(content(), name);
    for (auto _ : state) {
        trv::SettingsStore store(path);
        if (!store.load())
            state.SkipWithError(store.loadError().toStdString().c_str());
        benchmark::DoNotOptimize(store.values().srok);
    }
    state.SetLabel("16 MiB");
}

void readAndRewrite(benchmark::State &state, QByteArray (*content)(), const char *name)
{
    const QByteArray bytes = content();
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = prepared(bytes, name);
        malloc_trim(0);
        const size_t before = heapInUse();
        state.ResumeTiming();
        trv::SettingsStore store(path);
        if (!store.load())
            state.SkipWithError(store.loadError().toStdString().c_str());
        store.values().pname = u"ООО «Ромашка»"_s;
        if (!store.saveAll())
            state.SkipWithError("saveAll failed");
        state.counters["heap MiB held"] = double(heapInUse() - before) / (1024.0 * 1024.0);
    }
    state.SetLabel("16 MiB, 20 keys in one save");
}

BENCHMARK_CAPTURE(readSettings, lineEnds, lineEnds, "ends.ini")
    ->Name("settings: read 16 MiB of line ends")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(readAndRewrite, lineEnds, lineEnds, "ends.ini")
    ->Name("settings: read + OK, 16 MiB of line ends")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(readSettings, manyKeys, manyKeys, "keys.ini")
    ->Name("settings: read 16 MiB of keys")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(readAndRewrite, manyKeys, manyKeys, "keys.ini")
    ->Name("settings: read + OK, 16 MiB of keys")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

const trv::bench::AtStart relations([] {
    trv::bench::aim("settings: read 16 MiB of line ends", "< 1 s");
    trv::bench::aim("settings: read + OK, 16 MiB of line ends", "< 1 s");
    trv::bench::aim("settings: read 16 MiB of keys", "< 1 s");
    trv::bench::aim("settings: read + OK, 16 MiB of keys", "< 1 s");
});

} // namespace
