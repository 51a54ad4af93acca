#include "data/CostMeter.h"

#include "data/StatementTrace.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <string>

namespace {

constexpr const char* KindNames[] = {"locking", "connecting", "statements", "syncs", "fingerprints"};
constexpr size_t KindCount = std::size(KindNames);

// The sums of the process, on every thread; written to the report when the process ends.
class TMeter {
public:
    TMeter() : FFile(OpenTraceFile("ZUDARUVU_COST_REPORT")), FStart(std::chrono::steady_clock::now()) {}

    ~TMeter() {
        if (FFile < 0)
            return;
        std::string report;
        const auto line = [&report](const char* kind, double seconds, long long times) {
            char text[96];
            std::snprintf(text, sizeof text, "%s\t%.6f\t%lld\n", kind, seconds, times);
            report += text;
        };
        for (size_t kind = 0; kind < KindCount; ++kind)
            line(KindNames[kind], FNanoseconds[kind] * 1e-9, FTimes[kind]);
        line("total", std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count(), 1);
        [[maybe_unused]] const ssize_t written = ::write(FFile, report.data(), report.size());
        ::close(FFile);
    }

    bool On() const { return FFile >= 0; }

    void Add(TCost cost, std::chrono::steady_clock::duration time, int times) {
        const auto kind = static_cast<size_t>(cost);
        FNanoseconds[kind] += std::chrono::duration_cast<std::chrono::nanoseconds>(time).count();
        FTimes[kind] += times;
    }

private:
    const int FFile;
    const std::chrono::steady_clock::time_point FStart;
    std::array<std::atomic<long long>, KindCount> FNanoseconds{};
    std::array<std::atomic<long long>, KindCount> FTimes{};
};

TMeter Meter;

// The scope whose kind the thread's time counts for now.
thread_local TCostScope* Innermost = nullptr;

}  // namespace

TCostScope::TCostScope(TCost cost) : FCost(cost) {
    if (!Meter.On())
        return;
    FOuter = Innermost;
    // The statements of another kind of work count for that work.
    if (cost == TCost::Statements && FOuter && FOuter->FCost != TCost::Statements)
        return;
    FCounting = true;
    FStart = TClock::now();
    if (FOuter)
        Meter.Add(FOuter->FCost, FStart - FOuter->FStart, 0);
    Innermost = this;
}

TCostScope::~TCostScope() {
    if (!FCounting)
        return;
    const TClock::time_point end = TClock::now();
    Meter.Add(FCost, end - FStart, 1);
    Innermost = FOuter;
    if (FOuter)
        FOuter->FStart = end;
}
