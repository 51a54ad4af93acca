#pragma once
// The list of saved searches beside the search results: the logged-in user's searches of the
// current record type, sorted by name, each with the search's summary as its tip. Saving adds
// "Search N" (the smallest free number) and opens its name for editing; a search is opened by
// a double click, Enter or "Open", renamed in place (a name another search has is refused),
// deleted without asking, and the list read again with "Refresh".

#include "search/SavedSearches.h"

#include <QFrame>
#include <QTimer>

#include <functional>

class IMessageUI;
class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QMenu;
class TdtmAccess;
class TSavedSearchItem;

using TQvOpenSearchEvent = std::function<void(const QString& searchState)>;

class TfraSavedSearches : public QFrame {
    Q_OBJECT

public:
    // Lists the searches of the user that access logs in (none before that), over its
    // employee connection; a mobile station has no connection, and using the list fails.
    TfraSavedSearches(IMessageUI& ui, TdtmAccess* access, QWidget* parent = nullptr);
    ~TfraSavedSearches() override;

    // Raised with the search string of the search to open.
    TQvOpenSearchEvent OnOpenSearch;

    TQvSQLDatabase* Connection() const { return FTable.Connection(); }
    void SetConnection(TQvSQLDatabase* connection) { FTable.SetConnection(connection); }
    // The list's keys: writing either reads the list again.
    const QString& ProgramName() const { return FProgramName; }
    void SetProgramName(const QString& value);
    const QString& PerNo() const { return FPerNo; }
    void SetPerNo(const QString& value);
    // The window's colours, or white on black.
    bool UseWindowsFontsAndColors() const { return FUseWindowsFontsAndColors; }
    void SetUseWindowsFontsAndColors(bool value);

    // Stores the search under a new name and opens the name for editing.
    void SaveSearch(const QString& searchState, const QString& searchSummary);
    void LoadSearchList();
    // Reads the list again, keeping the selected search selected.
    void RefreshSavedList();

    QGroupBox* gbSavedSearches() const { return FgbSavedSearches; }
    QListWidget* lvSavedSearches() const { return FlvSavedSearches; }
    QAction* actOpen() const { return FactOpen; }
    QAction* actDelete() const { return FactDelete; }
    QAction* actRename() const { return FactRename; }
    QAction* actRefresh() const { return FactRefresh; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    TSavedSearchItem* SelectedItem() const;
    // Reads the rows into the list; nothing without a connection.
    void FillList();
    void OpenSelected();
    void DeleteSelected();
    void RenameSelected();
    void ItemRenamed(QListWidgetItem* item);
    void ScrollToSelected();

    IMessageUI& FUi;
    TSavedSearchTable FTable;
    QString FProgramName;
    QString FPerNo;
    bool FUseWindowsFontsAndColors = false;
    // Shows the renamed search once the list has sorted it into place.
    QTimer FMakeVisibleTimer;

    QGroupBox* FgbSavedSearches;
    QListWidget* FlvSavedSearches;
    QMenu* FpmSavedSearches;
    QAction* FactOpen;
    QAction* FactDelete;
    QAction* FactRename;
    QAction* FactRefresh;
};
