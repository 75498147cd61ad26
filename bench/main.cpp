// The benchmark program: Google Benchmark's console output while running, then one table
// of every benchmark: operation, size, median time, multiple of its floor, and its aim.
#include "bench/common.h"

#include <QCoreApplication>
#ifdef TRV_BENCH_WIDGETS
#include <QApplication>
#endif
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace trv::bench {
QString &baseDirSlot();
QString &workDirSlot();
} // namespace trv::bench

namespace {

struct Row
{
    std::string name;
    std::string size;
    double seconds = 0;
    double min = 0, max = 0; // of the repetitions, when the benchmark computes them (spread())
    std::map<std::string, double> counters;
};

class TableReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.run_type == Run::RT_Aggregate && (r.aggregate_name == "min" || r.aggregate_name == "max")) {
                double &slot = r.aggregate_name == "min" ? spreads_[r.run_name.function_name].first
                                                         : spreads_[r.run_name.function_name].second;
                slot = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
                continue;
            }
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            const bool single = r.run_type == Run::RT_Iteration;
            if (!median && !single)
                continue;
            Row row;
            row.name = r.run_name.function_name;
            row.size = r.report_label;
            row.seconds = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            for (const auto &[k, c] : r.counters)
                row.counters[k] = c.value;
            // A median replaces the single runs of the same benchmark.
            auto it = index_.find(row.name);
            if (it == index_.end()) {
                index_[row.name] = rows_.size();
                rows_.push_back(row);
                medians_.push_back(median);
            } else if (median || !medians_[it->second]) {
                rows_[it->second] = row;
                medians_[it->second] = median;
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-42s %-30s %11s %8s %8s  %s\n", "operation", "size", "median", "x floor", "x peer", "aim");
        std::printf("%-42s %-30s %11s\n", "", "", "(min - max)");
        std::printf("%s\n", std::string(130, '-').c_str());
        // Runs arrive interleaved; the table lists them by name (floors, then each subsystem).
        std::vector<const Row *> sorted;
        for (const Row &row : rows_)
            sorted.push_back(&row);
        std::sort(sorted.begin(), sorted.end(), [](const Row *a, const Row *b) { return a->name < b->name; });
        for (const Row *rp : sorted) {
            const Row &row = *rp;
            std::string ratio, peerRatio, aim;
            if (const trv::bench::Relation *rel = trv::bench::relationOf(row.name)) {
                aim = rel->aim;
                ratio = ratioTo(row, rel->floor);
                peerRatio = ratioTo(row, rel->peer);
            }
            std::printf("%-42s %-30s %11s %8s %8s  %s\n", row.name.c_str(), row.size.c_str(),
                        formatTime(row.seconds).c_str(), ratio.c_str(), peerRatio.c_str(), aim.c_str());
            if (const auto sp = spreads_.find(row.name); sp != spreads_.end())
                std::printf("%-42s %-30s %11s\n", "", "",
                            (formatTime(sp->second.first) + " - " + formatTime(sp->second.second)).c_str());
            for (const auto &[k, v] : row.counters)
                std::printf(v < 10 ? "%-42s %-30s %11.3f\n" : "%-42s %-30s %11.1f\n", ("    " + k).c_str(), "", v);
        }
        std::fflush(stdout);
    }

private:
    std::string ratioTo(const Row &row, const std::string &other) const
    {
        const auto f = index_.find(other);
        if (other.empty() || f == index_.end() || rows_[f->second].seconds <= 0)
            return std::string();
        char b[32];
        std::snprintf(b, sizeof b, "%.2f", row.seconds / rows_[f->second].seconds);
        return b;
    }

    static std::string formatTime(double s)
    {
        char b[32];
        if (s >= 1)
            std::snprintf(b, sizeof b, "%.3f s", s);
        else if (s >= 1e-3)
            std::snprintf(b, sizeof b, "%.2f ms", s * 1e3);
        else
            std::snprintf(b, sizeof b, "%.1f us", s * 1e6);
        return b;
    }

    std::vector<Row> rows_;
    std::vector<bool> medians_;
    std::map<std::string, size_t> index_;
    std::map<std::string, std::pair<double, double>> spreads_; // min, max
};

} // namespace

int main(int argc, char **argv)
{
    // The program runs on a Russian desktop: the table indexes collate under ru_RU.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
#ifdef TRV_BENCH_WIDGETS
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif

    QString base = qEnvironmentVariable("TRV_BENCH_BASE");
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--base") == 0 && i + 1 < argc) {
            base = QString::fromLocal8Bit(argv[++i]);
            continue;
        }
        args.push_back(argv[i]);
    }
    if (base.isEmpty() || !QFileInfo(base).isDir()) {
        std::fprintf(stderr, "usage: trv_bench --base DIR [benchmark options]; DIR is made by bench/gen-base\n");
        return 2;
    }
    const QFileInfo bi(base);
    trv::bench::baseDirSlot() = bi.absoluteFilePath();
    trv::bench::workDirSlot() = bi.absolutePath() + u'/' + bi.fileName() + QStringLiteral(".work");
    QDir().mkpath(trv::bench::workDir());

    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data()))
        return 2;
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
