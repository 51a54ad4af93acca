// The automatic merge of every record type over the site's TDS endpoint (the SQL Server
// path: ODBC, FreeTDS, TDS, the endpoint) against the same merge on the embedded backend
// directly, on two copies of one generated site, as a ratio of wall times; with the
// statements the program sends, and the prepares and connects the endpoint serves, per
// merged duplicate. zudaruvu-merge runs as a process for each type; its start and login
// are in both times.
//
// Usage: bench_tds_merge [PERSONS]   (default 3000; businesses, vehicles and vessels follow)

#include "tests/support/TdsEndpoint.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>

namespace {

struct TRun {
    double Seconds = 0;
    qint64 Statements = 0;
    qint64 Merged = 0;
};

qint64 MergedDuplicates(const TTestSite& site) {
    return site
        .Rows(QStringLiteral("VAZ"),
              QStringLiteral("SELECT COUNT(*) FROM ZudAruvuLog WHERE ErrCode = 0"))[0][0]
        .toLongLong();
}

// One automatic merge of type by the merge tool on site, its statements traced.
TRun AutoMerge(const TTestSite& site, const QString& type) {
    QTemporaryDir traceFolder;
    const QString trace = traceFolder.filePath(QStringLiteral("trace"));
    QProcess process;
    process.setWorkingDirectory(site.Folder());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZUDARUVU_PASSWORD"), TTestSite::AdminPassword);
    environment.insert(QStringLiteral("ZUDARUVU_SQL_TRACE"), trace);
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    const qint64 mergedBefore = MergedDuplicates(site);
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral(ZUDARUVU_MERGE_EXE), {"--user", "ADMIN", "auto", "--type", type});
    process.waitForFinished(-1);
    TRun run;
    run.Seconds = timer.nsecsElapsed() / 1e9;
    QFile records(trace);
    if (records.open(QIODevice::ReadOnly))
        run.Statements = records.readAll().count('\0');
    run.Merged = MergedDuplicates(site) - mergedBefore;
    return run;
}

qint64 Served(const QString& summary, const char* what) {
    const QRegularExpression number(QStringLiteral("(\\d+) ") + QLatin1String(what));
    return number.match(summary).captured(1).toLongLong();
}

double PerDuplicate(qint64 count, qint64 merged) {
    return merged > 0 ? double(count) / double(merged) : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const qint64 persons = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 3000;
    TSiteBuildOptions options = TTestSite::SmallSiteOptions();
    options.Seed.Persons = persons;
    options.Seed.Businesses = persons / 8;
    options.Seed.Vehicles = persons / 2;
    options.Seed.Vessels = persons / 8;
    std::printf("Automatic merge of a site of %lld persons, %lld businesses, %lld vehicles, %lld vessels\n",
                persons, options.Seed.Businesses, options.Seed.Vehicles, options.Seed.Vessels);
    const TTestSite site(options);
    const auto served = site.Copy();
    const auto embedded = site.Copy();

    std::printf("%-11s %6s %10s %10s %7s %11s %11s %9s %9s\n", "type", "merged", "embedded s", "TDS s",
                "ratio", "stmts/dup", "TDS st/dup", "prep/dup", "conn/dup");
    TRun totalEmbedded;
    TRun totalServed;
    qint64 totalPrepares = 0;
    qint64 totalLogins = 0;
    for (const char* type : {"Names", "Businesses", "Vehicles", "Vessels"}) {
        const TRun direct = AutoMerge(*embedded, type);
        TTdsEndpoint endpoint(served->Folder());
        ServeSiteThrough(*served, endpoint);
        const TRun overTds = AutoMerge(*served, type);
        const QString summary = endpoint.Stop();
        const qint64 prepares = Served(summary, "prepares");
        const qint64 logins = Served(summary, "logins");
        std::printf("%-11s %6lld %10.2f %10.2f %7.2f %11.1f %11.1f %9.2f %9.2f\n", type, overTds.Merged,
                    direct.Seconds, overTds.Seconds, overTds.Seconds / direct.Seconds,
                    PerDuplicate(direct.Statements, direct.Merged),
                    PerDuplicate(overTds.Statements, overTds.Merged), PerDuplicate(prepares, overTds.Merged),
                    PerDuplicate(logins, overTds.Merged));
        if (direct.Merged != overTds.Merged)
            std::printf("  (the embedded merge merged %lld duplicates)\n", direct.Merged);
        totalEmbedded.Seconds += direct.Seconds;
        totalEmbedded.Statements += direct.Statements;
        totalEmbedded.Merged += direct.Merged;
        totalServed.Seconds += overTds.Seconds;
        totalServed.Statements += overTds.Statements;
        totalServed.Merged += overTds.Merged;
        totalPrepares += prepares;
        totalLogins += logins;
    }
    std::printf("%-11s %6lld %10.2f %10.2f %7.2f %11.1f %11.1f %9.2f %9.2f\n", "all", totalServed.Merged,
                totalEmbedded.Seconds, totalServed.Seconds, totalServed.Seconds / totalEmbedded.Seconds,
                PerDuplicate(totalEmbedded.Statements, totalEmbedded.Merged),
                PerDuplicate(totalServed.Statements, totalServed.Merged),
                PerDuplicate(totalPrepares, totalServed.Merged),
                PerDuplicate(totalLogins, totalServed.Merged));
    return 0;
}
