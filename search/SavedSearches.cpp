#include "search/SavedSearches.h"

#include "data/QvUniqueID.h"

namespace {

const QStringList ListStatement = {QStringLiteral("SELECT"),
                                   QStringLiteral("  UniqueKey,"),
                                   QStringLiteral("  ProgramName,"),
                                   QStringLiteral("  PerNo,"),
                                   QStringLiteral("  SearchName,"),
                                   QStringLiteral("  SearchState,"),
                                   QStringLiteral("  SearchSummary"),
                                   QStringLiteral("FROM"),
                                   QStringLiteral("  SavedSearches"),
                                   QStringLiteral("WHERE"),
                                   QStringLiteral("  ProgramName = :ProgramName AND"),
                                   QStringLiteral("  PerNo = :PerNo"),
                                   QStringLiteral("ORDER BY"),
                                   QStringLiteral("  SearchName")};

const QString UniqueKeyField = QStringLiteral("UniqueKey");
const QString SearchNameField = QStringLiteral("SearchName");

// A row that cannot be written is not left half-edited, holding its lock.
void PostOrCancel(TDataSet& dataSet) {
    try {
        dataSet.Post();
    } catch (...) {
        dataSet.Cancel();
        throw;
    }
}

}  // namespace

TQvSavedSearch::TQvSavedSearch(QString stateStr, QString summary)
    : TQvSavedSearch(std::move(stateStr), std::move(summary), NewUniqueKey()) {}

TQvSavedSearch::TQvSavedSearch(QString stateStr, QString summary, QString uniqueKey)
    : FStateStr(std::move(stateStr)), FSummary(std::move(summary)), FUniqueKey(std::move(uniqueKey)) {}

QString NextSearchName(const QStringList& names) {
    for (int number = 1;; ++number) {
        const QString name = QStringLiteral("Search %1").arg(number);
        if (!names.contains(name, Qt::CaseInsensitive))
            return name;
    }
}

TSavedSearchTable::TSavedSearchTable() {
    FQuery.Name = QStringLiteral("qrySavedSearches");
    FQuery.SetSQL(ListStatement);
}

std::vector<TSavedSearchTable::TRow> TSavedSearchTable::Open(const QString& programName,
                                                             const QString& perNo) {
    FQuery.Close();
    FProgramName = programName;
    FPerNo = perNo;
    FQuery.ParamByName(QStringLiteral("ProgramName")).Value = programName;
    FQuery.ParamByName(QStringLiteral("PerNo")).Value = perNo;
    FQuery.Open();
    std::vector<TRow> rows;
    for (FQuery.First(); !FQuery.Eof(); FQuery.Next()) {
        const auto text = [this](const char* field) {
            return FQuery.FieldByName(QLatin1String(field)).AsString();
        };
        rows.push_back({text("SearchName"),
                        TQvSavedSearch(text("SearchState"), text("SearchSummary"), text("UniqueKey"))});
    }
    return rows;
}

void TSavedSearchTable::Append(const QString& searchName, const TQvSavedSearch& search) {
    FQuery.Append();
    FQuery.FieldByName(UniqueKeyField).SetValue(search.UniqueKey());
    FQuery.FieldByName(QStringLiteral("ProgramName")).SetValue(FProgramName);
    FQuery.FieldByName(QStringLiteral("PerNo")).SetValue(FPerNo);
    FQuery.FieldByName(SearchNameField).SetValue(searchName);
    FQuery.FieldByName(QStringLiteral("SearchState")).SetValue(search.StateStr());
    FQuery.FieldByName(QStringLiteral("SearchSummary")).SetValue(search.Summary());
    PostOrCancel(FQuery);
}

bool TSavedSearchTable::Locate(const QString& uniqueKey) {
    return FQuery.Active() && FQuery.Locate(UniqueKeyField, uniqueKey);
}

void TSavedSearchTable::Rename(const QString& uniqueKey, const QString& searchName) {
    if (!Locate(uniqueKey))
        return;
    FQuery.Edit();
    FQuery.FieldByName(SearchNameField).SetValue(searchName);
    PostOrCancel(FQuery);
}

void TSavedSearchTable::Delete(const QString& uniqueKey) {
    if (Locate(uniqueKey))
        FQuery.Delete();
}
