#pragma once
// A numbered series of records (persons, vehicles, offense reports, ...) spread evenly over
// the site's history. A record's number, creation time and unique key follow from its
// position alone, so that any record can refer to any other without either being kept
// in memory.
//
// Numbers are report numbers: the agency abbreviation, the two-digit year of creation, the
// three letters of the record kind and a six-digit sequence that restarts every year,
// e.g. ZCSO24MNI000123.

#include <QDate>
#include <QString>

#include <map>
#include <string>

class TRecordSeries {
public:
    // count records created between first and last (both days included).
    TRecordSeries(quint64 seed, QString agency, QString kind, qint64 count, QDate first, QDate last);

    const QString& Kind() const { return FKind; }
    qint64 Count() const { return FCount; }
    QString Number(qint64 index) const;
    // Creation time as a day number (days since 1900-01-01, the time as the fraction).
    double Created(qint64 index) const;
    QString Key(qint64 index) const;
    int Year(qint64 index) const;
    int Sequence(qint64 index) const;
    // The sequence of the series' last number of year, or 0 when it has none in that year.
    int LastSequenceIn(int year) const;
    // The index of a record made about when the record at index of a series of count records was.
    qint64 IndexNear(qint64 index, qint64 count) const;

private:
    qint64 FirstIndexOfYear(int year) const;

    quint64 FSeed;
    QString FAgency;
    QString FKind;
    std::string FKeySeries;
    qint64 FCount;
    double FFirstDay;
    double FSpan;
    mutable std::map<int, qint64> FYearStarts;
};

// Day numbers, as the embedded databases store dates.
double DayNumberOf(const QDate& date);
QDate DateOfDayNumber(double dayNumber);
