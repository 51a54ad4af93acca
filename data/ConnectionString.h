#pragma once
// The name=value items of an ADO, OLE DB or ODBC connection string.

#include <QString>

#include <utility>
#include <vector>

class TConnectionString {
public:
    // Items are separated by ";". A value may be quoted so that it can hold ";" or blanks at
    // its ends: the ADO way, in single or double quotes with the quote doubled inside
    // (Password="a;b""c"), or the ODBC way, in braces with "}" doubled inside (PWD={a;b}}c}).
    explicit TConnectionString(const QString& text);

    // The value of the first item with that name (compared without regard to case), unquoted,
    // or empty.
    QString Value(const QString& name) const;
    bool Has(const QString& name) const;

private:
    std::vector<std::pair<QString, QString>> FItems;
};
