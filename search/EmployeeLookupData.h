#pragma once
// The employees that the employee lookup offers: every employee who is not hidden and is not an
// apparatus and, where the lookup may take its choice back, a row that offers to remove it.

#include "data/QvMSAccess.h"

class TEmployeeLookupData {
public:
    TEmployeeLookupData();
    TEmployeeLookupData(const TEmployeeLookupData&) = delete;
    TEmployeeLookupData& operator=(const TEmployeeLookupData&) = delete;

    // Readies the list for connection, with the removal row named removalName ("<Remove
    // Person>") unless that is empty; the caller sets the order and opens it.
    void Prepare(TQvSQLDatabase& connection, const QString& removalName);
    TQvMSQuery& Query() { return FQuery; }
    // Whether perNo is the removal row's personnel number.
    static bool IsRemovalRow(const QString& perNo);

private:
    TQvMSQuery FQuery;
};
