// The fingerprint matcher stand-in as the person merge calls it (through libCMTFP.so): the
// scores of pairs of generated fingers — the same finger taken again, taken again twice, a
// finger turned on the reader, and fingers of different people — and the time a comparison
// takes, a recapture's against a stranger's.

#include "recordtypes/CMTFPIntf.h"
#include "site/Minutiae.h"
#include "site/SeedRandom.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

constexpr int Pairs = 2000;

struct TKind {
    const char* Name;
    std::function<std::pair<TMinutiae, TMinutiae>(TSeedRandom&)> Pair;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const TFingerprintLib& matcher = FingerprintLib(QStringLiteral(ZUDARUVU_OUTSIDE_BUILD_DIR));
    const TKind kinds[] = {
        {"recaptured",
         [](TSeedRandom& r) {
             const TMinutiae finger = RandomFinger(r);
             return std::pair{RecaptureFinger(r, finger), finger};
         }},
        {"recaptured twice",
         [](TSeedRandom& r) {
             const TMinutiae finger = RandomFinger(r);
             return std::pair{RecaptureFinger(r, finger), RecaptureFinger(r, finger)};
         }},
        {"turned 20 degrees",
         [](TSeedRandom& r) {
             const TMinutiae finger = RandomFinger(r);
             return std::pair{TurnFinger(RecaptureFinger(r, finger), 20), finger};
         }},
        {"another person",
         [](TSeedRandom& r) {
             return std::pair{RandomFinger(r), RandomFinger(r)};
         }},
    };

    std::printf("%-18s %6s %6s %6s %6s %6s %10s %12s\n", "pairs", "min", "p01", "p50", "p99", "max", "< 95",
                "ms/compare");
    for (const TKind& kind : kinds) {
        TSeedRandom random(17);
        std::vector<std::pair<QString, QString>> texts;
        for (int i = 0; i < Pairs; ++i) {
            const auto [first, second] = kind.Pair(random);
            texts.emplace_back(FormatMinutiae(first), FormatMinutiae(second));
        }
        std::vector<int> scores;
        const auto start = TClock::now();
        for (const auto& [first, second] : texts)
            scores.push_back(matcher.Compare(first, second));
        const double ms = std::chrono::duration<double, std::milli>(TClock::now() - start).count() / Pairs;
        std::sort(scores.begin(), scores.end());
        const auto below = std::count_if(scores.begin(), scores.end(), [](int score) { return score < 95; });
        std::printf("%-18s %6d %6d %6d %6d %6d %10ld %12.3f\n", kind.Name, scores.front(),
                    scores[Pairs / 100], scores[Pairs / 2], scores[Pairs * 99 / 100], scores.back(),
                    static_cast<long>(below), ms);
    }
    return 0;
}
