#include "site/OutsideLibraries.h"

#include "data/OwnerOnlyFiles.h"
#include "data/QvErrors.h"
#include "data/SiteConfigSearch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

QStringList OutsideLibraryFiles() {
    return QStringLiteral(ZUDARUVU_OUTSIDE_LIBRARIES).split(u',');
}

QStringList DefaultOutsideLibraryFolders() {
    const QDir program(RunningProgramFolder());
    return {program.path(), QDir::cleanPath(program.filePath(QStringLiteral("../lib/zudaruvu"))),
            QStringLiteral(ZUDARUVU_OUTSIDE_BUILD_DIR)};
}

QStringList InstallOutsideLibraries(const QStringList& folders, const QString& libFolder) {
    QStringList missing;
    for (const QString& file : OutsideLibraryFiles()) {
        const auto folder = std::find_if(folders.begin(), folders.end(), [&file](const QString& candidate) {
            return QFileInfo(QDir(candidate).filePath(file)).isFile();
        });
        if (folder == folders.end()) {
            missing.append(file);
            continue;
        }
        const QString source = QDir(*folder).filePath(file);
        const QString target = QDir(libFolder).filePath(file);
        if (!QFile::copy(source, target))
            throw EQvError(QStringLiteral("Cannot copy %1 into %2.").arg(source, libFolder));
        RestrictToOwner(target);
    }
    return missing;
}
