#include "bench/common.h"

#include <algorithm>
#include <map>

namespace trv::bench {
namespace {
std::map<std::string, Relation> &relations()
{
    static std::map<std::string, Relation> r;
    return r;
}
} // namespace

QString &baseDirSlot()
{
    static QString s;
    return s;
}

QString &workDirSlot()
{
    static QString s;
    return s;
}

const QString &baseDir()
{
    return baseDirSlot();
}

const QString &workDir()
{
    return workDirSlot();
}

void relate(const std::string &benchmark, const std::string &floor, const std::string &aimText)
{
    Relation &r = relations()[benchmark];
    r.floor = floor;
    if (!aimText.empty())
        r.aim = aimText;
}

void aim(const std::string &benchmark, const std::string &aimText)
{
    relations()[benchmark].aim = aimText;
}

void peer(const std::string &benchmark, const std::string &peerName)
{
    relations()[benchmark].peer = peerName;
}

void spread(benchmark::internal::Benchmark *b)
{
    b->ComputeStatistics("min", [](const std::vector<double> &v) {
         return *std::min_element(v.begin(), v.end());
     })->ComputeStatistics("max", [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); });
}

const Relation *relationOf(const std::string &benchmark)
{
    const auto it = relations().find(benchmark);
    return it == relations().end() ? nullptr : &it->second;
}

} // namespace trv::bench
