#pragma once
// The records of one record type as the candidate finder holds them: each column of the
// schema as numbers standing for its normalised values (0 for a missing value), so that a
// million records fit in little memory and equal values compare as equal numbers.

#include "match/MatchSchema.h"

#include <QString>

#include <atomic>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

class TSqlSession;

// Reports work done: a caption and how many rows so far.
using TMatchProgress = std::function<void(const QString& caption, qint64 done)>;

class TMatchColumn {
public:
    QString Name;
    TComparison Comparison = TComparison::Exact;

    // The values of a record: none, one, or (for a column of a values statement) several.
    std::span<const quint32> ValuesOf(qint32 record) const;
    const std::string& Text(quint32 value) const { return FTexts[value]; }
    // The share of the records with a value that have this one.
    double Share(quint32 value) const;
    // The chance that two records with a value have the same one.
    double Coincidence() const { return FCoincidence; }

private:
    friend class TMatchRecords;
    quint32 Intern(const std::string& text);
    void Finish(qint32 records);

    bool FSeveral = false;
    std::vector<quint32> FValues;   // one per record, or all values of all records in record order
    std::vector<quint32> FOffsets;  // with several: record r's values start at FOffsets[r]
    std::vector<std::string> FTexts = {std::string()};
    std::vector<quint32> FCounts = {0};
    std::unordered_map<std::string, quint32> FIds;
    quint64 FPresent = 0;
    double FCoincidence = 0;
};

class TMatchRecords {
public:
    // Reads every record of the schema's record type through session. cancel, when set,
    // stops the reading with EMatchCanceled.
    static TMatchRecords Read(TSqlSession& session, const TMatchSchema& schema,
                              const TMatchProgress& progress, const std::atomic<bool>* cancel);

    qint32 Count() const { return static_cast<qint32>(FNumbers.size()); }
    const QString& Number(qint32 record) const { return FNumbers[static_cast<size_t>(record)]; }
    // -1 when no record has the number.
    qint32 IndexOf(const QString& number) const;
    // The column by the name that the schema gives it.
    const TMatchColumn& Column(const QString& name) const;

private:
    TMatchRecords() = default;
    template <typename TColumns>
    static auto& Find(TColumns& columns, const QString& name);

    std::vector<QString> FNumbers;
    std::unordered_map<QString, qint32> FIndexes;
    std::vector<TMatchColumn> FColumns;
};

class EMatchCanceled : public std::exception {
public:
    const char* what() const noexcept override { return "canceled"; }
};
