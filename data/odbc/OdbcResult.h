#pragma once
// Results of the SQL Server backend over Qt's QODBC queries.

#include "data/SqlSession.h"

class QSqlQuery;

// The kind of a column from the ODBC SQL type that the driver reports for it.
TFieldType FieldTypeFromOdbcType(int sqlType);

// The rows of a query that has just run a single SELECT, fetched from the server as
// they are read.
std::unique_ptr<ISqlResult> StreamedResult(std::unique_ptr<QSqlQuery> query);

// Reads every result of a batch or procedure call that has just run, so that all its
// statements finish and output parameters arrive; keeps the rows of the last result
// that has columns.
std::unique_ptr<ISqlResult> CollectedResult(QSqlQuery& query);
