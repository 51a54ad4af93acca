#pragma once
// What a site's merges must never leave behind, checked over every configured reference field
// of every record type: a record that vanished has exactly one success row in the merge log; a
// record that remains has none; every row that referred to a record refers to it still, or,
// when that record vanished, to the record it was merged into; no row refers to a vanished
// record; a merged-away person has one MNI_LOG row and one witness identifier; no person has two
// current addresses, nor two primary phones of one type.

#include "tests/support/SiteFixture.h"

#include <QHash>
#include <QSet>

#include <map>
#include <vector>

class TSiteState {
public:
    static TSiteState Read(const TTestSite& site);

    // The problems of the state after merges that started from before; none when it is sound.
    static QStringList Problems(const TSiteState& before, const TSiteState& after);

    struct TLogRow {
        int ErrCode = 0;
        QString ReportNo;
        QString OldReportNo;
    };
    struct TField {
        QString Database, Table, Field, MergeType;
        QHash<QString, QString> Rows;  // the referring row's unique key -> the record number
    };

    std::map<QString, QSet<QString>> Records;  // merge type -> record numbers, upper-cased
    std::vector<TField> Fields;
    QHash<QString, TLogRow> Log;        // by the log row's unique key
    QHash<QString, QString> MniLog;     // MNI_LOG: unique key -> OLD_MNINO
    QHash<QString, QString> Witnesses;  // MNI_ID witness rows: unique key -> ID
    QSet<QString> TwoCurrentRows;       // persons with two current addresses or primary phones of a type
};
