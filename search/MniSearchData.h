#pragma once
// What the person search reads besides its search dataset: the fast search over names,
// aliases and nicknames (one UNION statement), the search parameters that a program hands to
// the person frame, and the lists of choices of its pages.

#include "data/QvMSAccess.h"

#include <QDateTime>

class TQvSQLDatabase;

// The names of the fast search, each trimmed; empty ones add no condition.
struct TMniNameSearch {
    QString LastName{}, FirstName{}, MiddleName{}, Nickname{};
    bool UseSoundex = false;
};

// The persons whose own names, whose alias or whose nickname match, without repeats, the
// first limit of them in name order: SELECT TOP limit * FROM (person part UNION alias part
// UNION nickname part) TEMP_TABLE ORDER BY .... The alias part is there when a name is given,
// the nickname part when the nickname is; with no name at all every person is a match.
QString MniUnionSearchSql(const TMniNameSearch& names, int limit);

// The parameters of a person search that a program runs (a scanned licence, a record opened
// by its number).
struct TQvMNI_Search {
    QString LastName{}, FirstName{}, MiddleName{}, NickName{};
    bool UseSoundex = false;
    bool IncludeAKAs = true;
    QString IdNo{}, IdState{}, SSN{}, OCA{}, MNINo{};
    // Bounds of the date of birth; a null one leaves that side open.
    QDateTime DOBFrom{}, DOBTo{};
    QString Race{}, Sex{};
    QString StreetNo{}, StreetDir{}, Street{}, AptLot{}, City{}, State{}, Zip{}, Phone{};
    QString VehicleState{}, VehicleTagNo{}, VIN{}, VehicleMake{}, VehicleModel{}, VehicleBodyStyle{},
        VehicleColor{};

    void Clear() { *this = TQvMNI_Search(); }
};

// The person frame's lists of choices, read on the configuration connection.
class TMniSearchData {
public:
    explicit TMniSearchData(TQvSQLDatabase& configuration);
    TMniSearchData(const TMniSearchData&) = delete;
    TMniSearchData& operator=(const TMniSearchData&) = delete;

    // Opens the identifier types and the special-tracking choices.
    void Open();

    // The enabled identifier types: every column (UniqueKey, Description, ...).
    TQvMSQuery& qryIDType() { return FqryIDType; }
    // Special-tracking choices: Description, UniqueKey and Include (whether the choice is still
    // offered), by description (tracking types unordered). Monitoring statuses begin with
    // "<none>", whose key is NULL.
    TQvMSQuery& qryMonitoringStatus() { return FqryMonitoringStatus; }
    TQvMSQuery& qryConvictionType() { return FqryConvictionType; }
    TQvMSQuery& qryOffenderTier() { return FqryOffenderTier; }
    TQvMSQuery& qryTrackingType() { return FqryTrackingType; }

    // The employers and positions that occupations name, each once, in order; blank ones left out.
    QStringList OccupationBusinesses();
    QStringList OccupationPositions();

private:
    TQvSQLDatabase& FConfiguration;
    TQvMSQuery FqryIDType;
    TQvMSQuery FqryMonitoringStatus;
    TQvMSQuery FqryConvictionType;
    TQvMSQuery FqryOffenderTier;
    TQvMSQuery FqryTrackingType;
};
