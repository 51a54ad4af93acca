#pragma once
// The unique keys of a duplicate and its main record, by which detail and link tables refer
// to master records, and the statements that move such rows from one key to the other.

#include "data/QvSQLDatabase.h"

struct TMasterKeys {
    QString Old;  // the duplicate's
    QString New;  // the main record's

    // Runs statement, whose parameters are :NewKey and then :OldKey.
    void MoveRows(TQvSQLDatabase& connection, const QString& statement) const {
        connection.ExecSQL(statement, {New, Old});
    }
    // Runs statement, whose one parameter is :OldKey.
    void DeleteRows(TQvSQLDatabase& connection, const QString& statement) const {
        connection.ExecSQL(statement, {Old});
    }
};

// Reads both keys with statement, whose one parameter is a record number; a number without
// a record gives an empty key.
TMasterKeys ReadMasterKeys(TQvSQLDatabase& connection, const QString& statement, const QString& dup,
                           const QString& main);
