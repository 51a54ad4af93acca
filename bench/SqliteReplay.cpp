// Replays what the merge connection ran in a ZUDARUVU_SQLITE_TRACE, in one SQLite connection
// and without the program: the baseline of the automatic-merge benchmark (bench/merge-sites.sh).
//
//   bench_sqlite_replay DB_FOLDER TRACE QUERY_FILE [--profile]
//
// The merge connection is the one that ran the duplicates query: the first statement that
// begins with the first line of QUERY_FILE, the query as the trace of "zudaruvu-merge groups"
// holds it (the automatic merge may add a condition further on). Everything that connection
// ran after the query is replayed in its
// order: the reads the merge's data needs (each run to its last row), the writes, the
// transactions around them. Left out, as the program's own work: the statements of the other
// connections (the reads that find the rows to lock, the lock tables in tempdb, the look-ups
// of connection strings), those that only set the connection up (ATTACH, DETACH, PRAGMA), the
// translation of T-SQL, the datasets and the fingerprint comparisons (which the benchmark
// times apart). The database is opened as the backend opens it: the same functions and
// collation, every other database of the folder but tempdb attached under its name, the same
// journal, cache and sync settings. Each statement is prepared afresh, as its values differ.
// Prints "<statements> statements (<reads> reads) in <seconds> s"; reading the trace is not
// timed. --profile adds the ten statement shapes (literals left out) that took the most time.

#include "data/QvErrors.h"
#include "data/embedded/SqliteConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

struct TRecord {
    QString Database;
    QString Connection;
    QString Sql;
};

std::vector<TRecord> ReadTrace(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EQvError(QStringLiteral("Cannot read the trace '%1'.").arg(fileName));
    std::vector<TRecord> records;
    for (const QByteArray& record : file.readAll().split('\0')) {
        const QString text = QString::fromUtf8(record);
        if (text.count(u'\t') >= 2)
            records.push_back({text.section(u'\t', 0, 0), text.section(u'\t', 1, 1), text.section(u'\t', 2)});
    }
    return records;
}

bool SetsTheConnectionUp(const QString& sql) {
    for (const char* keyword : {"ATTACH", "DETACH", "PRAGMA"}) {
        if (sql.startsWith(QLatin1String(keyword), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The statements that the connection which ran the duplicates query ran after it, and the
// database of that connection.
std::pair<QString, QStringList> MergeStatements(const std::vector<TRecord>& trace, const QString& query) {
    const QString firstLine = query.section(u'\n', 0, 0);
    const auto start = std::find_if(trace.begin(), trace.end(),
                                    [&](const TRecord& r) { return r.Sql.startsWith(firstLine); });
    if (start == trace.end())
        throw EQvError(QStringLiteral("The trace does not hold the duplicates query."));
    QStringList statements;
    for (auto record = start + 1; record != trace.end(); ++record) {
        if (record->Connection == start->Connection && !SetsTheConnectionUp(record->Sql))
            statements.append(record->Sql);
    }
    return {start->Database, statements};
}

// The statement without its string and number literals, so that statements that differ only in their values
// add up.
std::string Shape(const QString& sql) {
    static const std::regex literal(R"('(?:[^']|'')*'|\b[0-9]+(?:\.[0-9]+)?\b)");
    return std::regex_replace(sql.left(400).toStdString(), literal, "?");
}

void PrintProfile(const std::map<std::string, std::pair<int, double>>& shapes) {
    std::multimap<double, const std::string*, std::greater<>> slowest;
    for (const auto& [shape, cost] : shapes)
        slowest.emplace(cost.second, &shape);
    int shown = 0;
    for (const auto& [seconds, shape] : slowest) {
        if (++shown > 10)
            break;
        std::printf("%9.3f s %7d x  %.160s\n", seconds, shapes.at(*shape).first, shape->c_str());
    }
}

int Replay(const QString& folder, const QString& traceFile, const QString& queryFile, bool profile) {
    QFile queryText(queryFile);
    if (!queryText.open(QIODevice::ReadOnly))
        throw EQvError(QStringLiteral("Cannot read the query '%1'.").arg(queryFile));
    const auto [database, statements] =
        MergeStatements(ReadTrace(traceFile), QString::fromUtf8(queryText.readAll()));

    const QDir db(folder);
    TSqliteConnection connection(db.filePath(database + QStringLiteral(".sqlite")), false);
    UseSiteSettings(connection);
    UseSiteFileSettings(connection, QStringLiteral("main"),
                        db.filePath(database + QStringLiteral(".sqlite")));
    for (const QString& file : db.entryList({QStringLiteral("*.sqlite")}, QDir::Files)) {
        const QString name = QFileInfo(file).completeBaseName();
        if (name == database || name == u"tempdb")
            continue;
        TSqliteStatement attach(connection, QStringLiteral("ATTACH DATABASE ?1 AS ?2"));
        attach.Bind(QVariantList{db.filePath(file), name});
        attach.Step();
        UseSiteFileSettings(connection, name, db.filePath(file));
    }

    int reads = 0;
    std::map<std::string, std::pair<int, double>> shapes;
    const auto start = std::chrono::steady_clock::now();
    for (const QString& sql : statements) {
        const auto before = std::chrono::steady_clock::now();
        TSqliteStatement statement(connection, sql);
        reads += statement.ReadOnly() ? 1 : 0;
        while (statement.Step()) {
        }
        if (profile) {
            auto& [count, total] = shapes[Shape(sql)];
            ++count;
            total += std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
        }
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("%lld statements (%d reads) in %.3f s\n", static_cast<long long>(statements.size()), reads,
                seconds.count());
    if (profile)
        PrintProfile(shapes);
    // A run that was stopped may end inside its transaction, which then rolls back as the program's did.
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool profile = argc == 5 && std::string(argv[4]) == "--profile";
    if (argc != 4 && !profile) {
        std::fprintf(stderr, "Usage: bench_sqlite_replay DB_FOLDER TRACE QUERY_FILE [--profile]\n");
        return 2;
    }
    try {
        return Replay(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                      QString::fromLocal8Bit(argv[3]), profile);
    } catch (const EQvError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
