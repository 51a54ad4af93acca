#pragma once
// Sorting a grid by its column titles: a click on a title sorts the grid's query by that
// column, a second click on the same title reverses the order. The query is read again with
// the new ORDER BY, and the sorted column's title shows the direction.

#include "data/QvErrors.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class IMessageUI;
class QTableView;
class TQvCustomMSQuery;
class TQvDataSetModel;

// A column that cannot be sorted.
class EGridSorterError : public EQvError {
public:
    using EQvError::EQvError;
};

class TQvGridSorter : public QObject {
    Q_OBJECT

public:
    using TQvGridSorterEvent = std::function<void(TQvGridSorter&)>;

    // The grid shows a query through a TQvDataSetModel (BindTableView); fails with
    // EGridSorterError otherwise. The sorter lives as long as the grid.
    TQvGridSorter(QTableView& grid, IMessageUI& ui);

    QTableView& Grid() const { return FGrid; }
    // The query that the grid shows; none once the query or its model is gone.
    TQvCustomMSQuery* DataSet() const;
    bool SortDescending() const { return FSortDescending; }
    const QString& SortFieldName() const { return FSortFieldName; }
    const QString& SortFieldDisplayLabel() const { return FSortFieldDisplayLabel; }
    // The ORDER BY list last applied.
    const QString& SortExpression() const { return FSortExpression; }

    // How columns sort that do not sort by themselves alone: entries "column=ORDER BY list",
    // where the list may hold the column's title in brackets ("Unit=[Unit]Unit,Name").
    QStringList& AltSortDefs() { return FAltSortDefs; }
    // Columns, separated by commas, that every sort ends with unless it holds them already.
    QString SecondarySortFields;

    // Sorts by the column, a field of the query or a column of AltSortDefs. Fails with
    // EGridSorterError for a column that cannot be sorted; the order then stays as it was.
    void SetSortOrder(const QString& sortFieldName, bool sortDescending);

    // Raised before a title click sorts, and after every sort.
    TQvGridSorterEvent BeforeSort;
    TQvGridSorterEvent AfterSort;

private:
    void TitleClick(int section);
    // The sort column's title shows the direction; every other title none.
    void UpdateTitleImages();
    std::optional<QString> AltSortDef(const QString& column) const;
    QString DisplayLabel(int field) const;

    QTableView& FGrid;
    // The grid's model and query may go before the grid does.
    QPointer<TQvDataSetModel> FModel;
    IMessageUI& FUi;
    bool FSortDescending = false;
    QString FSortFieldName;
    QString FSortFieldDisplayLabel;
    QString FSortExpression;
    QStringList FAltSortDefs;
};
