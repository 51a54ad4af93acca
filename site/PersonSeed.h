#pragma once
// Persons of the master name index with everything that hangs on them: addresses, phones,
// identifiers, aliases, nicknames, occupations, marks, relations, fingerprints, special
// tracking, links to vehicles and vessels and the references of other modules.

#include "site/MasterSeries.h"
#include "site/MergeFieldCatalog.h"
#include "site/Minutiae.h"
#include "site/ReferenceSeed.h"

#include <optional>

struct TPersonAddress {
    TStreetAddress Address;
    double From = 0;
    std::optional<double> To;
    bool Verified = false;
    double Recorded = 0;
};

struct TPersonPhone {
    int Type = 1;  // 1 home, 2 work, 3 cell
    QString Number;
    double From = 0;
    std::optional<double> To;
};

struct TPersonId {
    QString Type;  // a key of TSeedConfiguration::IdTypes
    QString Id;
    QString State;
    std::optional<double> Expires;
    double Created = 0;
};

struct TPersonAlias {
    QString LastName, FirstName, MiddleName, Title, Ssn;
    std::optional<double> Dob;
    QString IdNo, IdState, IdType;
};

struct TPersonOccupation {
    QString Employer;
    QString Title;
    int Trade = 0;  // index into TSeedLists::Trades
    double From = 0;
    std::optional<double> To;
};

struct TFinger {
    int Position = 1;  // 1 right thumb to 10 left little finger
    TMinutiae Points;
    double Captured = 0;
};

struct TPerson {
    QString LastName, FirstName, MiddleName, Title, Race, Sex;
    std::optional<double> Dob;
    QString ApproxAge;
    QString Height;
    int Weight = 0;
    QString Hair, Eyes, Ssn, Fbi, IdNo, IdState, IdType, Oca;
    QString BirthCity, BirthCounty, BirthState, BirthNation, CitizenOf;
    QStringList Flags;  // the flag columns that are set
    double Created = 0;
    // Oldest first: the last address is current, and of each identifier and phone type the last.
    std::vector<TPersonAddress> Addresses;
    std::vector<TPersonPhone> Phones;
    std::vector<TPersonId> Ids;
    std::vector<TPersonAlias> Aliases;
    QStringList Nicknames;
    std::vector<TPersonOccupation> Occupations;
    QStringList Marks;                                  // "code|description"
    std::vector<std::pair<qint64, QString>> Relations;  // (person index, relationship)
    std::vector<qint64> Vehicles;                       // indexes of owned vehicles
    std::vector<qint64> Vessels;
    std::vector<TFinger> Fingers;
    // The same in every record of one person: fingers printed first with a later record are
    // drawn from it, so that every such record holds the same fingers.
    quint64 FingerSeed = 0;
    QString Face;
    bool Tracked = false;
};

class TPersonSeed : public IMasterRecords<TPerson> {
public:
    TPersonSeed(TSeedContext& context, TReferenceSeed& references);
    // Writes all persons of the context's series, with their planted duplicates.
    void Run();

    TPerson Fresh(qint64 index) override;
    void Shape(TPerson& person, int role) override;
    TPerson Derive(const TPerson& first, qint64 index, int role) override;
    void Write(const TPerson& person, qint64 index, const TEmission& emission) override;

private:
    void FreshIdentity(TPerson& person);
    void FreshBody(TPerson& person);
    void FreshFlags(TPerson& person);
    void FreshAddressesAndPhones(TPerson& person);
    void FreshIdentifiers(TPerson& person);
    void FreshExtras(TPerson& person);
    std::vector<TFinger> FreshFingers(double created, bool tenPrint);
    // Two fingers of the person, printed with this record.
    void PrintTwoFingers(TPerson& person);
    // Adds a row to the supporting table of field (a TConfiguredMergeField Id) if the person has none.
    void EnsureRowFor(TPerson& person, const QString& field);
    TPersonAddress NewAddress(double from);
    TPersonPhone NewPhone(int type, double from);
    TPersonAlias NewAlias(const TPerson& person);
    TPersonOccupation NewOccupation(double after);
    void AddRelation(TPerson& person);
    void WriteRows(const TPerson& person, qint64 index, const QString& forcedField);
    // The slip of role in a copy of the same person.
    void EnterDifferently(TPerson& dup, int role);
    // Another person who looks like first in the way of role.
    TPerson LookAlike(const TPerson& first, qint64 index, int role);

    TSeedContext& C;
    TReferenceSeed& FReferences;
    std::vector<TConfiguredMergeField> FMergeFields;
    TBulkTable& FMni;
    TBulkTable& FAddresses;
    TBulkTable& FPhones;
    TBulkTable& FIds;
    TBulkTable& FCurrentIds;
    TBulkTable& FAliases;
    TBulkTable& FNicknames;
    TBulkTable& FOccupations;
    TBulkTable& FMarks;
    TBulkTable& FRelations;
    TBulkTable& FBiometrics;
    TBulkTable& FTracking;
    TBulkTable& FTrackingAlerts;
    TBulkTable& FVehicleLinks;
    TBulkTable& FVesselLinks;
};
