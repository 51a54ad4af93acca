#pragma once
// Writes a series of master records (persons, businesses, vehicles or vessels) in creation
// order, planting groups of duplicates and near-misses among them. A planted group's first
// record is an ordinary new one; its other members follow some records later (a duplicate
// is entered after the record it repeats), made from the first. Only the members still to
// come are kept in memory, so memory does not grow with the number of records.

#include "site/PlantManifest.h"
#include "site/RecordSeries.h"
#include "site/SeedRandom.h"

#include <functional>
#include <memory>
#include <queue>

struct TPlantMember {
    int Role = 0;  // the record type's role; 0 is an ordinary record
    QString Kind;  // the manifest kind the member is listed under
};

struct TPlantType {
    QString Reason;  // written to the manifest
    double Share;    // chance per new record, as a share of the duplicate rate
    bool Forced;     // planted at least once whenever the duplicate rate is above zero
    std::function<std::vector<TPlantMember>(TSeedRandom&)> Members;
};

// How a record is written: whether it is a later member of a planted duplicate group, and
// which one of them in the whole series (so that the references to duplicates can be spread
// over every referring table).
struct TEmission {
    bool Duplicate = false;
    qint64 DuplicateOrdinal = 0;
};

template <typename TRecord>
class IMasterRecords {
public:
    virtual ~IMasterRecords() = default;
    virtual TRecord Fresh(qint64 index) = 0;
    // Turns a fresh record into the first member of a planted group in role.
    virtual void Shape(TRecord& record, int role) = 0;
    // A later member of a planted group in role, made from the group's first record.
    virtual TRecord Derive(const TRecord& first, qint64 index, int role) = 0;
    virtual void Write(const TRecord& record, qint64 index, const TEmission& emission) = 0;
};

template <typename TRecord>
class TMasterSeries {
public:
    TMasterSeries(IMasterRecords<TRecord>& records, const TRecordSeries& series, TSeedRandom& random,
                  QString recordType, double duplicateRate, std::vector<TPlantType> plants,
                  TPlantManifest& manifest)
        : FRecords(records),
          FSeries(series),
          FRandom(random),
          FRecordType(std::move(recordType)),
          FRate(duplicateRate),
          FPlants(std::move(plants)),
          FManifest(manifest),
          FMaxDelay(std::clamp<qint64>(series.Count() / 20, 1, 2000)) {
        qint64 forced = 0;
        for (const TPlantType& plant : FPlants)
            forced += plant.Forced ? 1 : 0;
        for (const TPlantType& plant : FPlants) {
            // Forced groups are spread over the first half of the series.
            FForcedAt.push_back(plant.Forced && FRate > 0
                                    ? series.Count() * static_cast<qint64>(FForcedAt.size() + 1) /
                                          (2 * (forced + 1))
                                    : -1);
        }
    }

    void Run() {
        for (qint64 index = 0; index < FSeries.Count(); ++index) {
            if (!FPending.empty() && (FPending.top().Due <= index ||
                                      static_cast<qint64>(FPending.size()) >= FSeries.Count() - index))
                EmitPending(index);
            else
                EmitNew(index);
        }
    }

private:
    struct TGroup {
        const TPlantType* Type;
        std::vector<TPlantMember> Members;
        std::vector<qint64> Indexes;
        size_t Missing;
    };
    struct TPendingMember {
        qint64 Due;
        qint64 Order;
        std::shared_ptr<TGroup> Group;
        std::shared_ptr<const TRecord> First;
        size_t Member;
        bool operator>(const TPendingMember& other) const {
            return Due != other.Due ? Due > other.Due : Order > other.Order;
        }
    };

    void EmitNew(qint64 index) {
        TRecord record = FRecords.Fresh(index);
        const TPlantType* plant = ChoosePlant(index);
        std::vector<TPlantMember> members;
        if (plant)
            members = plant->Members(FRandom);
        // Every member still to come must find a place before the series ends.
        if (!plant || static_cast<qint64>(FPending.size() + members.size()) > FSeries.Count() - index) {
            FRecords.Write(record, index, {});
            return;
        }
        MarkPlanted(plant);
        FRecords.Shape(record, members[0].Role);
        auto group = std::make_shared<TGroup>(
            TGroup{plant, members, std::vector<qint64>(members.size()), members.size()});
        Emit(record, index, *group, 0);
        const auto first = std::make_shared<const TRecord>(std::move(record));
        for (size_t member = 1; member < members.size(); ++member)
            FPending.push({index + FRandom.Between(1, FMaxDelay), FOrder++, group, first, member});
    }

    void EmitPending(qint64 index) {
        const TPendingMember pending = FPending.top();
        FPending.pop();
        const TRecord record =
            FRecords.Derive(*pending.First, index, pending.Group->Members[pending.Member].Role);
        Emit(record, index, *pending.Group, pending.Member);
    }

    void Emit(const TRecord& record, qint64 index, TGroup& group, size_t member) {
        TEmission emission;
        emission.Duplicate = member > 0 && group.Members[member].Kind == DuplicatesKind;
        if (emission.Duplicate)
            emission.DuplicateOrdinal = FDuplicates++;
        FRecords.Write(record, index, emission);
        group.Indexes[member] = index;
        if (--group.Missing == 0)
            WriteManifest(group);
    }

    const TPlantType* ChoosePlant(qint64 index) {
        if (FRate <= 0)
            return nullptr;
        for (size_t i = 0; i < FPlants.size(); ++i) {
            if (FForcedAt[i] >= 0 && index >= FForcedAt[i])
                return &FPlants[i];
        }
        const double draw = FRandom.Unit();
        double sum = 0;
        for (const TPlantType& plant : FPlants) {
            sum += FRate * plant.Share;
            if (draw < sum)
                return &plant;
        }
        return nullptr;
    }

    void MarkPlanted(const TPlantType* plant) { FForcedAt[static_cast<size_t>(plant - FPlants.data())] = -1; }

    // One line per kind among the members, in the order the kinds first appear; the numbers
    // of a line in the order the records were created.
    void WriteManifest(const TGroup& group) {
        QStringList kinds;
        for (const TPlantMember& member : group.Members) {
            if (!kinds.contains(member.Kind))
                kinds.append(member.Kind);
        }
        std::vector<TPlantedGroup> lines;
        for (const QString& kind : kinds) {
            std::vector<qint64> indexes;
            for (size_t i = 0; i < group.Members.size(); ++i) {
                if (group.Members[i].Kind == kind)
                    indexes.push_back(group.Indexes[i]);
            }
            std::sort(indexes.begin(), indexes.end());
            QStringList numbers;
            for (const qint64 index : indexes)
                numbers.append(FSeries.Number(index));
            lines.push_back({FRecordType, kind, group.Type->Reason, numbers});
        }
        FManifest.Write(std::move(lines));
    }

    IMasterRecords<TRecord>& FRecords;
    const TRecordSeries& FSeries;
    TSeedRandom& FRandom;
    QString FRecordType;
    double FRate;
    std::vector<TPlantType> FPlants;
    TPlantManifest& FManifest;
    qint64 FMaxDelay;
    std::vector<qint64> FForcedAt;
    std::priority_queue<TPendingMember, std::vector<TPendingMember>, std::greater<>> FPending;
    qint64 FOrder = 0;
    qint64 FDuplicates = 0;
};

// The members of an ordinary group of duplicates: 2 to 4 records.
inline std::vector<TPlantMember> DuplicateGroupMembers(TSeedRandom& random) {
    std::vector<TPlantMember> members(static_cast<size_t>(random.Between(2, 4)),
                                      TPlantMember{0, DuplicatesKind});
    return members;
}

// A plant of two records, the first in role first and the other in role other, both listed
// under kind; forced, so that every site has one.
inline TPlantType PairPlant(const char* reason, double share, int first, int other, const QString& kind) {
    return {QLatin1String(reason), share, true, [first, other, kind](TSeedRandom&) {
                return std::vector<TPlantMember>{{first, kind}, {other, kind}};
            }};
}
