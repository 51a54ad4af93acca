#pragma once
// The licence data that the scan dialog hands back to the person search.

#include <QDate>
#include <QString>

class TQvDriverLicenseInfo {
public:
    void Clear() { *this = TQvDriverLicenseInfo(); }
    bool operator==(const TQvDriverLicenseInfo&) const = default;

    QString DLNo;
    QString FirstName, MiddleName, LastName;
    QDate DOB;  // null when absent
    QString Sex;
    QString Address, City, State, Zip;
    QString DLClass;
    QString DLExp;   // as displayed
    QString Height;  // as displayed
    int Weight = 0;  // 0 when the card's weight is not a number
    QString EyeColor, HairColor;
};
