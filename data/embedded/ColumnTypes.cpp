#include "data/embedded/ColumnTypes.h"

#include "data/QvErrors.h"
#include "data/embedded/SqliteConnection.h"

#include <QFileInfo>

QString TSiteColumnTypes::DeclaredType(const QString& database, const QString& table,
                                       const QString& column) const {
    const QString key = (database + u'.' + table).toUpper();
    auto columns = FTables.constFind(key);
    if (columns == FTables.constEnd())
        columns = FTables.insert(key, ReadTable(database, table));
    return columns->value(column.toUpper());
}

// A table the site does not have has no columns; so has one of a file that cannot be read.
TSiteColumnTypes::TColumns TSiteColumnTypes::ReadTable(const QString& database, const QString& table) const {
    TColumns columns;
    const QString file = FCatalog.FileOf(database);
    if (!QFileInfo(file).isFile())
        return columns;
    try {
        TSqliteConnection connection(file, false);
        TSqliteStatement statement(connection,
                                   QStringLiteral("SELECT name, type FROM pragma_table_info(?1)"));
        statement.Bind(QVariantList{table});
        while (statement.Step())
            columns.insert(statement.Value(0).toString().toUpper(), statement.Value(1).toString());
    } catch (const EDatabaseError&) {
        columns.clear();
    }
    return columns;
}
