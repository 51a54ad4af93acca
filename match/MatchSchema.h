#pragma once
// What the candidate finder reads and compares for each record type: one statement that
// reads every record (its number first) with the columns of its fields and blocking keys,
// statements for fields with several values per record, the fields with their kind of
// comparison, and the blocking keys. Only records that share a blocking key are compared.
// The statements are T-SQL and run alike on SQL Server and the embedded site.

#include "match/FieldComparison.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

struct TMatchField {
    QString Name;    // as the model and explanations print it
    QString Column;  // of the record statement, or the name of a values statement
    TComparison Comparison;
    // Agreement on a common value counts for less than on a rare one.
    bool FrequencyAdjusted = false;
};

// Rows (record number, value) of a field with several values per record.
struct TValuesStatement {
    QString Name;
    QString Sql;
};

struct TBlockingKey {
    QString Name;
    QStringList Columns;  // records share the key when every one of these is present and equal
};

struct TMatchSchema {
    QString RecordType;  // MNI, MBI, MVI or MHI
    QString Caption;     // Names, Businesses, Vehicles or Vessels
    QString Database;
    QString RecordStatement;
    std::vector<TValuesStatement> ValuesStatements = {};
    std::vector<TMatchField> Fields;
    std::vector<TBlockingKey> Keys;
    // Two name fields that a clerk may have entered the other way round (last and first name).
    std::optional<std::pair<QString, QString>> Swappable = std::nullopt;
};

// The schema of a record type by its caption or its code; nothing when there is none.
std::optional<TMatchSchema> MatchSchemaOf(const QString& recordType);
const std::vector<TMatchSchema>& MatchSchemas();
