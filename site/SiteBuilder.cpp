#include "site/SiteBuilder.h"

#include "data/OwnerOnlyFiles.h"
#include "data/QvErrors.h"
#include "site/BusinessSeed.h"
#include "site/PersonSeed.h"
#include "site/VehicleSeed.h"
#include "site/VesselSeed.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

const QString SiteIni = QStringLiteral(
    "; Site configuration of an embedded records-system site, made by zudaruvu-site.\n"
    "; Paths are relative to this folder, so the site can move as a whole.\n"
    "[DataProvider]\n"
    "ConnStr=Provider=SQLite;Data Source=../db;Initial Catalog=Cfg\n"
    "\n"
    "[Paths]\n"
    "HelpPath=../help\n"
    "LogPath=../log\n"
    "LibPath=../lib\n"
    "\n"
    "[Server]\n"
    "ServerKey=%1\n"
    "\n"
    "[Paging]\n"
    "Enabled=0\n"
    "\n"
    "[UserAccess]\n"
    "AllowAllAgencyAccess=1\n"
    "UseWindowsAuthentication=1\n"
    "PermissionCaching=1\n");

void MakeFolder(const QDir& parent, const QString& name) {
    if (!parent.mkpath(name))
        throw EQvError(QStringLiteral("Cannot create the folder %1.").arg(parent.filePath(name)));
}

void WriteText(const QString& fileName, const QString& text) {
    QFile file(fileName);
    OpenOwnerOnly(file, QIODevice::WriteOnly | QIODevice::Text);
    if (file.write(text.toUtf8()) < 0 || !file.flush())
        throw EQvError(QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()));
}

void Remove(const QString& path) {
    const QFileInfo info(path);
    const bool removed =
        info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
    if (!removed)
        throw EQvError(QStringLiteral("Cannot remove %1 of the old site.").arg(path));
}

}  // namespace

const QStringList& SiteFolderEntries() {
    static const QStringList entries = {"db", "Quorvane.Cfg", "lib", "log", "help", PlantManifestFileName};
    return entries;
}

void TSiteBuilder::Report(const QString& step) const {
    if (FProgress)
        FProgress(step);
}

void TSiteBuilder::CheckTarget(const QString& folder, bool force) const {
    const QDir dir(folder);
    if (!dir.exists())
        return;
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    if (entries.isEmpty())
        return;
    if (!force)
        throw EQvError(
            QStringLiteral("The folder %1 is not empty; use --force to replace the site in it.").arg(folder));
    for (const QString& entry : entries) {
        if (!SiteFolderEntries().contains(entry))
            throw EQvError(
                QStringLiteral("The folder %1 holds %2, which is not part of a site; it is left alone.")
                    .arg(folder, entry));
    }
}

TSiteReport TSiteBuilder::Build(const QString& folder, const TSiteBuildOptions& options) {
    const QString target = QDir(folder).absolutePath();
    CheckTarget(target, options.Force);
    const QFileInfo targetInfo(target);
    MakeFolder(QDir::root(), targetInfo.absolutePath());
    // Beside the target, so that the finished site moves into place by renaming.
    QTemporaryDir staging(targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName() +
                          QStringLiteral("-building-XXXXXX"));
    if (!staging.isValid())
        throw EQvError(QStringLiteral("Cannot create a working folder beside %1: %2")
                           .arg(target, staging.errorString()));

    TSiteReport report = Fill(staging.path(), options);

    // The site holds personal records and password hashes: only its owner may look inside.
    MakeOwnerOnlyFolder(target);
    const QDir targetDir(target);
    for (const QString& entry : SiteFolderEntries()) {
        if (QFileInfo::exists(targetDir.filePath(entry)))
            Remove(targetDir.filePath(entry));
    }
    for (const QString& entry : SiteFolderEntries()) {
        if (!QDir().rename(QDir(staging.path()).filePath(entry), targetDir.filePath(entry)))
            throw EQvError(QStringLiteral("Cannot move %1 into %2.").arg(entry, target));
    }
    report.Folder = target;
    report.IniFile = targetDir.filePath(QStringLiteral("Quorvane.Cfg/Quorvane.ini"));
    return report;
}

TSiteReport TSiteBuilder::Fill(const QString& staging, const TSiteBuildOptions& options) {
    const QDir dir(staging);
    for (const char* folder : {"db", "Quorvane.Cfg", "lib", "log", "help"})
        MakeOwnerOnlyFolder(dir.filePath(QLatin1String(folder)));

    TSiteReport report;
    TSiteDatabases databases(dir.filePath(QStringLiteral("db")));
    TPlantManifest manifest(dir.filePath(PlantManifestFileName));
    TSeedContext context(options.Seed, databases, manifest);

    Report(QStringLiteral("configuration, lookups and users"));
    TConfigurationSeed configuration(context);
    configuration.Write(options.Users);
    TReferenceSeed references(context);
    Report(QStringLiteral("%1 persons").arg(options.Seed.Persons));
    TPersonSeed(context, references).Run();
    Report(QStringLiteral("%1 businesses").arg(options.Seed.Businesses));
    TBusinessSeed(context, references).Run();
    Report(QStringLiteral("%1 vehicles").arg(options.Seed.Vehicles));
    TVehicleSeed(context, references).Run();
    Report(QStringLiteral("%1 vessels").arg(options.Seed.Vessels));
    TVesselSeed(context, references).Run();
    Report(QStringLiteral("offense reports and dispatch calls"));
    references.WriteReports();

    std::map<QString, int> lastSequences = references.LastSequences();
    const int year = options.Seed.Today.year();
    for (const TRecordSeries* series : {&context.Persons, &context.Businesses, &context.Vehicles,
                                        &context.Vessels, &context.Offenses, &context.Calls})
        lastSequences[series->Kind()] = series->LastSequenceIn(year);
    configuration.WriteNextNumbers(lastSequences);
    manifest.Close();

    Report(QStringLiteral("indexes"));
    report.Rows = databases.Finish();
    report.ServerKey = configuration.ServerKey();
    WriteText(dir.filePath(QStringLiteral("Quorvane.Cfg/Quorvane.ini")), SiteIni.arg(report.ServerKey));
    report.Planted = manifest.Counts();
    report.OutsideLibrariesMissing =
        InstallOutsideLibraries(options.OutsideLibraryFolders, dir.filePath(QStringLiteral("lib")));
    return report;
}
