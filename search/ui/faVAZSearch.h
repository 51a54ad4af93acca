#pragma once
// The base of the record types' search frames: a page control with the subclass's pages and
// its own "Advanced (&9)" page with the summary, the result count, "Adv Search" and the
// buttons Search (F8), Save Search (F9) and Clear (F10). It owns the frame's filter list and
// runs the search cycle: read the controls, put the condition and the row limit into the
// search dataset's statement, open it, show the count and warn at the limit. Its search
// string (page, advanced mode, filter states) is what saved searches store and replay.
//
// A subclass adds its pages with AddSearchPage, creates its filters (helpers NewTextFilter,
// NewLookupFilter, NewSubQueryFilter) in CreateFilters, which its constructor calls, connects
// its controls to the handlers EditExit, LookupComboCloseup, CheckBoxClick and
// DatePickerCloseUp, and implements InitializeDataset.

#include "search/FilterControls.h"
#include "search/utFilter.h"

#include <QFrame>

#include <functional>

class IMessageUI;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TDataSet;
class TdtmAccess;
class TdtmMastCfg;
class EDatabaseError;
class TNullableSpinBox;
class TReportNumberEdit;

// What a search frame needs of the program.
struct TSearchContext {
    IMessageUI& Ui;        // message boxes
    TdtmMastCfg& MastCfg;  // the agency's abbreviation of report numbers, lookup tables
    TdtmAccess* Access;    // the logged-in user; none in a frame without one
    TClock Clock = SystemClock();
};

// The prefix that an empty report-number edit of the kind ("MNI", "PER", ...) receives: the
// agency's abbreviation, the year in two digits and the kind.
QString DefaultKeyPrefix(const TSearchContext& context, const QString& kind);

using TQvSaveSearchEvent = std::function<void(const QString& searchState, const QString& searchSummary)>;

class TfraVAZSearch : public QFrame {
    Q_OBJECT

public:
    explicit TfraVAZSearch(TSearchContext context, QWidget* parent = nullptr);
    ~TfraVAZSearch() override;

    TQvCustomMSQuery* DataSet() const { return FFilterList.DataSet; }
    void SetDataSet(TQvCustomMSQuery* dataSet) { FFilterList.DataSet = dataSet; }
    TFilterList& FilterList() { return FFilterList; }

    // Raised by Save Search with the search string and its summary.
    TQvSaveSearchEvent OnSaveSearch;
    // Raised after a search that ran.
    std::function<void()> OnSearchComplete;

    // The active page, "1" or "0" for advanced mode, and the filters' state; reading it reads
    // the controls and makes SearchSummary. Writing it restores all of that and runs the search.
    QString SearchString();
    void SetSearchString(const QString& value);
    // The summary made by the last reading of SearchString, headed by the page's name.
    const QString& SearchSummary() const { return sSearchSummary; }

    bool AdvancedSearchEnabled() const { return FAdvancedSearchEnabled; }
    // In advanced mode the filters of every visited page combine, and the Advanced page lists them.
    virtual void SetAdvancedSearchEnabled(bool value);

    // Gives the frame its search dataset and shows it empty.
    virtual void InitializeDataset(TQvCustomMSQuery* dataSet) = 0;
    virtual void ExecuteSearch();
    virtual void ClearSearchResults();
    void ClearAll();
    void FocusFirstSearchField();
    // Shows the page without the logic of a page the user chose.
    void ActivatePage(int index);
    // The dataset's row count; red at the row limit, and with showWarning a warning box.
    void UpdateResultCountDisplay(bool showWarning);

    // What Search (F8), Save Search (F9) and Clear (F10) run.
    void actApplyExecute();
    void actSaveExecute();
    virtual void actClearAllExecute() { ClearAll(); }
    // Replace what the button and the key of Search or Save Search run; the main window's
    // handlers call actApplyExecute and actSaveExecute themselves.
    void SetApplyHandler(std::function<void()> handler) { FApplyHandler = std::move(handler); }

    // The frame's actions, whose keys F8, F9 and F10 work while the frame is shown. A main
    // window that puts them in its menus uses these same actions.
    QAction* actApply() const { return FactApply; }
    QAction* actSave() const { return FactSave; }
    QAction* actClearAll() const { return FactClearAll; }
    QTabWidget* pcSearch() const { return FpcSearch; }
    QWidget* tsAdvancedSearch() const { return FtsAdvancedSearch; }
    QLabel* lblCount() const { return FlblCount; }
    QLabel* lblResultCount() const { return FlblResultCount; }

    // New filters, not yet in a list: a prefix match on a text, enabled; a lookup's (or mapped
    // combo box's) value, exact, enabled; a sub-query whose condition the given filters make.
    static std::unique_ptr<TStringFilter> NewTextFilter(const QString& fieldName, const QString& title,
                                                        int groupIndex,
                                                        std::shared_ptr<IFilterTextControl> edit);
    static std::unique_ptr<TStringFilter> NewLookupFilter(const QString& fieldName, const QString& title,
                                                          int groupIndex,
                                                          std::shared_ptr<IFilterTextControl> lookup);
    static std::unique_ptr<TStringFilter> NewComboFilter(const QString& fieldName, const QString& title,
                                                         int groupIndex,
                                                         std::shared_ptr<IFilterTextControl> comboBox) {
        return NewLookupFilter(fieldName, title, groupIndex, std::move(comboBox));
    }
    // A lookup's (or mapped combo box's) value compared as the start of the column, enabled.
    static std::unique_ptr<TStringFilter> NewTextLookupFilter(const QString& fieldName, const QString& title,
                                                              int groupIndex,
                                                              std::shared_ptr<IFilterTextControl> lookup);
    template <typename... TFilters>
    static std::unique_ptr<TSubQueryFilter> NewSubQueryFilter(const QString& fieldName,
                                                              const QStringList& sql, int groupIndex,
                                                              std::unique_ptr<TFilters>... filters) {
        std::vector<std::unique_ptr<TFilter>> subFilters;
        (subFilters.push_back(std::move(filters)), ...);
        return NewSubQueryFilter(fieldName, sql, groupIndex, std::move(subFilters));
    }
    static std::unique_ptr<TSubQueryFilter> NewSubQueryFilter(const QString& fieldName,
                                                              const QStringList& sql, int groupIndex,
                                                              std::vector<std::unique_ptr<TFilter>> filters);

protected:
    virtual void CreateFilters(TFilterList& filterList) = 0;
    virtual void BeforeSearch() {}
    virtual void DoSearchComplete();

    // Adds a page of search controls before the Advanced page; its position is its filters' group.
    int AddSearchPage(QWidget* page, const QString& caption);
    void UpdateSummary();
    // Lets pending paint and timer events run, but no input.
    static void ProcessPendingEvents();

    // Handlers for the subclass's controls. While a program's search runs they do nothing: a
    // control that loses the focus then must not change what the program asked for.
    void EditExit() { ReadControls(); }
    void LookupComboCloseup() { ReadControls(); }
    void CheckBoxClick();
    void DatePickerCloseUp() { CheckBoxClick(); }

    // A typed text that no row describes becomes an item that maps to itself.
    static void AddTypedComboItem(QComboBox& comboBox, TDataSet& dataSet,
                                  const QString& descriptionField = QStringLiteral("Description"));
    // An editable combo box of choices (Id mapped from Description) read from the dataset when
    // entered; on leaving, a typed text becomes a choice of its own and the filters are updated,
    // then afterLeaving runs.
    QComboBox* NewChoiceComboBox(const QString& name, int maxLength, QWidget* parent,
                                 std::function<TDataSet&()> choices, std::function<void()> afterLeaving = {});
    // A year from 1900 to the year after the current one, or empty.
    TNullableSpinBox* NewYearSpinBox(const QString& name, QWidget* parent);

    // An edit of report numbers of the kind ("MNI", "MBI", "MVI", "MHI") with the agency's prefix,
    // named edt + kind + Number, and its check box "Disable Formatting"; leaving the edit updates
    // the filters.
    struct TReportNumberControls {
        TReportNumberEdit* Edit;
        QCheckBox* DisableFormatting;
    };
    TReportNumberControls NewReportNumberEdit(const QString& kind, QWidget* parent);
    QString DefaultKeyPrefix(const QString& kind) const;

    // Runs the search on the filters' values as a program set them, without reading the
    // controls first: a control (a lookup without that choice, a short edit) must not change them.
    void ExecuteSearchOnFilterValues();
    // What InitializeDataset does in a frame whose first page counts from the start: takes the
    // dataset, shows it empty and enables the first page's filters.
    void InitializeDatasetOnFirstPage(TQvCustomMSQuery* dataSet);
    // Searches the filter's page for the value, every other filter off and empty; true when a
    // row was found.
    bool SearchForValue(TStringFilter& filter, const QString& value);
    bool RecordFound() const;

    // Stores the mode and shows it, without the logic of a page the user chose.
    void ApplyAdvancedMode(bool value);

    const TSearchContext& Context() const { return FContext; }

    // Enter in any of the frame's controls runs the search.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    void TabChanged();
    // Copies the controls' values into the filters, unless a program's search runs.
    void ReadControls();
    void HandleFullTextError(const EDatabaseError& error);
    // Runs a handler of a button or key; a failure is shown, not passed to Qt.
    void RunGuarded(const std::function<void()>& handler);
    void Apply();
    void Save();

    TSearchContext FContext;
    TFilterList FFilterList;
    QString sSearchSummary;
    bool FAdvancedSearchEnabled = false;
    bool FReadControlsOnSearch = true;
    std::function<void()> FApplyHandler;

    QTabWidget* FpcSearch;
    QWidget* FtsAdvancedSearch;
    QPlainTextEdit* FmmSummary;
    QLabel* FlblCount;
    QLabel* FlblResultCount;
    QCheckBox* FckAdvancedSearchEnabled;
    QPushButton* FbtnApply;
    QPushButton* FbtnSave;
    QPushButton* FbtnClearAll;
    QAction* FactApply;
    QAction* FactSave;
    QAction* FactClearAll;
};
