#include "site/fuzz/FuzzSite.h"

#include "data/QvErrors.h"
#include "site/SiteBuilder.h"
#include "site/SiteRoutines.h"

#include <QDir>

const TFuzzSite& TFuzzSite::Instance() {
    static const TFuzzSite site;
    return site;
}

TFuzzSite::TFuzzSite() {
    RegisterSiteRoutines();
    TSiteBuildOptions options;
    options.Seed.Persons = 40;
    options.Seed.Businesses = 5;
    options.Seed.Vehicles = 20;
    options.Seed.Vessels = 5;
    options.Seed.Seed = 1;
    options.Seed.Today = QDate(2024, 6, 30);
    options.Users = {QStringLiteral("FUZZADMIN7Q"), QStringLiteral("FUZZUSER7Q")};
    if (!FFolder.isValid())
        throw EQvError(QStringLiteral("No temporary folder for the fuzz site."));
    TSiteBuilder().Build(FFolder.path(), options);
}

QString TFuzzSite::DatabaseFolder() const {
    return QDir(Folder()).filePath(QStringLiteral("db"));
}
