#pragma once
// The results of the SQL Server backend, read from an executed ODBC statement.

#include "data/SqlSession.h"
#include "data/odbc/OdbcHandles.h"

#include <deque>

// The kind of a column from the ODBC SQL type that the driver reports for it.
TFieldType FieldTypeFromOdbcType(int sqlType);

// Reads every result of a statement that has just run (executed is what the execution
// answered), so that all statements of a batch finish and output parameters arrive; keeps
// the rows of the last result set that has columns.
std::unique_ptr<ISqlResult> CollectedResult(const TOdbcHandle& statement, SQLRETURN executed);

// The rows of a single SELECT, fetched from the server as they are read. The connection
// serves one statement at a time: before another runs, Detach reads the rest into memory.
class TOdbcStreamedResult final : public ISqlResult {
public:
    // active is the session's slot for the result being streamed; it points here until the
    // rows are all read or detached.
    TOdbcStreamedResult(const TOdbcHandle& statement, TOdbcStreamedResult** active);
    // An unread rest is cancelled on the server.
    ~TOdbcStreamedResult() override;

    const std::vector<TColumnInfo>& Columns() const override { return FColumns; }
    bool Next() override;
    QVariant Value(int column) const override { return FRow.at(column); }
    qint64 RowsAffected() const override { return -1; }

    void Detach();

private:
    bool Fetch(std::vector<QVariant>& row);
    void Finish();

    const TOdbcHandle* FStatement;
    TOdbcStreamedResult** FActive;
    std::vector<TColumnInfo> FColumns;
    std::vector<SQLSMALLINT> FSqlTypes;
    std::vector<QVariant> FRow;
    std::deque<std::vector<QVariant>> FRest;
};
