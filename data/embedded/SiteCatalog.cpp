#include "data/embedded/SiteCatalog.h"

#include "data/QvErrors.h"

#include <QDir>

namespace {
const QString FileSuffix = QStringLiteral(".sqlite");
}

TSiteCatalog TSiteCatalog::Scan(const QString& folder) {
    const QDir dir(folder);
    if (!dir.exists())
        throw EDatabaseError(QStringLiteral("The database folder '%1' does not exist.").arg(folder));
    TSiteCatalog catalog;
    catalog.FFolder = dir.absolutePath();
    for (const QString& file : dir.entryList({u'*' + FileSuffix}, QDir::Files, QDir::Name))
        catalog.FAttachNames.append(file.chopped(FileSuffix.size()));
    return catalog;
}

QString TSiteCatalog::Database(const QString& name) const {
    for (const QString& attachName : FAttachNames) {
        if (!attachName.contains(u'.') && attachName.compare(name, Qt::CaseInsensitive) == 0) return attachName;
    }
    return {};
}

QString TSiteCatalog::Schema(const QString& database, const QString& schema) const {
    const QString wanted = AttachName(database, schema);
    for (const QString& attachName : FAttachNames) {
        if (attachName.compare(wanted, Qt::CaseInsensitive) == 0) return attachName.section(u'.', 1);
    }
    return {};
}

QString TSiteCatalog::AttachName(const QString& database, const QString& schema) {
    return schema.isEmpty() ? database : database + u'.' + schema;
}

QString TSiteCatalog::FileOf(const QString& attachName) const {
    return QDir(FFolder).filePath(attachName + FileSuffix);
}

QStringList TSiteCatalog::AttachNames() const {
    QStringList names;
    for (const QString& name : FAttachNames) {
        if (name.compare(u"tempdb", Qt::CaseInsensitive) != 0) names.append(name);
    }
    return names;
}
