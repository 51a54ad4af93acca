#include "site/SeedVariations.h"

#include "site/RecordSeries.h"

#include <QDate>

namespace {

constexpr QStringView Letters = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int Attempts = 20;

QChar Other(TSeedRandom& random, QChar current, QStringView alphabet) {
    QChar other = current;
    for (int i = 0; i < Attempts && other == current; ++i)
        other = alphabet[random.Below(alphabet.size())];
    return other;
}

}  // namespace

QString Typo(TSeedRandom& random, const QString& text) {
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        QString typo = text;
        const qint64 at = random.Below(std::max<qint64>(text.size(), 1));
        switch (random.Below(4)) {
            case 0:
                typo.insert(at, Letters[random.Below(Letters.size())]);
                break;
            case 1:
                if (text.size() > 3)
                    typo.remove(at, 1);
                break;
            case 2:
                if (!text.isEmpty())
                    typo[at] = Other(random, text[at], Letters);
                break;
            default:
                typo = NeighboursSwapped(random, text);
                break;
        }
        if (typo != text)
            return typo;
    }
    return text;
}

QString OneCharacterOff(TSeedRandom& random, const QString& text, QStringView alphabet) {
    if (text.isEmpty())
        return text;
    QString changed = text;
    const qint64 at = random.Below(text.size());
    changed[at] = Other(random, text[at], alphabet);
    return changed;
}

QString NeighboursSwapped(TSeedRandom& random, const QString& text) {
    for (int attempt = 0; attempt < Attempts && text.size() > 1; ++attempt) {
        const qint64 at = random.Below(text.size() - 1);
        if (text[at] != text[at + 1]) {
            QString swapped = text;
            std::swap(swapped[at], swapped[at + 1]);
            return swapped;
        }
    }
    return text;
}

double DayAndMonthSwapped(double day) {
    const QDate date = DateOfDayNumber(day);
    const QDate swapped(date.year(), date.day(), date.month());
    return swapped.isValid() ? DayNumberOf(swapped) : day;
}

double DateDigitOff(TSeedRandom& random, double day, double latest) {
    const QString digits = DateOfDayNumber(day).toString(u"yyyyMMdd");
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        // The century stays: a clerk does not type 1080 for 1980 unnoticed.
        QString candidate = digits;
        const qint64 at = 2 + random.Below(6);
        candidate[at] = Other(random, digits[at], u"0123456789");
        const QDate date = QDate::fromString(candidate, u"yyyyMMdd");
        if (date.isValid() && DayNumberOf(date) <= latest)
            return DayNumberOf(date);
    }
    return day;
}
