#pragma once
// The program's main window. On the left the tree of record types; on the right the current
// type's search frame above the search results (with the saved searches beside them) and the
// selection; at the bottom the progress of a merge and the buttons Stop Merge and Merge. It
// makes one adapter per registered record type, logs the user in when first shown, and runs
// searches, the duplicates browser, the selection, the merge and the automatic merge of the
// current type. While a merge runs the window is "in process": everything but Stop Merge is
// disabled, the progress shows, and Esc or closing does nothing.

#include "app/ZudAruvu.h"
#include "data/ui/MbkThemeForm.h"
#include "recordtypes/ui/MergeUI.h"

#include <QKeySequence>
#include <QMainWindow>

#include <map>
#include <memory>
#include <vector>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TfraSavedSearches;
class TMergeSplitter;
class TShell;
struct TDataModules;

// The first Ctrl+key that the caption's letters and digits (in order) offer and no entry has
// taken, else the first free of Ctrl+A to Ctrl+Y; none when all are taken.
QKeySequence ChooseApplicationShortcut(const QString& caption, const QList<QKeySequence>& taken);

class TfrmMerge : public TMbkThemeForm<QMainWindow> {
    Q_OBJECT

public:
    TfrmMerge(TShell& shell, TDataModules& modules, const TMergeUIRegistry& registry);
    ~TfrmMerge() override;

    // Sets every action's enabled state by its rule; runs whenever the event loop goes idle.
    void UpdateActions();

    // The adapter of the record type shown; none before the login.
    TMergeUI* CurrentAdapter() const { return FCurrentAdapter; }
    TMergeUI* Adapter(const QString& caption) const;
    bool InProcess() const { return FInProcess; }
    const QString& UserName() const { return FUserName; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // ---- construction ----
    // An action of the window, its keys working anywhere in it; handler errors are reported.
    QAction* NewAction(const char* name, const QString& caption, const QString& hint,
                       std::function<void()> handler);
    void BuildLayout();
    void BuildActions();
    void BuildMenus();
    void AddAdapter(const TMergeUIRegistry::TEntry& entry, const TMergeUIContext& context);
    void ConnectAdapter(TMergeUI& adapter);
    void AddApplicationEntry(const QString& caption, const QPixmap& picture);

    // ---- state ----
    void LogIn();
    void SelectRecordType(const QString& caption);
    void UpdateSearchCaption();
    void UpdateSelectionCaption();
    // Space belongs to the control that has the focus in the search frame and in the check box
    // column of the selection; elsewhere it is Find's.
    void UpdateFindShortcut();
    void EnableUserControls(bool value);
    void SetInProcess(bool value);
    // Runs a merge in process: controls disabled but Stop Merge, progress shown.
    void RunInProcess(const std::function<void()>& work);
    void ShowProgress(int pos, int max, const QString& msg);
    // Runs an action's handler; an error goes to the application's handler.
    void Run(const std::function<void()>& handler);
    bool SearchHasRow() const;
    bool SelectionHasRow() const;

    // ---- handlers ----
    void SearchButtonClicked();
    void SearchCompleted();
    void OpenSavedSearch(const QString& searchState);
    void actAddToSelectionExecute();
    void actAddAllToSelectionExecute();
    void actRemoveFromSelectionExecute();
    void actClearSelectionListExecute();
    void actSetMainExecute();
    void actFindDuplicatesExecute();
    void ShowGroup(void (TMerge::*showGroup)());
    void actViewRecordExecute();
    void actMergeExecute();
    void actAutoMergeExecute();
    void ShowMainRecord();

    TShell& FShell;
    TDataModules& FModules;
    QString FUserName;
    bool FInProcess = false;
    bool FLoggedIn = false;
    QKeySequence FFindShortcut;
    TMergeUI* FCurrentAdapter = nullptr;
    // One adapter per record type, by caption; freed before the window's controls.
    std::map<QString, std::unique_ptr<TMergeUI>> FAdapters;
    std::vector<QAction*> FApplicationItems;

    // ---- controls ----
    QTreeWidget* FtvMerge;
    TMergeSplitter* FspMerge;
    QLabel* FpnlTitle;
    QStackedWidget* FpnlSearch;
    QGroupBox* FgbSearch;
    QStackedWidget* FdbgrSearch;
    TfraSavedSearches* FfraSavedSearches;
    QGroupBox* FgbSelection;
    QStackedWidget* FdbgrSelection;
    QLabel* FlblProgress;
    QProgressBar* FpbProgress;
    QPushButton* FbtnStopMerge;
    QPushButton* FbtnMerge;
    QMenu* FmiApplication;
    QMenu* FmiOptions;
    QAction* FmiOptionsSearchEnd;  // the frame's Search, Save Search and Clear stand before it
    QMenu* FpmSearch;
    QMenu* FpmSelection;

    // ---- actions ----
    QAction* FactExit;
    QAction* FactMerge;
    QAction* FactViewRecord;
    QAction* FactAddToSelection;
    QAction* FactAddAllToSelection;
    QAction* FactSetMain;
    QAction* FactRemoveFromSelection;
    QAction* FactClearSelectionList;
    QAction* FactFindDuplicates;
    QAction* FactShowFirstGroup;
    QAction* FactShowPreviousGroup;
    QAction* FactShowNextGroup;
    QAction* FactAutoMerge;
    QAction* FactStopMerge;
    QAction* FactAbout;
    QAction* FactFind;
    QAction* FactHelp;
};

// The start-up's factory of the main window over the record types of registry, which must
// outlive the run.
TMainWindowFactory MainWindowFactory(const TMergeUIRegistry& registry);
