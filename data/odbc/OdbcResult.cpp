#include "data/odbc/OdbcResult.h"

#include "data/SqlDateTime.h"

#include <QDateTime>

namespace {

// Chunks in which long texts and bytes are read.
constexpr qsizetype ChunkBytes = 8192;

struct TColumns {
    std::vector<TColumnInfo> Infos;
    std::vector<SQLSMALLINT> SqlTypes;
};

TColumns DescribeColumns(const TOdbcHandle& statement) {
    TColumns columns;
    SQLSMALLINT count = 0;
    CheckOdbc(SQLNumResultCols(statement.Get(), &count), statement);
    for (SQLUSMALLINT i = 1; i <= count; ++i) {
        SQLWCHAR name[256];
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT sqlType = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT nullable = 0;
        CheckOdbc(SQLDescribeColW(statement.Get(), i, name, SQLSMALLINT(std::size(name)), &nameLength,
                                  &sqlType, &size, &digits, &nullable),
                  statement);
        const TFieldType type = FieldTypeFromOdbcType(sqlType);
        const bool sized =
            type == TFieldType::String || type == TFieldType::WideString || type == TFieldType::Blob;
        // (max) types report no size, or a huge one: like TEXT, they have none.
        const int columnSize = sized && size <= 8000 ? static_cast<int>(size) : 0;
        columns.Infos.push_back(
            {FromWideText(name, std::min<qsizetype>(nameLength, qsizetype(std::size(name)) - 1)), type,
             columnSize});
        columns.SqlTypes.push_back(sqlType);
    }
    return columns;
}

// A fixed-size value; false for NULL.
template <typename T>
bool ReadFixed(const TOdbcHandle& statement, SQLUSMALLINT column, SQLSMALLINT cType, T& value) {
    SQLLEN indicator = 0;
    CheckOdbc(SQLGetData(statement.Get(), column, cType, &value, sizeof(T), &indicator), statement);
    return indicator != SQL_NULL_DATA;
}

// Text (UTF-16) or bytes, read in chunks; nothing for NULL.
std::optional<QByteArray> ReadLong(const TOdbcHandle& statement, SQLUSMALLINT column, SQLSMALLINT cType) {
    const qsizetype terminator = cType == SQL_C_WCHAR ? sizeof(SQLWCHAR) : 0;
    QByteArray data;
    char chunk[ChunkBytes];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN result = SQLGetData(statement.Get(), column, cType, chunk, sizeof chunk, &indicator);
        if (result == SQL_NO_DATA)
            break;
        CheckOdbc(result, statement);
        if (indicator == SQL_NULL_DATA)
            return std::nullopt;
        const bool whole = result == SQL_SUCCESS && indicator != SQL_NO_TOTAL;
        data.append(
            chunk, whole ? std::min<qsizetype>(indicator, ChunkBytes - terminator) : ChunkBytes - terminator);
        if (whole)
            break;
    }
    return data;
}

QVariant ReadValue(const TOdbcHandle& statement, SQLUSMALLINT column, TFieldType type, SQLSMALLINT sqlType) {
    switch (type) {
        case TFieldType::Integer: {
            SQLINTEGER value = 0;
            return ReadFixed(statement, column, SQL_C_SLONG, value) ? QVariant(int(value)) : NullOf(type);
        }
        case TFieldType::LargeInt: {
            SQLBIGINT value = 0;
            return ReadFixed(statement, column, SQL_C_SBIGINT, value) ? QVariant(qlonglong(value))
                                                                      : NullOf(type);
        }
        case TFieldType::Float: {
            SQLDOUBLE value = 0;
            return ReadFixed(statement, column, SQL_C_DOUBLE, value) ? QVariant(value) : NullOf(type);
        }
        case TFieldType::Boolean: {
            SQLCHAR value = 0;
            return ReadFixed(statement, column, SQL_C_BIT, value) ? QVariant(value != 0) : NullOf(type);
        }
        case TFieldType::DateTime: {
            if (sqlType == SQL_TYPE_TIME || sqlType == SQL_TIME) {
                // SQL Server's base date, as a time cast to datetime gets it
                SQL_TIME_STRUCT time{};
                return ReadFixed(statement, column, SQL_C_TYPE_TIME, time)
                           ? QVariant(
                                 WallClock(QDate(1900, 1, 1), QTime(time.hour, time.minute, time.second)))
                           : NullOf(type);
            }
            SQL_TIMESTAMP_STRUCT stamp{};
            if (!ReadFixed(statement, column, SQL_C_TYPE_TIMESTAMP, stamp))
                return NullOf(type);
            return WallClock(
                QDate(stamp.year, stamp.month, stamp.day),
                QTime(stamp.hour, stamp.minute, stamp.second, static_cast<int>(stamp.fraction / 1000000)));
        }
        case TFieldType::Blob: {
            const std::optional<QByteArray> bytes = ReadLong(statement, column, SQL_C_BINARY);
            return bytes ? QVariant(*bytes) : NullOf(type);
        }
        default: {
            const std::optional<QByteArray> text = ReadLong(statement, column, SQL_C_WCHAR);
            if (!text)
                return NullOf(type);
            return QString::fromUtf16(reinterpret_cast<const char16_t*>(text->constData()), text->size() / 2);
        }
    }
}

// false after the last row.
bool FetchRow(const TOdbcHandle& statement, const std::vector<TColumnInfo>& columns,
              const std::vector<SQLSMALLINT>& sqlTypes, std::vector<QVariant>& row) {
    const SQLRETURN result = SQLFetch(statement.Get());
    if (result == SQL_NO_DATA)
        return false;
    CheckOdbc(result, statement);
    row.clear();
    for (size_t i = 0; i < columns.size(); ++i)
        row.push_back(
            ReadValue(statement, static_cast<SQLUSMALLINT>(i + 1), columns[i].DataType, sqlTypes[i]));
    return true;
}

class TCollectedResult final : public TBufferedResult {
public:
    TCollectedResult(const TOdbcHandle& statement, SQLRETURN executed) {
        if (executed == SQL_NO_DATA) {
            FRowsAffected = 0;  // a searched UPDATE or DELETE that found no row
        } else {
            CheckOdbc(executed, statement);
            ReadResult(statement);
        }
        for (SQLRETURN more = SQLMoreResults(statement.Get()); more != SQL_NO_DATA;
             more = SQLMoreResults(statement.Get())) {
            CheckOdbc(more, statement);
            ReadResult(statement);
        }
    }

private:
    void ReadResult(const TOdbcHandle& statement) {
        TColumns columns = DescribeColumns(statement);
        if (columns.Infos.empty()) {
            SQLLEN count = -1;
            if (SQL_SUCCEEDED(SQLRowCount(statement.Get(), &count)) && count >= 0)
                FRowsAffected = count;
            return;
        }
        FColumns = columns.Infos;
        FRows.clear();
        std::vector<QVariant> row;
        while (FetchRow(statement, columns.Infos, columns.SqlTypes, row))
            FRows.push_back(row);
    }
};

}  // namespace

TFieldType FieldTypeFromOdbcType(int sqlType) {
    switch (sqlType) {
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_LONGVARCHAR:
        case SQL_GUID:
            return TFieldType::String;
        case SQL_WCHAR:
        case SQL_WVARCHAR:
        case SQL_WLONGVARCHAR:
            return TFieldType::WideString;
        case SQL_BIT:
            return TFieldType::Boolean;
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
            return TFieldType::Integer;
        case SQL_BIGINT:
            return TFieldType::LargeInt;
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_DECIMAL:
        case SQL_NUMERIC:
            return TFieldType::Float;
        case SQL_DATE:
        case SQL_TIME:
        case SQL_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
        case SQL_TYPE_TIMESTAMP:
            return TFieldType::DateTime;
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY:
            return TFieldType::Blob;
        default:
            return TFieldType::Unknown;
    }
}

std::unique_ptr<ISqlResult> CollectedResult(const TOdbcHandle& statement, SQLRETURN executed) {
    return std::make_unique<TCollectedResult>(statement, executed);
}

TOdbcStreamedResult::TOdbcStreamedResult(const TOdbcHandle& statement, TOdbcStreamedResult** active)
    : FStatement(&statement), FActive(active) {
    TColumns columns = DescribeColumns(statement);
    FColumns = std::move(columns.Infos);
    FSqlTypes = std::move(columns.SqlTypes);
    *FActive = this;
}

TOdbcStreamedResult::~TOdbcStreamedResult() {
    Finish();
}

bool TOdbcStreamedResult::Fetch(std::vector<QVariant>& row) {
    if (!FStatement) {
        if (FRest.empty())
            return false;
        row = std::move(FRest.front());
        FRest.pop_front();
        return true;
    }
    if (FetchRow(*FStatement, FColumns, FSqlTypes, row))
        return true;
    Finish();
    return false;
}

bool TOdbcStreamedResult::Next() {
    return Fetch(FRow);
}

void TOdbcStreamedResult::Detach() {
    std::vector<QVariant> row;
    while (FStatement && Fetch(row))
        FRest.push_back(row);
}

void TOdbcStreamedResult::Finish() {
    if (FStatement)
        SQLFreeStmt(FStatement->Get(), SQL_CLOSE);
    FStatement = nullptr;
    // Done with the connection: from here on the result needs neither it nor its session.
    if (FActive && *FActive == this)
        *FActive = nullptr;
    FActive = nullptr;
}
