#include "tests/support/SiteFixture.h"

#include "data/QvErrors.h"
#include "site/SiteRoutines.h"
#include "site/SiteSchema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <algorithm>

const QString TTestSite::AdminPassword = QStringLiteral("K7QWPX4M9TRB2D");
const QString TTestSite::UserPassword = QStringLiteral("MAPLE2024XQ");
const char* const SharedSiteVariable = "ZUD_TEST_SITE";

TSiteBuildOptions TTestSite::SmallSiteOptions() {
    TSiteBuildOptions options;
    options.Seed.Persons = 400;
    options.Seed.Businesses = 60;
    options.Seed.Vehicles = 200;
    options.Seed.Vessels = 60;
    options.Seed.DuplicateRate = 0.08;
    options.Seed.Seed = 7;
    options.Seed.Today = QDate(2024, 6, 30);
    options.Users = {AdminPassword, UserPassword};
    return options;
}

const TTestSite& TTestSite::Shared() {
    // ctest builds the shared site once per run (the zud_test_site fixture); a process started
    // by hand builds its own.
    static const std::unique_ptr<TTestSite> site = [] {
        const QString built = qEnvironmentVariable(SharedSiteVariable);
        if (built.isEmpty())
            return std::make_unique<TTestSite>(SmallSiteOptions());
        RegisterSiteRoutines();
        std::unique_ptr<TTestSite> copy(new TTestSite());
        CopySiteFolder(built, copy->Folder());
        return copy;
    }();
    return *site;
}

TTestSite::TTestSite(const TSiteBuildOptions& options) {
    RegisterSiteRoutines();
    if (!FFolder.isValid())
        throw EQvError(QStringLiteral("No temporary folder for the test site."));
    TSiteBuilder().Build(FFolder.path(), options);
}

std::unique_ptr<TTestSite> TTestSite::Copy() const {
    std::unique_ptr<TTestSite> copy(new TTestSite());
    CopySiteFolder(Folder(), copy->Folder());
    return copy;
}

void CopySiteFolder(const QString& source, const QString& target) {
    const QDir from(source);
    const QDir to(target);
    const auto copyFile = [](const QString& file, const QString& copy) {
        if (!QFile::copy(file, copy))
            throw EQvError(QStringLiteral("Cannot copy the test site's %1.").arg(file));
    };
    for (const QString& entry : SiteFolderEntries()) {
        if (!QFileInfo(from.filePath(entry)).isDir()) {
            copyFile(from.filePath(entry), to.filePath(entry));
            continue;
        }
        to.mkpath(entry);
        for (const QString& name : QDir(from.filePath(entry)).entryList(QDir::Files))
            copyFile(from.filePath(entry + u'/' + name), to.filePath(entry + u'/' + name));
    }
}

QString TTestSite::IniFile() const {
    return QDir(Folder()).filePath(QStringLiteral("Quorvane.Cfg/Quorvane.ini"));
}

TSiteEnvironment SiteEnvironment(const QString& siteFolder) {
    return {QDir(siteFolder).filePath(QStringLiteral("Quorvane.App/Bin/")),
            [] { return std::vector<TMountedVolume>{}; }};
}

TSiteEnvironment TTestSite::MobileEnvironment(const QString& stationAgency) const {
    // Beside the db folder, so that the relative data source of the copy still leads there.
    const QString station = QDir(Folder()).filePath(QStringLiteral("Mobile/"));
    const QString mobileFile = station + QStringLiteral("Pellomar.ini");
    QDir().mkpath(station);
    QFile::remove(mobileFile);
    QFile file(mobileFile);
    if (!QFile::copy(IniFile(), mobileFile) || !file.open(QIODevice::Append))
        throw EQvError(QStringLiteral("Cannot write the test station's site file."));
    file.write(QStringLiteral("\n[USER_DATA]\nAgency=%1\n").arg(stationAgency).toUtf8());
    return {station, [] { return std::vector<TMountedVolume>{}; }};
}

void TTestSite::SetSiteSetting(const QString& section, const QString& key, const QString& value) const {
    QFile file(IniFile());
    if (!file.open(QIODevice::ReadOnly))
        throw EQvError(QStringLiteral("Cannot read the test site's site file."));
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    file.close();
    const QString setting = key + u'=' + value;
    const auto isHeader = [](const QString& line) { return line.trimmed().startsWith(u'['); };
    const auto isKey = [&](const QString& line) {
        return line.section(u'=', 0, 0).trimmed().compare(key, Qt::CaseInsensitive) == 0;
    };
    const auto header = std::find_if(lines.begin(), lines.end(), [&](const QString& line) {
        return line.trimmed().compare(u'[' + section + u']', Qt::CaseInsensitive) == 0;
    });
    if (header == lines.end()) {
        lines << QStringLiteral("[%1]").arg(section) << setting;
    } else {
        auto line = header + 1;
        while (line != lines.end() && !isHeader(*line) && !isKey(*line))
            ++line;
        if (line != lines.end() && isKey(*line))
            *line = setting;
        else
            lines.insert(header + 1, setting);
    }
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EQvError(QStringLiteral("Cannot write the test site's site file."));
    file.write(lines.join(u'\n').toUtf8());
}

void TTestSite::Run(const QString& database, const QString& sql) const {
    Open(database)->Execute(sql);
}

std::unique_ptr<TSqlSession> TTestSite::Open(const QString& database) const {
    TSessionOptions options;
    options.BaseFolder = QDir(Folder()).filePath(QStringLiteral("Quorvane.Cfg"));
    return OpenSqlSession(QStringLiteral("Provider=SQLite;Data Source=../db;Initial Catalog=") + database,
                          options);
}

std::vector<TPlantedGroup> TTestSite::Planted() const {
    return ReadPlantManifest(QDir(Folder()).filePath(PlantManifestFileName));
}

std::vector<QStringList> TTestSite::Rows(const QString& database, const QString& sql) const {
    const auto session = Open(database);
    const auto result = session->Execute(sql);
    std::vector<QStringList> rows;
    while (result->Next()) {
        QStringList row;
        for (int i = 0; i < static_cast<int>(result->Columns().size()); ++i) {
            const QVariant value = result->Value(i);
            row.append(value.isNull() ? QStringLiteral("NULL") : value.toString());
        }
        rows.push_back(row);
    }
    return rows;
}

QByteArray TTestSite::Digest() const {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& database : SiteDatabaseNames()) {
        // A schema ("VAZ.MasterIndexes") is reached through its database.
        const QString owner = database.section(u'.', 0, 0);
        const QString schema = database.contains(u'.') ? database.section(u'.', 1) + u'.' : QString();
        const auto session = Open(owner);
        const auto tables =
            Rows(owner, QStringLiteral("SELECT name FROM %1sqlite_master WHERE type = 'table' AND "
                                       "name NOT LIKE 'sqlite%' ORDER BY name")
                            .arg(schema));
        for (const QStringList& table : tables) {
            hash.addData(table[0].toUtf8());
            const auto rows = session->Execute(
                QStringLiteral("SELECT * FROM %1[%2] ORDER BY UniqueKey").arg(schema, table[0]));
            while (rows->Next()) {
                for (int i = 0; i < static_cast<int>(rows->Columns().size()); ++i) {
                    // Salted hashes and the moment the accounts were made differ from run to run.
                    if (table[0] == u"Users" && (rows->Columns()[i].Name == u"EncryptedPassword" ||
                                                 rows->Columns()[i].Name == u"PwdLastChanged"))
                        continue;
                    hash.addData(rows->Value(i).toString().toUtf8());
                    hash.addData(QByteArrayView("\x1f"));
                }
            }
        }
    }
    return hash.result();
}
