#pragma once
// The configuration of a new site: connection strings, the merge configuration, shared
// settings, agencies, numbering, the lookup tables of every database, the employees, the
// users who log in and their access levels.

#include "site/SeedContext.h"

// Passwords of the site's users, in the clear only until they are hashed.
struct TSiteUsers {
    QString AdminPassword;  // ADMIN
    QString UserPassword;   // CLERK and WINUSER
};

// The login names of the seeded users.
inline const QString AdminUserName = QStringLiteral("ADMIN");
inline const QString ClerkUserName = QStringLiteral("CLERK");
inline const QString WindowsUserName = QStringLiteral("WINUSER");

class TConfigurationSeed {
public:
    explicit TConfigurationSeed(TSeedContext& context);

    // Writes everything but the numbering and fills the context's configuration facts.
    void Write(const TSiteUsers& users);
    // The key of this site's server (Cfg..CfgServer), which the site file names.
    const QString& ServerKey() const { return FServerKey; }
    // One numbering series per record kind, continuing after the last number of the current
    // year that the seed gave (kind -> that number's sequence, 0 when none).
    void WriteNextNumbers(const std::map<QString, int>& lastSequences);

private:
    void WriteConnections();
    void WriteMergeFields();
    void WriteSharedSettings();
    void WriteAgencies();
    void WritePersonLookups();
    void WriteVehicleLookups();
    void WriteOrganisationLookups();
    void WriteSpecialTrackingChoices();
    void WriteBusinessTypes();
    void WriteLookupDatabase();
    void WriteRecordTypes();
    void WriteDispatchGeography();
    void WriteOtherModules();
    void WriteEmployees();
    void WriteUsers(const TSiteUsers& users);
    // Rows of a lookup table: the values of each row, then a new unique key.
    void WriteRows(const QString& database, const QString& table, const QStringList& columns,
                   const std::vector<QStringList>& rows);

    TSeedContext& C;
    QString FServerKey;
    QStringList FDivisions;
};
