#pragma once
// The databases of an embedded site: one SQLite file per database in the site's db
// folder ("MNI.sqlite"), and one per non-dbo schema ("VAZ.MasterIndexes.sqlite").

#include <QString>
#include <QStringList>

class TSiteCatalog {
public:
    // Lists the files of the folder; fails with EDatabaseError when it does not exist.
    static TSiteCatalog Scan(const QString& folder);

    const QString& Folder() const { return FFolder; }
    // The database's name as its file spells it, or empty when the site has no such database.
    QString Database(const QString& name) const;
    // The schema's name as its file spells it, or empty when the database has no such schema.
    QString Schema(const QString& database, const QString& schema) const;
    // The name under which a database or a database's schema is attached: "MNI", "VAZ.MasterIndexes".
    static QString AttachName(const QString& database, const QString& schema = {});
    QString FileOf(const QString& attachName) const;
    // Every attach name of the site except tempdb.
    QStringList AttachNames() const;

    bool operator==(const TSiteCatalog&) const = default;

private:
    QString FFolder;
    QStringList FAttachNames;  // as the files spell them, tempdb included
};
