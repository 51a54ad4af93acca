// The candidate finder on a generated site: for each record type the time it takes, the
// pairs it compares, and how well its candidates find what the generator planted (pairwise
// precision, recall and F1 at the default threshold, look-alikes and biometric conflicts
// among the candidates). Time per compared pair shows whether the work grows with the
// blocked pairs; bench/candidates.sh runs it on 100,000 and 1,000,000 persons with its peak memory.
//
//     bench_candidates [SITE [TYPE...]]   # an existing site; without one a site of 100,000 persons is built

#include "data/SqlDateTime.h"
#include "match/CandidateFinder.h"
#include "site/SiteRoutines.h"
#include "tests/support/CandidateQuality.h"
#include "tests/support/SiteFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>

namespace {

std::unique_ptr<TTestSite> BuiltSite() {
    TSiteBuildOptions options = TTestSite::SmallSiteOptions();
    options.Seed.Persons = 100000;
    options.Seed.Businesses = 5000;
    options.Seed.Vehicles = 60000;
    options.Seed.Vessels = 3333;
    options.Seed.DuplicateRate = 0.05;
    return std::make_unique<TTestSite>(options);
}

void Measure(const QString& siteFolder, const TMatchSchema& schema,
             const std::vector<TPlantedGroup>& planted) {
    TSessionOptions sessionOptions;
    sessionOptions.BaseFolder = QDir(siteFolder).filePath(QStringLiteral("Quorvane.Cfg"));
    const auto session =
        OpenSqlSession(QStringLiteral("Provider=SQLite;Data Source=../db;Initial Catalog=") + schema.Database,
                       sessionOptions);
    QElapsedTimer timer;
    timer.start();
    const TCandidateFinder finder(*session, schema, {});
    const double seconds = static_cast<double>(timer.elapsed()) / 1000;
    const TCandidateStatistics& statistics = finder.Statistics();
    const TCandidateQuality quality = MeasureCandidates(planted, schema.RecordType, finder.Pairs());
    std::printf(
        "%-10s %9d records %11llu pairs compared %8.2f s %8.3f us/pair | %7zu candidates "
        "precision %.4f recall %.4f F1 %.4f | exact missed %lld, look-alikes %lld, biometric "
        "conflicts %zu, unplanted %lld\n",
        qPrintable(schema.Caption), statistics.Records,
        static_cast<unsigned long long>(statistics.ComparedPairs), seconds,
        statistics.ComparedPairs == 0 ? 0 : 1e6 * seconds / static_cast<double>(statistics.ComparedPairs),
        quality.Candidates, quality.Precision, quality.Recall, quality.F1,
        static_cast<long long>(quality.ExactMissed.size()),
        static_cast<long long>(quality.LookAlikesFound.size()), quality.BiometricConflictsFound,
        static_cast<long long>(quality.OthersFound.size()));
    for (const auto& [reason, missed] : quality.MissedByReason)
        std::printf("           missed %d: %s\n", missed, qPrintable(reason));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    PinLocalTimeZone();
    QCoreApplication application(argc, argv);
    RegisterSiteRoutines();
    const QStringList arguments = QCoreApplication::arguments();
    std::unique_ptr<TTestSite> built;
    QString folder = arguments.value(1);
    if (folder.isEmpty()) {
        built = BuiltSite();
        folder = built->Folder();
    }
    const std::vector<TPlantedGroup> planted =
        ReadPlantManifest(QDir(folder).filePath(PlantManifestFileName));
    const QStringList types =
        arguments.size() > 2 ? arguments.mid(2) : QStringList{"Names", "Businesses", "Vehicles", "Vessels"};
    for (const QString& type : types) {
        const auto schema = MatchSchemaOf(type);
        if (!schema) {
            std::fprintf(stderr, "Unknown record type: %s\n", qPrintable(type));
            return 2;
        }
        Measure(folder, *schema, planted);
    }
    return 0;
}
