#pragma once
// A small embedded site made once per test process, and what the tests ask of it.

#include "data/SiteConfigSearch.h"
#include "data/SqlSession.h"
#include "site/PlantManifest.h"
#include "site/SiteBuilder.h"

#include <QTemporaryDir>

#include <memory>

// The environment variable that names a shared site already built for this test run.
extern const char* const SharedSiteVariable;

// Copies a site's folders and files (not what its programs left beside them).
void CopySiteFolder(const QString& source, const QString& target);

// Where the program finds the site in siteFolder: a program folder below Quorvane.App
// beside the site's Quorvane.Cfg.
TSiteEnvironment SiteEnvironment(const QString& siteFolder);

class TTestSite {
public:
    // The shared site; tests that change data work on a Copy().
    static const TTestSite& Shared();
    // A fresh site in a folder of its own, built with options.
    explicit TTestSite(const TSiteBuildOptions& options);
    // A copy of this site that a test may change.
    std::unique_ptr<TTestSite> Copy() const;

    // The options of the shared site: small, a fixed seed and day.
    static TSiteBuildOptions SmallSiteOptions();
    static const QString AdminPassword;
    static const QString UserPassword;

    QString Folder() const { return FFolder.path(); }
    QString IniFile() const;
    TSiteEnvironment Environment() const { return SiteEnvironment(Folder()); }
    // A mobile station of this site: a program folder holding Pellomar.ini, a copy of the site
    // file that names the station's agency.
    TSiteEnvironment MobileEnvironment(const QString& stationAgency) const;
    // Sets a key of the site file, adding it (and its section) when missing.
    void SetSiteSetting(const QString& section, const QString& key, const QString& value) const;
    // Runs T-SQL on a database of the site.
    void Run(const QString& database, const QString& sql) const;
    // A session on a database of the site through the embedded backend, as the program opens one.
    std::unique_ptr<TSqlSession> Open(const QString& database) const;
    std::vector<TPlantedGroup> Planted() const;
    // The rows of a statement, each as its values' texts ("NULL" for null).
    std::vector<QStringList> Rows(const QString& database, const QString& sql) const;
    // A SHA-256 over every row of every table, tables and rows in a fixed order; values that
    // cannot repeat (salted password hashes, when the accounts were made) are left out.
    QByteArray Digest() const;

private:
    TTestSite() = default;
    QTemporaryDir FFolder;
};
