// Replays the writes of a ZUDARUVU_SQLITE_TRACE in one SQLite connection, without the
// program: the baseline of the automatic-merge benchmark (bench/merge-sites.sh).
//
//   bench_sqlite_replay DB_FOLDER DATABASE TRACE [--profile]
//
// Takes the INSERT, UPDATE and DELETE statements and the transaction statements that the
// connections of DATABASE ran, in their order and with their values; opens DATABASE's file
// as the backend does, with the same SQL Server functions and every other database of the
// folder but tempdb attached under its name; runs them one after another, each prepared
// afresh, and prints "<statements> statements in <seconds> s". Reading the trace is not timed.
// --profile adds the ten statement shapes (literals left out) that took the most time.

#include "data/embedded/SqlServerFunctions.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

const char* const Replayed[] = {"INSERT", "UPDATE", "DELETE", "REPLACE", "BEGIN", "COMMIT", "END", "ROLLBACK", "SAVEPOINT", "RELEASE"};

bool IsReplayed(const std::string& sql) {
    const std::string keyword = sql.substr(0, sql.find_first_of(" \t\r\n"));
    for (const char* replayed : Replayed) {
        if (keyword == replayed) return true;
    }
    return false;
}

// The statements of database's connections that change data or delimit transactions.
std::vector<std::string> ReadWrites(const char* traceFile, const std::string& database) {
    std::ifstream trace(traceFile, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(trace)), std::istreambuf_iterator<char>());
    std::vector<std::string> writes;
    const std::string prefix = database + '\t';
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\0', start);
        if (end == std::string::npos) end = text.size();
        if (text.compare(start, prefix.size(), prefix) == 0) {
            std::string sql = text.substr(start + prefix.size(), end - start - prefix.size());
            if (IsReplayed(sql)) writes.push_back(std::move(sql));
        }
        start = end + 1;
    }
    return writes;
}

bool Run(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return true;
    std::fprintf(stderr, "%s\nin: %.300s\n", error, sql.c_str());
    sqlite3_free(error);
    return false;
}

// The statement without its string and number literals, so that statements that differ only in their values add up.
std::string Shape(const std::string& sql) {
    static const std::regex literal(R"('(?:[^']|'')*'|\b[0-9]+(?:\.[0-9]+)?\b)");
    return std::regex_replace(sql.substr(0, 400), literal, "?");
}

void PrintProfile(const std::map<std::string, std::pair<int, double>>& shapes) {
    std::multimap<double, const std::string*, std::greater<>> slowest;
    for (const auto& [shape, cost] : shapes) slowest.emplace(cost.second, &shape);
    int shown = 0;
    for (const auto& [seconds, shape] : slowest) {
        if (++shown > 10) break;
        std::printf("%9.3f s %7d x  %.160s\n", seconds, shapes.at(*shape).first, shape->c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool profile = argc == 5 && std::string(argv[4]) == "--profile";
    if (argc != 4 && !profile) {
        std::fprintf(stderr, "Usage: bench_sqlite_replay DB_FOLDER DATABASE TRACE [--profile]\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const std::string database = argv[2];
    const std::vector<std::string> writes = ReadWrites(argv[3], database);

    sqlite3* db = nullptr;
    if (sqlite3_open_v2((folder / (database + ".sqlite")).c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        return 2;
    }
    sqlite3_busy_timeout(db, 60000);
    RegisterSqlServerFunctions(db);
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().stem().string();
        if (entry.path().extension() != ".sqlite" || name == database || name == "tempdb") continue;
        char* attach = sqlite3_mprintf("ATTACH DATABASE %Q AS %Q", entry.path().c_str(), name.c_str());
        const bool attached = Run(db, attach);
        sqlite3_free(attach);
        if (!attached) return 2;
    }

    std::map<std::string, std::pair<int, double>> shapes;
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& sql : writes) {
        const auto before = std::chrono::steady_clock::now();
        if (!Run(db, sql)) return 1;
        if (profile) {
            auto& [count, total] = shapes[Shape(sql)];
            ++count;
            total += std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
        }
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    // A run that was stopped may end inside its transaction, which then rolls back as the program's did.
    sqlite3_close_v2(db);
    std::printf("%zu statements in %.3f s\n", writes.size(), seconds.count());
    if (profile) PrintProfile(shapes);
    return 0;
}
