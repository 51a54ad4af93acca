#pragma once
// The records of other modules that name a master record by its number: offense reports
// and arrests, dispatch calls, warrants, field interviews, citations, trespass warnings,
// tows, marine inspections, mobile field reports, business contacts and employees.

#include "site/SeedContext.h"

#include <functional>

// A master record as the referring rows see it.
struct TMasterRef {
    QString Number;
    qint64 Index = 0;
    double Created = 0;
    QString Name;  // a business's name
};

class TReferenceSeed {
public:
    explicit TReferenceSeed(TSeedContext& context);

    // Writes the references to one record of a merge type ("MNI", "MBI", "MVI", "MHI"), each
    // kind by its chance, and one at least into forcedField (a TConfiguredMergeField Id) when that is
    // one of this seed's fields.
    void Write(const QString& mergeType, const TMasterRef& record, const QString& forcedField);
    // The offense reports and dispatch calls that the references name.
    void WriteReports();
    // The sequence of the last number of each kind this seed gave in the current year.
    std::map<QString, int> LastSequences() const;

private:
    struct TKind {
        QString MergeType;
        QString FieldId;
        double Chance;
        std::function<void(const TMasterRef&)> Write;
    };

    // A number of a record made here: agency, year, kind and a sequence per kind and year.
    QString NextNumber(const QString& kind, double created);
    QString OffenseNear(const TMasterRef& record, const TRecordSeries& series);
    QString CallNear(const TMasterRef& record, const TRecordSeries& series);
    QString AnyNumber(const TRecordSeries& series);
    double EventAfter(double created) { return C.DayAfter(created, 3 * 365); }

    TSeedContext& C;
    std::vector<TKind> FKinds;
    std::map<QString, std::map<int, int>> FSequences;
};
