#include "data/odbc/OdbcResult.h"

#include "data/odbc/OdbcErrors.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sql.h>
#include <sqlext.h>

namespace {

std::vector<TColumnInfo> ColumnsOf(const QSqlRecord& record) {
    std::vector<TColumnInfo> columns;
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        const TFieldType type = FieldTypeFromOdbcType(field.typeID());
        const bool sized =
            type == TFieldType::String || type == TFieldType::WideString || type == TFieldType::Blob;
        columns.push_back({field.name(), type, sized ? std::max(field.length(), 0) : 0});
    }
    return columns;
}

// Qt hands bit columns over as numbers and date or time columns as QDate or QTime.
QVariant ColumnValue(const QVariant& value, TFieldType type) {
    if (type == TFieldType::Boolean)
        return value.isNull() ? QVariant(QMetaType::fromType<bool>()) : QVariant(value.toBool());
    if (type != TFieldType::DateTime)
        return value;
    if (value.isNull())
        return QVariant(QMetaType::fromType<QDateTime>());
    if (value.typeId() == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0));
    // SQL Server's base date, as a time cast to datetime gets it
    if (value.typeId() == QMetaType::QTime)
        return QDateTime(QDate(1900, 1, 1), value.toTime());
    return value;
}

class TStreamedResult final : public ISqlResult {
public:
    explicit TStreamedResult(std::unique_ptr<QSqlQuery> query)
        : FQuery(std::move(query)),
          FColumns(ColumnsOf(FQuery->record())),
          FRowsAffected(FQuery->isSelect() ? -1 : FQuery->numRowsAffected()) {}

    const std::vector<TColumnInfo>& Columns() const override { return FColumns; }

    bool Next() override {
        if (FQuery->next())
            return true;
        if (FQuery->lastError().isValid())
            throw StatementError(*FQuery);
        return false;
    }

    QVariant Value(int column) const override {
        return ColumnValue(FQuery->value(column), FColumns.at(column).DataType);
    }

    qint64 RowsAffected() const override { return FRowsAffected; }

private:
    std::unique_ptr<QSqlQuery> FQuery;
    std::vector<TColumnInfo> FColumns;
    qint64 FRowsAffected;
};

class TCollectedResult final : public ISqlResult {
public:
    // Reads the current result set of query, replacing the one read before.
    void ReadRows(QSqlQuery& query) {
        FColumns = ColumnsOf(query.record());
        FRows.clear();
        while (query.next()) {
            std::vector<QVariant> row;
            row.reserve(FColumns.size());
            for (size_t column = 0; column < FColumns.size(); ++column)
                row.push_back(ColumnValue(query.value(int(column)), FColumns[column].DataType));
            FRows.push_back(std::move(row));
        }
    }

    void SetRowsAffected(qint64 rowsAffected) { FRowsAffected = rowsAffected; }

    const std::vector<TColumnInfo>& Columns() const override { return FColumns; }

    bool Next() override {
        if (FRow + 1 >= FRows.size())
            return false;
        ++FRow;
        return true;
    }

    QVariant Value(int column) const override { return FRows.at(FRow).at(column); }
    qint64 RowsAffected() const override { return FRowsAffected; }

private:
    std::vector<TColumnInfo> FColumns;
    std::vector<std::vector<QVariant>> FRows;
    size_t FRow = size_t(-1);
    qint64 FRowsAffected = -1;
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

std::unique_ptr<ISqlResult> StreamedResult(std::unique_ptr<QSqlQuery> query) {
    return std::make_unique<TStreamedResult>(std::move(query));
}

std::unique_ptr<ISqlResult> CollectedResult(QSqlQuery& query) {
    auto result = std::make_unique<TCollectedResult>();
    do {
        if (query.isSelect())
            result->ReadRows(query);
        else if (query.numRowsAffected() >= 0)
            result->SetRowsAffected(query.numRowsAffected());
        if (query.lastError().isValid())
            throw StatementError(query);
    } while (query.nextResult());
    if (query.lastError().isValid())
        throw StatementError(query);
    return result;
}
