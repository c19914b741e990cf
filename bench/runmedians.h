// Costs of a benchmark's runs by object count, and their medians: the library
// first calls a benchmark with fewer iterations to size it; only the runs with
// the most iterations at a count are the ones it reports, one per repetition.
#ifndef RUNMEDIANS_H
#define RUNMEDIANS_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <vector>

namespace runmedians {

struct Run
{
    benchmark::IterationCount iterations;
    double cost;
};
using Costs = std::map<int, std::vector<Run>>;

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The reported runs' costs at objectCount.
inline std::vector<double> reportedAt(const Costs& costs, int objectCount)
{
    std::vector<double> values;
    const auto found = costs.find(objectCount);
    if (found == costs.end())
        return values;
    benchmark::IterationCount most = 0;
    for (const Run& run : found->second)
        most = std::max(most, run.iterations);
    for (const Run& run : found->second) {
        if (run.iterations == most)
            values.push_back(run.cost);
    }
    return values;
}

// The median cost at objectCount, 0 when no run of that count has been made.
inline double medianAt(const Costs& costs, int objectCount)
{
    return median(reportedAt(costs, objectCount));
}

// A run's cost at objectCount over the median of the reported runs at from, when those
// have been made (with repetitions, every run at from comes first); 0 otherwise.
inline double growth(const Costs& costs, int objectCount, int from, double cost)
{
    const double base = medianAt(costs, from);
    return objectCount > from && base > 0 ? cost / base : 0.0;
}

}

#endif
