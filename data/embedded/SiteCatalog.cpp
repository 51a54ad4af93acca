#include "data/embedded/SiteCatalog.h"

#include "data/QvErrors.h"

#include <QDir>

#include <algorithm>
#include <filesystem>

namespace {
const QString FileSuffix = QStringLiteral(".sqlite");
}

// Every session opens with a scan, so it reads the folder's entries only, without looking
// up each file.
TSiteCatalog TSiteCatalog::Scan(const QString& folder) {
    TSiteCatalog catalog;
    catalog.FFolder = QDir(folder).absolutePath();
    std::error_code error;
    for (std::filesystem::directory_iterator entry(catalog.FFolder.toStdString(), error), end;
         !error && entry != end; entry.increment(error)) {
        const QString file = QString::fromStdString(entry->path().filename().string());
        std::error_code ignored;  // a file that vanished meanwhile is no database
        if (file.endsWith(FileSuffix, Qt::CaseInsensitive) && !file.startsWith(u'.') &&
            entry->is_regular_file(ignored))
            catalog.FAttachNames.append(file.chopped(FileSuffix.size()));
    }
    if (error)
        throw EDatabaseError(QStringLiteral("The database folder '%1' does not exist.").arg(folder));
    std::sort(catalog.FAttachNames.begin(), catalog.FAttachNames.end());
    return catalog;
}

QString TSiteCatalog::Database(const QString& name) const {
    for (const QString& attachName : FAttachNames) {
        if (!attachName.contains(u'.') && attachName.compare(name, Qt::CaseInsensitive) == 0)
            return attachName;
    }
    return {};
}

QString TSiteCatalog::Schema(const QString& database, const QString& schema) const {
    const QString wanted = AttachName(database, schema);
    for (const QString& attachName : FAttachNames) {
        if (attachName.compare(wanted, Qt::CaseInsensitive) == 0)
            return attachName.section(u'.', 1);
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
        if (name.compare(u"tempdb", Qt::CaseInsensitive) != 0)
            names.append(name);
    }
    return names;
}
