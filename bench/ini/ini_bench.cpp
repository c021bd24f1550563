// The driver reads "DbgMode" from its INI file for every log line, twice per drawing call. This compares
// GetPrivateProfileIntW on a 5-section, 40-key file with libinih parsing the same file for each lookup,
// after checking that a write by another process shows on the very next read. Prints the ratio.
#include <benchmark/benchmark.h>
#include <ini.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "base/text.h"
#include "fs/test_child.h"
#include "fs/test_root.h"
#include "profile/profile.h"

namespace {

constexpr const char16_t* kWritten = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\XyzCfg.ini";
constexpr const char16_t* kLookedUp = u"C:\\WINDOWS\\SYSTEM32\\SPOOL\\DRIVERS\\X64\\3\\XYZCFG.INI";  // upper-cased, as the driver does

std::string g_hostFile;

// Five sections of eight keys; the looked-up key sits in the fourth section, sixth line.
void writeSample(const std::filesystem::path& file)
{
    std::ofstream out(file, std::ios::binary);
    const char* sections[] = {"General", "Paper", "Color", "Debug", "Status"};
    for (int s = 0; s < 5; ++s) {
        out << "[" << sections[s] << "]\r\n";
        for (int k = 0; k < 8; ++k) {
            if (s == 3 && k == 5) out << "DbgMode=1\r\n";
            else out << sections[s] << "Key" << k << "=value " << s * 10 + k << "\r\n";
        }
        out << "\r\n";
    }
}

// A write by another process must show on the very next read, every time.
int freshReads(int rounds)
{
    int fresh = 0;
    for (int round = 0; round < rounds; ++round) {
        GetPrivateProfileIntW(u"Debug", u"DbgMode", 0, kLookedUp);  // the file is now cached here
        std::u16string value = ps::to_utf16(std::to_string(100 + round));
        ps::fs::childExitCode(ps::fs::spawnChild(
            [&] { return WritePrivateProfileStringW(u"Debug", u"DbgMode", value.c_str(), kWritten) ? 0 : 1; }));
        if (GetPrivateProfileIntW(u"Debug", u"DbgMode", 0, kLookedUp) == static_cast<UINT>(100 + round)) ++fresh;
    }
    return fresh;
}

void BM_GetPrivateProfileIntW(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(GetPrivateProfileIntW(u"Debug", u"DbgMode", 0, kLookedUp));
}
BENCHMARK(BM_GetPrivateProfileIntW);

struct Lookup {
    const char* section;
    const char* key;
    int value = 0;
};

int onEntry(void* user, const char* section, const char* name, const char* value)
{
    auto* lookup = static_cast<Lookup*>(user);
    if (strcasecmp(section, lookup->section) == 0 && strcasecmp(name, lookup->key) == 0) {
        lookup->value = std::atoi(value);
        return 0;  // found: stop parsing
    }
    return 1;
}

void BM_InihParsePerLookup(benchmark::State& state)
{
    for (auto _ : state) {
        Lookup lookup{"Debug", "DbgMode"};
        ini_parse(g_hostFile.c_str(), onEntry, &lookup);
        benchmark::DoNotOptimize(lookup.value);
    }
}
BENCHMARK(BM_InihParsePerLookup);

// Keeps each benchmark's time per lookup so the ratio can be printed after the table.
class TimeReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> nanoseconds;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration) nanoseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    ps::fs::ScopedTestRoot root;
    std::filesystem::path host = root.host() / "c/Windows/System32/spool/drivers/x64/3/XyzCfg.ini";
    writeSample(host);
    g_hostFile = host.string();

    constexpr int kRounds = 100;
    int fresh = freshReads(kRounds);
    std::printf("writes by another process seen on the very next read: %d of %d\n", fresh, kRounds);
    if (fresh != kRounds) return 1;

    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ours = reporter.nanoseconds["BM_GetPrivateProfileIntW"];
    double inih = reporter.nanoseconds["BM_InihParsePerLookup"];
    if (ours > 0 && inih > 0)
        std::printf("libinih parse per lookup / GetPrivateProfileIntW: %.1fx faster (target >= 5x)\n", inih / ours);
    benchmark::Shutdown();
    return 0;
}
