#include "data/embedded/SqliteTrace.h"

#include "data/StatementTrace.h"

#include <QFileInfo>

#include <sqlite3.h>
#include <unistd.h>

namespace {

bool BindsPassword(sqlite3_stmt* statement) {
    for (int i = 1; i <= sqlite3_bind_parameter_count(statement); ++i) {
        const char* name = sqlite3_bind_parameter_name(statement, i);
        if (name && QByteArray(name).toLower().contains("password")) return true;
    }
    return false;
}

}  // namespace

TSqliteTrace::TSqliteTrace(sqlite3* db, const QString& fileName) {
    FFile = OpenTraceFile("ZUDARUVU_SQLITE_TRACE");
    if (FFile < 0) return;
    FDatabase = QFileInfo(fileName).completeBaseName().toUtf8();
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &TSqliteTrace::OnStatement, this);
}

TSqliteTrace::~TSqliteTrace() {
    if (FFile >= 0) ::close(FFile);
}

int TSqliteTrace::OnStatement(unsigned, void* self, void* statement, void* text) {
    const auto* trace = static_cast<const TSqliteTrace*>(self);
    const char* sql = static_cast<const char*>(text);
    // A trigger's statements run again by themselves wherever the statement that fires it runs.
    if (!sql || (sql[0] == '-' && sql[1] == '-')) return 0;
    auto* prepared = static_cast<sqlite3_stmt*>(statement);
    char* expanded = BindsPassword(prepared) ? nullptr : sqlite3_expanded_sql(prepared);
    AppendTraceRecord(trace->FFile, trace->FDatabase + '\t' + (expanded ? expanded : sql));
    sqlite3_free(expanded);
    return 0;
}
