#pragma once
// A grid view of one of a merge's datasets (the search results or the selection): only the
// columns that the record type includes, each under its alias, rows selected whole, nothing
// edited in place. A Boolean column named as the marker column (the selection's Main) comes
// first and shows as a check box. The columns are laid out again whenever the dataset
// opens with its columns afresh.

#include <QTableView>

class TDataSet;
class TMergeFieldList;
class TQvDataSetModel;

class TMergeGridView : public QTableView {
    Q_OBJECT

public:
    // include must outlive the view; markerColumn may be empty.
    TMergeGridView(TDataSet& dataSet, const TMergeFieldList& include, QString markerColumn,
                   QWidget* parent = nullptr);

    TQvDataSetModel& Model() const { return *FModel; }
    // The position in the model of the marker column; -1 when the dataset has none.
    int MarkerColumn() const;

private:
    void LayOutColumns();

    TQvDataSetModel* FModel;
    const TMergeFieldList& FInclude;
    QString FMarkerColumn;
};
