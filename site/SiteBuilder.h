#pragma once
// Creates a complete embedded records-system site in a folder: the databases (db/), the
// site configuration file (Quorvane.Cfg/Quorvane.ini), the folders of the outside
// libraries, logs and help, and the list of planted duplicates.
//
// The site is built in a folder beside the target and moved into place only when it is
// complete, so a failure leaves the target as it was.

#include "site/ConfigurationSeed.h"
#include "site/OutsideLibraries.h"
#include "site/SiteDatabases.h"

#include <functional>

struct TSiteBuildOptions {
    TSeedOptions Seed;
    TSiteUsers Users;
    // Replace the site in a folder that holds one (a folder holding anything else is never touched).
    bool Force = false;
    // Where the stand-ins of the outside libraries are taken from.
    QStringList OutsideLibraryFolders = DefaultOutsideLibraryFolders();
};

struct TSiteReport {
    QString Folder;
    QString IniFile;
    QString ServerKey;
    TSiteDatabases::TRowCounts Rows;
    // Planted groups per record type and manifest kind.
    std::map<QString, std::map<QString, int>> Planted;
    // Outside libraries that were found nowhere and so are missing from lib/.
    QStringList OutsideLibrariesMissing;
};

// The entries of a site folder, in the order they are made.
const QStringList& SiteFolderEntries();

class TSiteBuilder {
public:
    explicit TSiteBuilder(std::function<void(const QString&)> progress = {})
        : FProgress(std::move(progress)) {}

    // Fails with EQvError, leaving folder as it was.
    TSiteReport Build(const QString& folder, const TSiteBuildOptions& options);

private:
    void CheckTarget(const QString& folder, bool force) const;
    TSiteReport Fill(const QString& staging, const TSiteBuildOptions& options);
    void Report(const QString& step) const;

    std::function<void(const QString&)> FProgress;
};
