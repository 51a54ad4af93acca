#pragma once
// The unique keys of a duplicate and its main record, by which detail and link tables refer
// to master records, and the statements that move such rows from the one to the other.
// Table and column names are the record types' own and go into the statements as they stand.

#include "data/QvSQLDatabase.h"

class TMasterKeys {
public:
    // Reads both keys on connection with keyStatement, whose one parameter is a record number;
    // a number without a record gives an empty key.
    TMasterKeys(TQvSQLDatabase& connection, const QString& keyStatement, const QString& dup,
                const QString& main);

    const QString& Old() const { return FOld; }
    const QString& New() const { return FNew; }

    // The old key's rows of table move to the new key, but for those whose otherColumn the new
    // key has a row for already.
    void MoveLinks(const QString& table, const QString& keyColumn, const QString& otherColumn) const;
    // The old key's rows of table that are left go.
    void DeleteLinks(const QString& table, const QString& keyColumn) const;
    // Every row of table of the old key moves to the new one.
    void MoveAll(const QString& table, const QString& keyColumn) const;
    // The links of a person or business (kind "Person", "Business") to vehicles and vessels:
    // those the new key lacks move to it, the others go.
    void MergeVehicleAndVesselLinks(const QString& kind) const;

private:
    TQvSQLDatabase& FConnection;
    QString FOld;  // the duplicate's
    QString FNew;  // the main record's
};
