#pragma once
// What the benchmark files share: where the synthetic base is, a scratch folder beside it,
// and how a benchmark names the floor it is measured against in the closing table.
#include <QString>
#include <benchmark/benchmark.h>

#include <string>

namespace trv::bench {

// The folder holding the nine table files (bench/gen-base OUTDIR).
const QString &baseDir();
// A scratch folder on the same file system, for saves and the SQLite database.
const QString &workDir();

// The closing table shows `benchmark`'s median as a multiple of `floor`'s; `aim` is the
// goal as a short text ("<= 2.5x floor"), shown beside it.
void relate(const std::string &benchmark, const std::string &floor, const std::string &aim = std::string());
// A goal in plain words for a benchmark with no floor ("< 0.3 ms").
void aim(const std::string &benchmark, const std::string &aim);

// The closing table also shows the benchmark's median as a multiple of a peer's (another
// tool doing the same job; below 1 is faster than the peer).
void peer(const std::string &benchmark, const std::string &peer);

// Adds the fastest and the slowest repetition to a benchmark's aggregates, the closing table
// shows min - max under the median: BENCHMARK(f)->Apply(trv::bench::spread).
void spread(benchmark::internal::Benchmark *b);

struct Relation
{
    std::string floor;
    std::string aim;
    std::string peer;
};
const Relation *relationOf(const std::string &benchmark);

// Registers a call at start-up (before main), for relate() and aim() in benchmark files.
struct AtStart
{
    template<class F> explicit AtStart(F f) { f(); }
};

} // namespace trv::bench
