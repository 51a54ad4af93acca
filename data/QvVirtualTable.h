#pragma once
// A table held only in memory: its columns are copied from another dataset or added
// by code; rows are appended, edited and deleted in memory and survive closing.

#include "data/DataSet.h"

class TQvVirtualTable : public TDataSet {
    Q_OBJECT

public:
    using TDataSet::TDataSet;

    // Takes the columns of source (which must be open) as the table's own; the table must be closed.
    void AssignStructure(const TDataSet& source);
    // Appends a column; the table must be closed.
    void AddField(const QString& name, TFieldType type, int size = 0);
    // Removes every row.
    void Clear();

protected:
    std::vector<TColumnInfo> OpenCursor() override;
    bool FetchRow(TRow& row) override;
    void InternalClose() override;

private:
    void CheckClosed() const;

    std::vector<TColumnInfo> FStructure;
    std::vector<TRow> FStore;  // rows kept while the table is closed
    size_t FNextStored = 0;
};
