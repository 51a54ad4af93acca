#pragma once
// The databases of a new site while it is being filled: one SQLite file per database in
// the site's db folder, written through prepared statements inside one large transaction
// per file, with the indexes built after the load.

#include "data/embedded/SqliteConnection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <span>

struct sqlite3_stmt;

// One value of a row to insert. A null QString stands for NULL, an empty one for ''.
class TSeedValue {
public:
    TSeedValue() = default;
    TSeedValue(std::nullptr_t) {}
    TSeedValue(int value) : FKind(TKind::Integer), FInteger(value) {}
    TSeedValue(qint64 value) : FKind(TKind::Integer), FInteger(value) {}
    TSeedValue(bool value) : FKind(TKind::Integer), FInteger(value ? 1 : 0) {}
    TSeedValue(double value) : FKind(TKind::Real), FReal(value) {}
    TSeedValue(std::optional<double> value)
        : FKind(value ? TKind::Real : TKind::Null), FReal(value.value_or(0)) {}
    TSeedValue(const QString& value)
        : FKind(value.isNull() ? TKind::Null : TKind::Text), FBytes(value.toUtf8()) {}
    TSeedValue(const char* value) : TSeedValue(QString::fromUtf8(value)) {}
    static TSeedValue Blob(QByteArray bytes);

    void Bind(sqlite3_stmt* statement, int index) const;

private:
    enum class TKind { Null, Integer, Real, Text, Blob };
    TKind FKind = TKind::Null;
    qint64 FInteger = 0;
    double FReal = 0;
    QByteArray FBytes;
};

// Inserts rows into one table, the values in the order of the columns given.
class TBulkTable {
public:
    TBulkTable(TSqliteConnection& connection, const QString& table, const QStringList& columns);
    ~TBulkTable();
    TBulkTable(const TBulkTable&) = delete;
    TBulkTable& operator=(const TBulkTable&) = delete;

    void Insert(std::initializer_list<TSeedValue> values) {
        Insert(std::span(values.begin(), values.size()));
    }
    void Insert(std::span<const TSeedValue> values);
    qint64 Rows() const { return FRows; }
    const QString& Name() const { return FName; }

private:
    TSqliteConnection& FConnection;
    QString FName;
    int FColumnCount;
    sqlite3_stmt* FStatement = nullptr;
    qint64 FRows = 0;
};

class TSiteDatabases {
public:
    // Creates every database of the site in dbFolder (which must exist) with its tables.
    explicit TSiteDatabases(const QString& dbFolder);
    ~TSiteDatabases();
    TSiteDatabases(const TSiteDatabases&) = delete;
    TSiteDatabases& operator=(const TSiteDatabases&) = delete;

    // The inserter of a table; the columns must be the same at every call for the table.
    TBulkTable& Table(const QString& database, const QString& table, const QStringList& columns);

    // Rows written per database and table.
    using TRowCounts = std::map<QString, std::map<QString, qint64>>;

    // Builds the indexes, commits, gathers the statistics the query planner uses, switches
    // every file to write-ahead logging and closes it.
    TRowCounts Finish();

private:
    struct TDatabase;
    TDatabase& Database(const QString& name);

    QString FFolder;
    std::vector<std::unique_ptr<TDatabase>> FDatabases;
};
