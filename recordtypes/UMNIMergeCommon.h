#pragma once
// The person merge's supporting rows: what hangs on a person besides the references that the
// find/replace rewrites. When a duplicate person D is merged into the main person P: D's
// current identifiers, its links to vehicles and vessels, an identifier row on P witnessing
// D's number, an alias keeping D's identity findable under P; and once per group, P's
// current address and current phone of each type. The person merge's expected failure is
// EMNIMergeError (merge/MergeErrors.h).

#include "data/QvSQLDatabase.h"
#include "merge/MergeErrors.h"

#include <optional>

// The identifier type of the witness row: a person number merged away.
inline const QString WitnessIdType = QStringLiteral("0PsdwXDejCr8x{pdzljnVa");

// The six operations, each on the connection given (the merge connection); the record locks
// they take are held on lockConnection, in the same database, outside the merge's transaction.
class TMniSupportingRows {
public:
    TMniSupportingRows(TQvSQLDatabase& connection, TQvSQLDatabase& lockConnection)
        : FConnection(connection), FLockConnection(lockConnection) {}

    // D's current identifiers become P's, but for the types P has one of already.
    void MergeCurrentIds(const QString& dup, const QString& main);
    // D's links to vehicles and vessels that P lacks move to P; the others go.
    void MergeVehicleAndVesselLinks(const QString& dup, const QString& main);
    // An identifier row on P holding D's number.
    void CreateWitness(const QString& dup, const QString& main);
    // D's identity as an alias of P, unless P's own identity or an alias of D's holds it.
    void AddAlias(const QString& dup, const QString& main);
    // P's best address becomes its current one.
    void UpdateCurrentAddress(const QString& main);
    // P's best phone of each type becomes the current one of the type.
    void UpdateCurrentPhones(const QString& main);
    // Where P has two current addresses, or two primary phones of a type, the best of them stays
    // the only one; nothing else changes.
    void KeepOneCurrentAddressAndPhone(const QString& main);

private:
    void UpdateCurrentPhone(const QString& main, int type);
    void MakeCurrent(const QString& procedure, const QString& main, const QString& key,
                     const std::optional<int>& phoneType = {});

    TQvSQLDatabase& FConnection;
    TQvSQLDatabase& FLockConnection;
};
