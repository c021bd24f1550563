// The console reporter of the benchmarks that compare with a peer: the usual table, then each row's
// time ratio against its peer with the target it should meet. Runs timed in real time
// (UseRealTime) are compared by real time, the others by CPU time. With repetitions the medians are
// compared.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

struct RatioRow {
    std::string ours, peer, target;
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter(std::string title, std::vector<RatioRow> rows) : title_(std::move(title)), rows_(std::move(rows)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const double time =
                run.run_name.time_type.empty() ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Iteration)
                times_[run.run_name.str()] = time;
            else if (run.aggregate_name == "median")
                medians_[run.run_name.str()] = time;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%s:\n", title_.c_str());
        for (const RatioRow& row : rows_) {
            double a = timeOf(row.ours), b = timeOf(row.peer);
            if (a > 0 && b > 0)
                std::printf("  %-26s / %-22s %.2f  (target %s)\n", row.ours.c_str(), row.peer.c_str(), a / b,
                            row.target.c_str());
        }
    }

private:
    double timeOf(const std::string& name) const
    {
        if (auto m = medians_.find(name); m != medians_.end()) return m->second;
        auto t = times_.find(name);
        return t == times_.end() ? 0 : t->second;
    }

    std::string title_;
    std::vector<RatioRow> rows_;
    std::map<std::string, double> times_, medians_;
};
