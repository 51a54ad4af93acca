#include "data/embedded/SqliteTrace.h"

#include "data/StatementTrace.h"

#include <QFileInfo>

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>

namespace {

// Its values may be a password or a password's hash, whether the password is a parameter's
// name or a column's.
bool NamesPassword(const char* sql) {
    return QByteArray(sql).toLower().contains("password");
}

}  // namespace

TSqliteTrace::TSqliteTrace(sqlite3* db, const QString& fileName) {
    FFile = OpenTraceFile("ZUDARUVU_SQLITE_TRACE");
    if (FFile < 0)
        return;
    static std::atomic<int> connections = 0;
    FPrefix = QFileInfo(fileName).completeBaseName().toUtf8() + '\t' + QByteArray::number(::getpid()) + '.' +
              QByteArray::number(++connections) + '\t';
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &TSqliteTrace::OnStatement, this);
}

TSqliteTrace::~TSqliteTrace() {
    if (FFile >= 0)
        ::close(FFile);
}

int TSqliteTrace::OnStatement(unsigned, void* self, void* statement, void* text) {
    const auto* trace = static_cast<const TSqliteTrace*>(self);
    const char* sql = static_cast<const char*>(text);
    // A trigger's statements run again by themselves wherever the statement that fires it runs.
    if (!sql || (sql[0] == '-' && sql[1] == '-'))
        return 0;
    char* expanded =
        NamesPassword(sql) ? nullptr : sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
    AppendTraceRecord(trace->FFile, trace->FPrefix + (expanded ? expanded : sql));
    sqlite3_free(expanded);
    return 0;
}
