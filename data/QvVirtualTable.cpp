#include "data/QvVirtualTable.h"

void TQvVirtualTable::CheckClosed() const {
    if (Active())
        Fail(QStringLiteral("Cannot change the columns of an open table"));
}

void TQvVirtualTable::AssignStructure(const TDataSet& source) {
    CheckClosed();
    FStructure = source.Columns();
    FStore.clear();
}

void TQvVirtualTable::AddField(const QString& name, TFieldType type, int size) {
    CheckClosed();
    FStructure.push_back({name, type, size});
    for (TRow& row : FStore)
        row.emplace_back();
}

void TQvVirtualTable::Clear() {
    FStore.clear();
    if (Active())
        ClearRows();
}

std::vector<TColumnInfo> TQvVirtualTable::OpenCursor() {
    FNextStored = 0;
    return FStructure;
}

bool TQvVirtualTable::FetchRow(TRow& row) {
    if (FNextStored >= FStore.size()) {
        FStore.clear();
        return false;
    }
    row = std::move(FStore[FNextStored++]);
    return true;
}

void TQvVirtualTable::InternalClose() {
    FStore = Rows();
}
