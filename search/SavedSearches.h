#pragma once
// The searches that users saved: rows of the employee database's table SavedSearches, one
// list per user (PerNo) and record type (ProgramName), each row with a name, the search string
// that restores the search and the summary shown as its tip. Rows are read, added, renamed and
// deleted through the one list query.

#include "data/QvMSAccess.h"

#include <vector>

// One saved search, as a list item carries it; rows and items meet by the unique key.
class TQvSavedSearch {
public:
    // A search not yet stored: it gets a new key.
    TQvSavedSearch(QString stateStr, QString summary);
    TQvSavedSearch(QString stateStr, QString summary, QString uniqueKey);

    const QString& StateStr() const { return FStateStr; }
    const QString& Summary() const { return FSummary; }
    const QString& UniqueKey() const { return FUniqueKey; }

private:
    QString FStateStr;
    QString FSummary;
    QString FUniqueKey;
};

// "Search " and the smallest number from 1 that makes a name none of names is (without regard to case).
QString NextSearchName(const QStringList& names);

class TSavedSearchTable {
public:
    struct TRow {
        QString SearchName;
        TQvSavedSearch Search;
    };

    TSavedSearchTable();

    TQvSQLDatabase* Connection() const { return FQuery.Connection(); }
    void SetConnection(TQvSQLDatabase* connection) { FQuery.SetConnection(connection); }

    // Opens the list of one user's searches of one program name, ordered by name.
    std::vector<TRow> Open(const QString& programName, const QString& perNo);
    // Adds a row to the open list.
    void Append(const QString& searchName, const TQvSavedSearch& search);
    // Renames or deletes the open list's row of the key; a row that is gone is left alone.
    void Rename(const QString& uniqueKey, const QString& searchName);
    void Delete(const QString& uniqueKey);

private:
    bool Locate(const QString& uniqueKey);

    TQvMSQuery FQuery;  // qrySavedSearches
    QString FProgramName;
    QString FPerNo;
};
