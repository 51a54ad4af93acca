#pragma once
// The site configuration: the site file (Quorvane.ini) that the program finds by a
// fixed search, its settings, and the component that hands out the connection
// string, help folder and log folder of each program identifier.

#include "data/IniFile.h"
#include "data/SiteConfigSearch.h"
#include "data/SqlSession.h"

#include <QStringList>

#include <optional>

// The version that every Qv data component reports.
inline constexpr QStringView QvComponentsVersion = u"2.1";

// The settings that the site file gives.
struct TSiteSettings {
    QString HelpFilePath;          // [Paths] HelpPath
    QString LogFilePath;           // [Paths] LogPath
    bool PagingEnabled = false;    // [Paging] Enabled
    QString ServerKey;             // [Server] ServerKey
    QString LibPathUnexpanded;     // [Paths] LibPath as written
    QString BaseConnectionString;  // [DataProvider] ConnStr
};

// The reader of the site file. Constructing one runs the search and reads the
// settings at once. With OverrideIniFileName the file is chosen by code; with
// OverrideSettings the settings are set by code and the file is not read.
// A failing change leaves the reader as it was.
class TQuorvaneIni {
public:
    // Finds the site file and reads it; fails with EIniFileError when there is none or it is incomplete.
    explicit TQuorvaneIni(TSiteEnvironment environment = TSiteEnvironment::System());
    // Reads the given file, as one created with OverrideIniFileName set: no search.
    explicit TQuorvaneIni(const QString& iniFileName,
                          TSiteEnvironment environment = TSiteEnvironment::System());
    virtual ~TQuorvaneIni() = default;
    TQuorvaneIni(const TQuorvaneIni&) = delete;
    TQuorvaneIni& operator=(const TQuorvaneIni&) = delete;

    bool OverrideSettings() const { return FOverrideSettings; }
    void SetOverrideSettings(bool value);
    bool OverrideIniFileName() const { return FOverrideIniFileName; }
    void SetOverrideIniFileName(bool value);

    // The full name of the site file in use.
    const QString& QuorvaneIni() const { return FQuorvaneIni; }
    void SetQuorvaneIni(const QString& fileName);
    // Its folder, ending with "/".
    QString QuorvaneIniFolder() const;

    // The settings; setting one is allowed only while OverrideSettings is true.
    bool IsMobile() const { return FIsMobile; }
    void SetIsMobile(bool value);
    bool PagingEnabled() const { return FSettings.PagingEnabled; }
    void SetPagingEnabled(bool value);
    const QString& HelpFilePath() const { return FSettings.HelpFilePath; }
    void SetHelpFilePath(const QString& value);
    const QString& LogFilePath() const { return FSettings.LogFilePath; }
    void SetLogFilePath(const QString& value);
    const QString& ServerKey() const { return FSettings.ServerKey; }
    void SetServerKey(const QString& value);
    const QString& LibPathUnexpanded() const { return FSettings.LibPathUnexpanded; }
    void SetLibPathUnexpanded(const QString& value);
    const QString& BaseConnectionString() const { return FSettings.BaseConnectionString; }
    // The base string with the overlay applied; setting it sets the base string.
    QString ConnectionString() const;
    void SetConnectionString(const QString& value);

    // name=value pairs laid over every connection string handed out; may be set at any time.
    const QString& ConnectionStringOverlay() const { return FConnectionStringOverlay; }
    void SetConnectionStringOverlay(const QString& value) { FConnectionStringOverlay = value; }

    // The folder of the outside libraries: LibPathUnexpanded when absolute, else relative to the site file.
    QString LibPath() const;

    // How the site's connection strings are opened: an embedded data source relative to the
    // site file's folder, SQL Server through the ODBC driver of [DataProvider] OdbcDriver.
    TSessionOptions SessionOptions() const;

    // Any other key of the site file in use (read into memory once).
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;

private:
    void RequireOverrideSettings(const QString& propertyName) const;
    template <typename T>
    void SetSetting(T TSiteSettings::*setting, const T& value, const QString& propertyName);
    QString SearchIniFile() const;
    bool ProgramFolderIsMobile() const;
    // Makes fileName the file in use, reading its settings when readSettings is true.
    void UseFile(const QString& fileName, bool readSettings);
    const TIniFile& FileInUse() const;

    TSiteEnvironment FEnvironment;
    bool FOverrideSettings = false;
    bool FOverrideIniFileName = false;
    bool FIsMobile = false;
    QString FQuorvaneIni;
    QString FConnectionStringOverlay;
    TSiteSettings FSettings;
    mutable std::optional<TIniFile> FIni;
};

// The configuration component: the connection string, help and log folder of a
// program identifier, from the program's row of the configuration table ConnectLib.
class TQvCustomConfigInfo : public TQuorvaneIni {
public:
    using TQuorvaneIni::TQuorvaneIni;

    // One column of the program's ConnectLib row: defaultValue when the row says
    // UseInitial, empty when there is no row.
    virtual QString LookupProgramValue(const QString& programId, const QString& fieldName,
                                       const QString& defaultValue) const = 0;
    // Empty when the site has no connection string or programId is empty, and when the lookup gives none.
    virtual QString GetConnectString(const QString& programId) const;
    virtual QString GetHelpPath(const QString& programId) const;
    virtual QString GetLogPath(const QString& programId) const;
    // Every program identifier of ConnectLib.
    virtual QStringList GetProgramList() const = 0;
};

// Lays the name=value items of overlay over those of base: a name found in base
// (compared without regard to case) takes the overlay's item in its place, a new
// one is appended, an empty value removes the name.
QString ApplyConnectionStringOverlay(const QString& base, const QString& overlay);

// The site's library folder, ending with "/"; fails as the search and read do.
QString SiteLibraryPath(const TSiteEnvironment& environment = TSiteEnvironment::System());

// The folder of the site file (ending with "/") found by the search from startFolder,
// run on the upper-cased path with upper-case names.
QString FindSiteConfigFolder(const QString& startFolder,
                             const TSiteEnvironment& environment = TSiteEnvironment::System());
