#pragma once
// The declared types of a site's columns, for the translator's rewrites that depend on them
// (a CAST of a date to text, an index range for LIKE on a text column).

#include "data/embedded/SiteCatalog.h"

#include <QHash>
#include <QString>

class IColumnTypes {
public:
    virtual ~IColumnTypes() = default;
    // The type as the table declares it ("DATETIME", "VARCHAR(20)"), or empty when unknown;
    // database is an attach name of the site.
    virtual QString DeclaredType(const QString& database, const QString& table,
                                 const QString& column) const = 0;
};

// Reads the tables' declarations from the site's files when first asked, and keeps them.
class TSiteColumnTypes : public IColumnTypes {
public:
    explicit TSiteColumnTypes(const TSiteCatalog& catalog) : FCatalog(catalog) {}
    QString DeclaredType(const QString& database, const QString& table, const QString& column) const override;

private:
    using TColumns = QHash<QString, QString>;  // upper-cased column name to declared type
    TColumns ReadTable(const QString& database, const QString& table) const;

    const TSiteCatalog& FCatalog;
    mutable QHash<QString, TColumns> FTables;  // by "database.table", upper-cased
};
