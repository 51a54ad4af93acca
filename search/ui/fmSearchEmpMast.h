#pragma once
// The employee lookup: a modal dialog in which the user picks one employee of the employee
// master table, by typing into the incremental search boxes or by sorting with the column
// titles. When a choice is already made it offers to remove it. The person search picks
// its agency case officer with it.

#include "data/ui/MbkThemeForm.h"
#include "search/EmployeeLookupData.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableView;
class TQvDataSetModel;
class TQvGridSorter;
class TQvSQLDatabase;
struct TSearchContext;

// The search box that a typed start key goes to.
enum class TqvSearchField { sfName, sfCallNo, sfPerNo, sfUnit };

class TfrmSearchEmpMast : public TMbkThemeForm<QDialog> {
    Q_OBJECT

public:
    // Lets the user pick an employee of the connection's employee master table. sPerNo brings
    // the current choice: when there is one, the lookup opens on it and offers to remove it,
    // unless removalPrevention (the caller's text) says why that is not allowed. A key that is
    // not null starts an incremental search in the box of searchField. True when the user
    // confirmed: sPerNo, and those of sName, sCallNo, sUnit and sAgency that are given, then
    // hold the chosen employee, or are empty when the choice was removed. Errors of the query
    // propagate.
    static bool LookUpEmployee(const TSearchContext& context, const QString& description,
                               TQvSQLDatabase& connection, QChar key, TqvSearchField searchField,
                               const QString& removalPrevention, QString& sPerNo, QString* sName = nullptr,
                               QString* sCallNo = nullptr, QString* sUnit = nullptr,
                               QString* sAgency = nullptr);

    // The context must outlive the dialog.
    explicit TfrmSearchEmpMast(const TSearchContext& context, QWidget* parent = nullptr);
    ~TfrmSearchEmpMast() override;

    // What the dialog is about ("Agency Case Officer"; "Person" when empty), the current
    // choice, and the start of an incremental search; then opens the employees.
    void Prepare(const QString& description, TQvSQLDatabase& connection, const QString& perNo, QChar key,
                 TqvSearchField searchField, const QString& removalPrevention);

    TQvGridSorter& Sorter() const { return *FSorter; }
    TQvMSQuery& qryEmpMast() { return FEmployees.Query(); }

    // The chosen employee once the dialog closed with OK; all empty when the choice was removed.
    QString PersonPerNo, PersonName, PersonCallNo, PersonUnit, PersonAgency;

    // OK: the chosen employee, or the removal when confirmed; the dialog stays open otherwise.
    void accept() override;
    // Showing the dialog the first time starts the search.
    void setVisible(bool visible) override;

protected:
    void UpdateFormFont() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    QLineEdit* NewSearchBox(const char* name);
    void LayOutColumns();
    // Sorted by name, on the current choice or searching from the start key.
    void StartSearch();
    void GridAfterSort();
    // The box of a column ("Name" for edName); none for any other column.
    QLineEdit* SearchBox(const QString& column) const;
    static QString ColumnOf(const QLineEdit& box);
    // Sorts by the box's column and empties the other boxes, so that one search is active.
    void BeginSearch(QLineEdit& box);
    void IncrementalSearch(const QLineEdit& box);
    bool SearchBoxKeyPress(QLineEdit& box, const QKeyEvent& event);
    bool GridKeyPress(const QKeyEvent& event);
    void ClearSearchBoxes(const QLineEdit* except = nullptr);
    void MoveRow(int step);
    bool ConfirmRemoval();
    void Remove();

    const TSearchContext& FContext;
    QChar FKey;
    TqvSearchField FSearchField = TqvSearchField::sfName;
    QString FDescription;
    QString FRemovalPrevention;
    bool FDeletePerson = false;
    bool FStarted = false;

    TEmployeeLookupData FEmployees;
    // Goes before the query, which it shows; the grid then shows nothing until it goes too.
    std::unique_ptr<TQvDataSetModel> FModel;
    QList<QLineEdit*> FSearchBoxes;
    QCheckBox* FckDisableFormatting;
    QTableView* FgrdEmpMast;
    QPushButton* FbtnOK;
    QPushButton* FbtnCancel;
    QPushButton* FbtnRemove;
    TQvGridSorter* FSorter;
};
