#include "data/QuorvaneCfg.h"

#include "data/QvErrors.h"
#include "data/SqlTokenizer.h"

#include <QFileInfo>

#include <algorithm>

namespace {

const TSiteFileNames SiteFileNames{QStringLiteral("Pellomar.ini"), QStringLiteral("QUORVANE.APP"),
                                   QStringLiteral("Quorvane.Cfg/Quorvane.ini"),
                                   QStringLiteral("Pellomar.ini not found"),
                                   QStringLiteral("Quorvane.ini not found.")};

const TSiteFileNames UpperCaseSiteFileNames{QStringLiteral("PELLOMAR.INI"), QStringLiteral("QUORVANE.APP"),
                                            QStringLiteral("QUORVANE.CFG/QUORVANE.INI"),
                                            QStringLiteral("PELLOMAR.INI not found"),
                                            QStringLiteral("QUORVANE.INI not found.")};

QString ExistingFile(const QString& fileName) {
    const QFileInfo file(fileName);
    if (!file.isFile())
        throw EIniFileError(QStringLiteral("File not found: ") + QuotedStr(fileName));
    return file.absoluteFilePath();
}

TSiteSettings ReadSiteSettings(const TIniFile& ini) {
    TSiteSettings settings;
    settings.HelpFilePath = ini.ReadString(QStringLiteral("Paths"), QStringLiteral("HelpPath"), {});
    settings.LogFilePath = ini.ReadString(QStringLiteral("Paths"), QStringLiteral("LogPath"), {});
    settings.PagingEnabled = ini.ReadBool(QStringLiteral("Paging"), QStringLiteral("Enabled"), false);
    settings.ServerKey = ini.ReadString(QStringLiteral("Server"), QStringLiteral("ServerKey"), {});
    settings.LibPathUnexpanded = ini.ReadString(QStringLiteral("Paths"), QStringLiteral("LibPath"), {});
    settings.BaseConnectionString =
        ini.ReadString(QStringLiteral("DataProvider"), QStringLiteral("ConnStr"), {});
    if (settings.BaseConnectionString.isEmpty())
        throw EIniFileError(QStringLiteral("Database connection information not found in ") + ini.FileName() +
                            QStringLiteral(" (DataProvider.ConnStr)"));
    return settings;
}

// Items separated by ";", no quoting; a trailing ";" adds no item, an empty text is one empty item.
QStringList ConnectionStringItems(const QString& text) {
    QStringList items = text.split(u';');
    if (items.size() > 1 && items.back().isEmpty())
        items.removeLast();
    return items;
}

QString ItemName(const QString& item) {
    const qsizetype eq = item.indexOf(u'=');
    return eq < 0 ? QString() : item.left(eq);
}

}  // namespace

TQuorvaneIni::TQuorvaneIni(TSiteEnvironment environment) : FEnvironment(std::move(environment)) {
    FIsMobile = ProgramFolderIsMobile();
    UseFile(SearchIniFile(), true);
}

TQuorvaneIni::TQuorvaneIni(const QString& iniFileName, TSiteEnvironment environment)
    : FEnvironment(std::move(environment)), FOverrideIniFileName(true) {
    FIsMobile = ProgramFolderIsMobile();
    UseFile(ExistingFile(iniFileName), true);
}

void TQuorvaneIni::SetOverrideSettings(bool value) {
    if (!value)
        UseFile(FQuorvaneIni, true);
    FOverrideSettings = value;
}

void TQuorvaneIni::SetOverrideIniFileName(bool value) {
    if (!value)
        UseFile(SearchIniFile(), !FOverrideSettings);
    FOverrideIniFileName = value;
    // The mobile flag follows the program's folder, whichever file is in use.
    if (!FOverrideSettings)
        FIsMobile = ProgramFolderIsMobile();
}

void TQuorvaneIni::SetQuorvaneIni(const QString& fileName) {
    if (!FOverrideIniFileName)
        throw EQvError(QStringLiteral("Cannot set QuorvaneIni when OverrideIniFileName is False"));
    UseFile(ExistingFile(fileName), !FOverrideSettings);
}

QString TQuorvaneIni::QuorvaneIniFolder() const {
    return WithTrailingSlash(QFileInfo(FQuorvaneIni).absolutePath());
}

void TQuorvaneIni::RequireOverrideSettings(const QString& propertyName) const {
    if (!FOverrideSettings)
        throw EQvError(QStringLiteral("Cannot set %1 when OverrideSettings is False").arg(propertyName));
}

template <typename T>
void TQuorvaneIni::SetSetting(T TSiteSettings::*setting, const T& value, const QString& propertyName) {
    RequireOverrideSettings(propertyName);
    FSettings.*setting = value;
}

void TQuorvaneIni::SetIsMobile(bool value) {
    RequireOverrideSettings(QStringLiteral("IsMobile"));
    FIsMobile = value;
}

void TQuorvaneIni::SetPagingEnabled(bool value) {
    SetSetting(&TSiteSettings::PagingEnabled, value, QStringLiteral("PagingEnabled"));
}

void TQuorvaneIni::SetHelpFilePath(const QString& value) {
    SetSetting(&TSiteSettings::HelpFilePath, value, QStringLiteral("HelpFilePath"));
}

void TQuorvaneIni::SetLogFilePath(const QString& value) {
    SetSetting(&TSiteSettings::LogFilePath, value, QStringLiteral("LogFilePath"));
}

void TQuorvaneIni::SetServerKey(const QString& value) {
    SetSetting(&TSiteSettings::ServerKey, value, QStringLiteral("ServerKey"));
}

void TQuorvaneIni::SetLibPathUnexpanded(const QString& value) {
    SetSetting(&TSiteSettings::LibPathUnexpanded, value, QStringLiteral("LibPathUnexpanded"));
}

void TQuorvaneIni::SetConnectionString(const QString& value) {
    SetSetting(&TSiteSettings::BaseConnectionString, value, QStringLiteral("ConnectionString"));
}

QString TQuorvaneIni::ConnectionString() const {
    return ApplyConnectionStringOverlay(FSettings.BaseConnectionString, FConnectionStringOverlay);
}

QString TQuorvaneIni::LibPath() const {
    // Windows kept "\\server\share\..." and "X:\..." as written and put "\..." on the site
    // file's drive. Here an absolute path stays as written (a network share is already
    // mounted under its own path, so there is nothing to expand); any other is relative
    // to the site file's folder.
    const QString& lib = FSettings.LibPathUnexpanded;
    return lib.startsWith(u'/') ? lib : QuorvaneIniFolder() + lib;
}

TSessionOptions TQuorvaneIni::SessionOptions() const {
    TSessionOptions options;
    options.BaseFolder = QuorvaneIniFolder();
    options.OdbcDriver =
        ReadString(QStringLiteral("DataProvider"), QStringLiteral("OdbcDriver"), {}).trimmed();
    return options;
}

QString TQuorvaneIni::ReadString(const QString& section, const QString& key,
                                 const QString& defaultValue) const {
    return FileInUse().ReadString(section, key, defaultValue);
}

int TQuorvaneIni::ReadInteger(const QString& section, const QString& key, int defaultValue) const {
    return FileInUse().ReadInteger(section, key, defaultValue);
}

bool TQuorvaneIni::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
    return FileInUse().ReadBool(section, key, defaultValue);
}

QString TQuorvaneIni::SearchIniFile() const {
    return SearchSiteFile(FEnvironment.ProgramFolder, SiteFileNames, FEnvironment);
}

bool TQuorvaneIni::ProgramFolderIsMobile() const {
    return !FindFileIgnoringCase(FEnvironment.ProgramFolder + SiteFileNames.MobileFile).isEmpty();
}

void TQuorvaneIni::UseFile(const QString& fileName, bool readSettings) {
    std::optional<TIniFile> ini;
    TSiteSettings settings = FSettings;
    if (readSettings) {
        ini = TIniFile::Load(fileName);
        settings = ReadSiteSettings(*ini);
    }
    FQuorvaneIni = fileName;
    FSettings = std::move(settings);
    FIni = std::move(ini);
}

const TIniFile& TQuorvaneIni::FileInUse() const {
    if (!FIni)
        FIni = TIniFile::Load(FQuorvaneIni);
    return *FIni;
}

QString TQvCustomConfigInfo::GetConnectString(const QString& programId) const {
    if (ConnectionString().isEmpty() || programId.isEmpty())
        return {};
    const QString value = LookupProgramValue(programId, QStringLiteral("ConnString"), ConnectionString());
    return value.isEmpty() ? QString() : ApplyConnectionStringOverlay(value, ConnectionStringOverlay());
}

QString TQvCustomConfigInfo::GetHelpPath(const QString& programId) const {
    if (ConnectionString().isEmpty() || programId.isEmpty())
        return {};
    return LookupProgramValue(programId, QStringLiteral("HelpFile"), HelpFilePath());
}

QString TQvCustomConfigInfo::GetLogPath(const QString& programId) const {
    if (ConnectionString().isEmpty() || programId.isEmpty())
        return {};
    return LookupProgramValue(programId, QStringLiteral("LogFile"), LogFilePath());
}

QString ApplyConnectionStringOverlay(const QString& base, const QString& overlay) {
    QStringList items = ConnectionStringItems(base);
    for (const QString& overlayItem : ConnectionStringItems(overlay)) {
        const QString name = ItemName(overlayItem);
        if (name.isEmpty())
            continue;  // an item without a name has nothing to lay over
        const auto existing = std::find_if(items.begin(), items.end(), [&name](const QString& item) {
            return ItemName(item).compare(name, Qt::CaseInsensitive) == 0;
        });
        const bool hasValue = overlayItem.size() > name.size() + 1;
        if (hasValue && existing != items.end())
            *existing = overlayItem;
        else if (hasValue)
            items.append(overlayItem);
        else if (existing != items.end())
            items.erase(existing);
    }
    return items.join(u';');
}

QString SiteLibraryPath(const TSiteEnvironment& environment) {
    return WithTrailingSlash(TQuorvaneIni(environment).LibPath());
}

QString FindSiteConfigFolder(const QString& startFolder, const TSiteEnvironment& environment) {
    const QString file = SearchSiteFile(startFolder.trimmed().toUpper(), UpperCaseSiteFileNames, environment);
    return WithTrailingSlash(QFileInfo(file).absolutePath());
}
