#include "data/QvUniqueID.h"

namespace {
constexpr char KeyAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz{|";
}

QString UniqueKeyFromGuid(const QUuid& guid) {
    const QString hex = guid.toString(QUuid::Id128).toUpper();
    QString key;
    key.reserve(22);
    for (int start = 0; start < 32; start += start == 0 ? 2 : 3) {
        const int length = start == 0 ? 2 : 3;
        const int value = hex.mid(start, length).toInt(nullptr, 16);
        key += QLatin1Char(KeyAlphabet[value / 64]);
        key += QLatin1Char(KeyAlphabet[value % 64]);
    }
    return key;
}

QString NewUniqueKey() {
    return UniqueKeyFromGuid(QUuid::createUuid());
}
