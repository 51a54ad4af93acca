#pragma once
// The slips of a clerk who enters a record again: a typo in a name, a number one character
// off, two characters swapped, a date with its day and month swapped or one digit off.
// Each answers a value different from the one it is given (or that value when it cannot).

#include "site/SeedRandom.h"

#include <QString>

// One letter inserted, left out, replaced, or swapped with its neighbour.
QString Typo(TSeedRandom& random, const QString& text);
// One character replaced by another of alphabet.
QString OneCharacterOff(TSeedRandom& random, const QString& text, QStringView alphabet);
// Two neighbouring characters that differ, swapped.
QString NeighboursSwapped(TSeedRandom& random, const QString& text);
// The day number of a date with its day and month swapped; the date itself when that is no
// other valid date.
double DayAndMonthSwapped(double day);
// The day number of a date with one digit of its yyyyMMdd form changed, at most latest.
double DateDigitOff(TSeedRandom& random, double day, double latest);
