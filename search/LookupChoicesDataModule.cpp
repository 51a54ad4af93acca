#include "search/LookupChoicesDataModule.h"

#include "data/SqlText.h"

namespace {

// The choices of one named lookup: %1 the description, %2 more columns, %3 a table hint,
// %4 the lookup's name.
const QString ChoicesSql = QStringLiteral(
    "SELECT CfgLookupChoices.StoreValue AS Id, %1 AS Description%2\n"
    "FROM DozizeDedozOdovov..CfgLookupChoices%3\n"
    "JOIN DozizeDedozOdovov..CfgLookups%3 ON CfgLookups.UniqueKey = CfgLookupChoices.UniqueFKey\n"
    "WHERE CfgLookups.LookupName = %4 AND CfgLookupChoices.Enabled = 1\n"
    "ORDER BY CfgLookupChoices.SortOrder");
// The details of the choice of lookup %1 whose store value is :Make.
const QString ModelsSql = QStringLiteral(
    "SELECT Details.StoreValue AS Id,\n"
    "  CASE WHEN CfgLookups.EntryFromLookUpOnly = 0 THEN Details.StoreValue ELSE Details.DisplayValue END"
    " AS Description\n"
    "FROM DozizeDedozOdovov..CfgLookupChoiceDetails Details\n"
    "JOIN DozizeDedozOdovov..CfgLookupChoices ON CfgLookupChoices.UniqueKey = Details.UniqueFKey\n"
    "JOIN DozizeDedozOdovov..CfgLookups ON CfgLookups.UniqueKey = CfgLookupChoices.UniqueFKey\n"
    "WHERE CfgLookups.LookupName = %1 AND CfgLookupChoices.StoreValue = :Make AND Details.Enabled = 1\n"
    "ORDER BY Details.SortOrder");
const QString StatesSql =
    QStringLiteral("SELECT Abbreviation, Name FROM DozizeDedozOdovov.dbo.CfgStates ORDER BY SortOrder");

const QString DisplayValue = QStringLiteral("CfgLookupChoices.DisplayValue");
// Lookups open to values typed beside them describe a choice by its store value.
const QString EntryValue = QStringLiteral(
    "CASE WHEN CfgLookups.EntryFromLookUpOnly = 0 THEN CfgLookupChoices.StoreValue "
    "ELSE CfgLookupChoices.DisplayValue END");
const QString WithKey = QStringLiteral(", CfgLookupChoices.UniqueKey");
const QString NoLock = QStringLiteral(" WITH (NOLOCK)");

const QString MakeParameter = QStringLiteral("Make");

QString Choices(const char* lookupName, const QString& description, const QString& columns = {},
                const QString& hint = {}) {
    return ChoicesSql.arg(description, columns, hint, QuotedUnicodeStr(QLatin1String(lookupName)));
}

void ReopenWithMake(TQvMSQuery& query, const QString& make) {
    query.Close();
    query.ParamByName(MakeParameter).Value = make;
    query.Open();
}

}  // namespace

TLookupChoicesData::TLookupChoicesData(TQvCustomConfigInfo& configInfo) {
    FVAZ.SetQvConfigInfo(&configInfo);
    FVAZ.SetProgramName(QStringLiteral("VAZ"));
    PrepareReadOnlyQuery(FVehicleTypeChoices, FVAZ, QStringLiteral("VehicleTypeChoices"),
                         Choices("VehicleType", DisplayValue, WithKey));
    PrepareReadOnlyQuery(FVehicleBodyStyleChoices, FVAZ, QStringLiteral("VehicleBodyStyleChoices"),
                         Choices("VehicleStyle", EntryValue));
    PrepareReadOnlyQuery(FVehicleModelChoices, FVAZ, QStringLiteral("VehicleModelChoices"),
                         ModelsSql.arg(QStringLiteral("'VehicleMake'")));
    PrepareReadOnlyQuery(FVehicleColorChoices, FVAZ, QStringLiteral("VehicleColorChoices"),
                         Choices("VehicleColor", DisplayValue, {}, NoLock));
    PrepareReadOnlyQuery(FVehicleMakeChoices, FVAZ, QStringLiteral("VehicleMakeChoices"),
                         Choices("VehicleMake", EntryValue, WithKey));
    PrepareReadOnlyQuery(FVesselMakeChoices, FVAZ, QStringLiteral("VesselMakeChoices"),
                         Choices("VesselMake", DisplayValue, WithKey));
    PrepareReadOnlyQuery(FVesselTypeChoices, FVAZ, QStringLiteral("VesselTypeChoices"),
                         Choices("VesselType", DisplayValue, WithKey));
    PrepareReadOnlyQuery(FVesselColorChoices, FVAZ, QStringLiteral("VesselColorChoices"),
                         Choices("VesselColor", DisplayValue, WithKey));
    PrepareReadOnlyQuery(FStateChoices, FVAZ, QStringLiteral("StateChoices"), StatesSql);
    PrepareReadOnlyQuery(FVesselModelChoices, FVAZ, QStringLiteral("VesselModelChoices"),
                         ModelsSql.arg(QStringLiteral("'VesselMake'")));
    Open();
}

std::vector<TQvMSQuery*> TLookupChoicesData::DataSets() {
    return {&FVehicleTypeChoices, &FVehicleBodyStyleChoices, &FVehicleModelChoices, &FVehicleColorChoices,
            &FVehicleMakeChoices, &FVesselMakeChoices,       &FVesselTypeChoices,   &FVesselColorChoices,
            &FStateChoices,       &FVesselModelChoices};
}

void TLookupChoicesData::Open() {
    for (TQvMSQuery* dataSet : DataSets())
        dataSet->Open();
}

void TLookupChoicesData::Close() {
    for (TQvMSQuery* dataSet : DataSets())
        dataSet->Close();
}

void TLookupChoicesData::LoadModels(const QString& make) {
    ReopenWithMake(FVehicleModelChoices, make);
}

void TLookupChoicesData::LoadVesselModels(const QString& make) {
    ReopenWithMake(FVesselModelChoices, make);
}
