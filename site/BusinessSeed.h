#pragma once
// Businesses of the master business index, with their contacts, alarm permits, links to
// fleet vehicles and vessels and the references of other modules.

#include "site/MasterSeries.h"
#include "site/MergeFieldCatalog.h"
#include "site/ReferenceSeed.h"

struct TBusiness {
    QString Name;
    TStreetAddress Address;
    QString Phone1, Phone2, Decal;
    bool Active = true;
    int Trade = 0;      // index into TSeedLists::Trades
    bool Typed = true;  // FK_BusinessType set
    std::optional<double> Begin, End;
    double Created = 0;
    std::vector<std::pair<qint64, QString>> Contacts;  // (person index, contact type)
    bool Alarm = false;
    std::vector<qint64> Vehicles;
    std::vector<qint64> Vessels;
};

class TBusinessSeed : public IMasterRecords<TBusiness> {
public:
    TBusinessSeed(TSeedContext& context, TReferenceSeed& references);
    void Run();

    TBusiness Fresh(qint64 index) override;
    void Shape(TBusiness& business, int role) override;
    TBusiness Derive(const TBusiness& first, qint64 index, int role) override;
    void Write(const TBusiness& business, qint64 index, const TEmission& emission) override;

private:
    // The slip of role in a copy of the same business.
    void EnterDifferently(TBusiness& dup, int role);
    QString NewName(int trade);
    std::pair<qint64, QString> NewContact();

    TSeedContext& C;
    TReferenceSeed& FReferences;
    std::vector<TConfiguredMergeField> FMergeFields;
    TBulkTable& FBusinesses;
    TBulkTable& FContacts;
    TBulkTable& FAlarms;
    TBulkTable& FVehicleLinks;
    TBulkTable& FVesselLinks;
};
