#pragma once
// The 22-character unique keys that key every row of the records system.

#include <QString>
#include <QUuid>

// A new key made from a new GUID.
QString NewUniqueKey();
// The key of a given GUID: its 32 hexadecimal digits in eleven groups (2, then ten of 3),
// each written as two digits of base 64.
QString UniqueKeyFromGuid(const QUuid& guid);
