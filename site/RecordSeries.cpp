#include "site/RecordSeries.h"

#include "site/SeedRandom.h"

#include <cmath>

namespace {
const qint64 DayZeroJulian = QDate(1900, 1, 1).toJulianDay();
}

double DayNumberOf(const QDate& date) {
    return static_cast<double>(date.toJulianDay() - DayZeroJulian);
}

QDate DateOfDayNumber(double dayNumber) {
    return QDate::fromJulianDay(DayZeroJulian + static_cast<qint64>(std::floor(dayNumber)));
}

TRecordSeries::TRecordSeries(quint64 seed, QString agency, QString kind, qint64 count, QDate first,
                             QDate last)
    : FSeed(seed),
      FAgency(std::move(agency)),
      FKind(std::move(kind)),
      FKeySeries(FKind.toStdString()),
      FCount(count),
      FFirstDay(DayNumberOf(first)),
      FSpan(DayNumberOf(last) + 1 - FFirstDay) {}

double TRecordSeries::Created(qint64 index) const {
    return FFirstDay + (static_cast<double>(index) + 0.5) * FSpan / static_cast<double>(FCount);
}

int TRecordSeries::Year(qint64 index) const {
    return DateOfDayNumber(Created(index)).year();
}

qint64 TRecordSeries::FirstIndexOfYear(int year) const {
    const auto cached = FYearStarts.find(year);
    if (cached != FYearStarts.end())
        return cached->second;
    const double yearStart = DayNumberOf(QDate(year, 1, 1));
    qint64 index = std::max<qint64>(
        0,
        static_cast<qint64>(std::ceil((yearStart - FFirstDay) * static_cast<double>(FCount) / FSpan - 0.5)));
    // The estimate may be off by one where floating point rounds differently.
    while (index > 0 && Year(index - 1) >= year)
        --index;
    while (index < FCount && Year(index) < year)
        ++index;
    FYearStarts.emplace(year, index);
    return index;
}

int TRecordSeries::Sequence(qint64 index) const {
    return static_cast<int>(index - FirstIndexOfYear(Year(index)) + 1);
}

int TRecordSeries::LastSequenceIn(int year) const {
    return FCount > 0 && Year(FCount - 1) == year ? Sequence(FCount - 1) : 0;
}

QString TRecordSeries::Number(qint64 index) const {
    return FAgency + QStringLiteral("%1").arg(Year(index) % 100, 2, 10, QLatin1Char('0')) + FKind +
           QStringLiteral("%1").arg(Sequence(index), 6, 10, QLatin1Char('0'));
}

QString TRecordSeries::Key(qint64 index) const {
    return IndexedUniqueKey(FSeed, FKeySeries, index);
}

qint64 TRecordSeries::IndexNear(qint64 index, qint64 count) const {
    if (FCount == 0 || count == 0)
        return 0;
    return std::min(FCount - 1, index * FCount / count);
}
