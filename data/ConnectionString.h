#pragma once
// The name=value items of an ADO, OLE DB or ODBC connection string.

#include <QString>

#include <utility>
#include <vector>

class TConnectionString {
public:
    // Items are separated by ";"; a value in braces may hold ";" (ODBC style).
    explicit TConnectionString(const QString& text);

    // The value of the first item with that name (compared without regard to case), or empty.
    QString Value(const QString& name) const;
    bool Has(const QString& name) const;
    const std::vector<std::pair<QString, QString>>& Items() const { return FItems; }

private:
    std::vector<std::pair<QString, QString>> FItems;
};
