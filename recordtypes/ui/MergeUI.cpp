#include "recordtypes/ui/MergeUI.h"

#include "data/QvErrors.h"
#include "recordtypes/ui/MergeGridView.h"

namespace {

const QString NoMergeText =
    QStringLiteral("TMergeUI desendant must assign a TMerge descendant to FMerge in constructor");
const QString AlreadyRegisteredText = QStringLiteral("Merge class name %1 already registered");

}  // namespace

TMergeUI::TMergeUI(std::unique_ptr<TMerge> merge, std::unique_ptr<TfraVAZSearch> searchFrame,
                   QPixmap appBitmap)
    : FMerge(std::move(merge)), FSearchFrame(std::move(searchFrame)), FAppBitmap(std::move(appBitmap)) {
    if (!FMerge || !FSearchFrame)
        throw EQvError(NoMergeText);
}

TMergeUI::~TMergeUI() = default;

void TMergeUI::PerformMerge() {
    LoadMerge();
    FMerge->PerformMerge();
}

void TMergeUI::CreateGridView(QWidget* parent) {
    ColumnsSized = false;
    TMergeData& data = MergeData();
    FMergeSearchView =
        std::make_unique<TMergeGridView>(data.SearchDataSet(), data.IncludeFieldList(), QString(), parent);
    FMergeSearchView->setObjectName(QStringLiteral("MergeSearchView"));
    FMergeSelectionView = std::make_unique<TMergeGridView>(data.SelectionDataSet(), data.IncludeFieldList(),
                                                           data.MainColumnName(), parent);
    FMergeSelectionView->setObjectName(QStringLiteral("MergeSelectionView"));
}

void TMergeUI::UpdateSearchGridColumnWidth() {
    if (FMergeSearchView)
        FMergeSearchView->resizeColumnsToContents();
}

void TMergeUI::UpdateSelectionGridColumnWidth() {
    if (FMergeSelectionView)
        FMergeSelectionView->resizeColumnsToContents();
}

// ---- the registry ----

void TMergeUIRegistry::RegisterMergeUIClass(const QString& caption, TMergeUIClass adapterClass) {
    if (FindMergeUIClass(caption))
        throw EQvError(AlreadyRegisteredText.arg(u'\'' + caption + u'\''));
    FEntries.push_back({caption, std::move(adapterClass)});
}

const TMergeUIClass* TMergeUIRegistry::FindMergeUIClass(const QString& caption) const {
    for (const TEntry& entry : FEntries) {
        if (entry.Caption.compare(caption, Qt::CaseInsensitive) == 0)
            return &entry.AdapterClass;
    }
    return nullptr;
}
