#pragma once

#include <benchmark/benchmark.h>
#include <map>
#include <string>

// Prints the usual console report and keeps each benchmark's adjusted times, so a driver can print its ratios to
// the baselines of the same run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
            cpuTimes[run.benchmark_name()] = run.GetAdjustedCPUTime();
            units[run.benchmark_name()] = benchmark::GetTimeUnitString(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times; // wall clock
    std::map<std::string, double> cpuTimes;
    std::map<std::string, std::string> units;
};
