#pragma once
// A record type's adapter to the main window: it bundles what the window shows and runs for
// the type (its merge, its search frame, the grid views of the search results and of the
// selection, its picture and its texts), so that the window names no record type. Adapters
// are made through the registry, by caption, in the order they were registered.

#include "merge/Merge.h"
#include "recordtypes/SharedSettingReader.h"
#include "recordtypes/ui/RecordTypePictures.h"
#include "search/ui/faVAZSearch.h"

#include <QPixmap>

#include <memory>
#include <vector>

class TMergeGridView;

// What the search grid shows.
enum class TSearchState { ssNothing, ssSearch, ssDuplicates };

// What an adapter needs of the program to make its merge and its search frame.
struct TMergeUIContext {
    TSearchContext Search;
    TSiteEnvironment Environment;
    TSharedSettingReader ReadSetting;  // the shared settings module's GetStringValue
};

class TMergeUI {
public:
    virtual ~TMergeUI();
    TMergeUI(const TMergeUI&) = delete;
    TMergeUI& operator=(const TMergeUI&) = delete;

    // The warning shown before an automatic merge.
    virtual QString GetAutoMergeWarning() const = 0;
    // Makes the search frame search for the record, so that the search grid shows it.
    virtual void FindRecordByIdentifier(const QString& recordNo) = 0;
    // Merges the selection onto its main record.
    virtual void PerformMerge();

    void LoadMerge() { FMerge->LoadMerge(); }
    void Validate() const { FMerge->Validate(); }

    // Makes the grid views of the search results and of the selection, children of parent;
    // their columns are the included fields under their aliases, the selection's check box
    // Main first.
    void CreateGridView(QWidget* parent);
    // Fit the columns' widths to their contents.
    void UpdateSearchGridColumnWidth();
    void UpdateSelectionGridColumnWidth();

    TSearchState SearchState = TSearchState::ssNothing;
    // Whether the columns were fitted once since the type first became current.
    bool ColumnsSized = false;

    TMerge& Merge() const { return *FMerge; }
    TMergeData& MergeData() const { return FMerge->MergeData(); }
    TfraVAZSearch& SearchFrame() const { return *FSearchFrame; }
    // Both none until CreateGridView.
    TMergeGridView* MergeSearchView() const { return FMergeSearchView.get(); }
    TMergeGridView* MergeSelectionView() const { return FMergeSelectionView.get(); }
    const QPixmap& AppBitmap() const { return FAppBitmap; }

protected:
    // The search frame works on the merge's search.
    TMergeUI(std::unique_ptr<TMerge> merge, std::unique_ptr<TfraVAZSearch> searchFrame, QPixmap appBitmap);

private:
    // Freed in the opposite order: the views and the frame use the merge's data.
    std::unique_ptr<TMerge> FMerge;
    std::unique_ptr<TfraVAZSearch> FSearchFrame;
    std::unique_ptr<TMergeGridView> FMergeSearchView;
    std::unique_ptr<TMergeGridView> FMergeSelectionView;
    QPixmap FAppBitmap;
};

// An adapter whose frame of class TFrame finds a record by its number with one of its own
// searches; the record type gives that search, its picture's name and its warning.
template <typename TFrame>
class TFrameMergeUI : public TMergeUI {
public:
    using TFindByNumber = bool (TFrame::*)(const QString& recordNo);

    QString GetAutoMergeWarning() const override { return FAutoMergeWarning; }
    void FindRecordByIdentifier(const QString& recordNo) override { (Frame().*FFindByNumber)(recordNo); }

    TFrame& Frame() const { return static_cast<TFrame&>(SearchFrame()); }

protected:
    TFrameMergeUI(std::unique_ptr<TMerge> merge, std::unique_ptr<TFrame> searchFrame,
                  const QString& pictureName, QString autoMergeWarning, TFindByNumber findByNumber)
        : TMergeUI(std::move(merge), std::move(searchFrame), RecordTypePicture(pictureName)),
          FAutoMergeWarning(std::move(autoMergeWarning)),
          FFindByNumber(findByNumber) {}

private:
    QString FAutoMergeWarning;
    TFindByNumber FFindByNumber;
};

// Makes a record type's adapter.
using TMergeUIClass = std::function<std::unique_ptr<TMergeUI>(const TMergeUIContext& context)>;

// The record types the main window offers: adapter classes by caption, in registration order.
class TMergeUIRegistry {
public:
    struct TEntry {
        QString Caption;
        TMergeUIClass AdapterClass;
    };

    // Fails with "Merge class name 'caption' already registered" when the caption (without
    // regard to case) is taken.
    void RegisterMergeUIClass(const QString& caption, TMergeUIClass adapterClass);
    // None for a caption not registered.
    const TMergeUIClass* FindMergeUIClass(const QString& caption) const;
    const std::vector<TEntry>& Entries() const { return FEntries; }

private:
    std::vector<TEntry> FEntries;
};

// The adapter class of TAdapter, made from the context.
template <typename TAdapter>
TMergeUIClass MergeUIClass() {
    return [](const TMergeUIContext& context) -> std::unique_ptr<TMergeUI> {
        return std::make_unique<TAdapter>(context);
    };
}
