#pragma once
// Every place of the site that refers to a master record by its number, per merge type:
// the rows of Cfg..CfgMergeFields, from which the merge's find/replace learns what to
// rewrite. The seed writes references into each of them.
//
// Not listed on purpose: MNI_CURRENT_ID (the person merge moves it itself, after the
// find/replace) and the link tables that name records by unique key (VehiclePerson, ...).

#include <QString>

#include <vector>

struct TConfiguredMergeField {
    QString MergeType;  // "MNI", "MBI", "MVI" or "MHI"
    QString Database;
    QString Table;
    QString Field;
    bool Include = true;

    // "Database.Table.Field"
    QString Id() const { return Database + u'.' + Table + u'.' + Field; }
};

// In the order the rows are written.
const std::vector<TConfiguredMergeField>& MergeFieldCatalog();
// The included fields of one merge type.
std::vector<TConfiguredMergeField> MergeFieldsOf(const QString& mergeType);
// The Id of the field that the duplicate with this ordinal must be referred to in: the
// fields take turns, so that every field refers to some duplicate.
QString FieldInTurn(const std::vector<TConfiguredMergeField>& fields, qint64 ordinal);
