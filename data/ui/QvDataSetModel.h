#pragma once
// Presents any dataset to a QTableView: one column per field, one row per record.
// The dataset owns the data and the edit buffer; the model only adapts it and follows
// its signals. Boolean fields show as check boxes; a column marked checkable toggles
// its field on the clicked row (edit, set, post).

#include "data/DataSet.h"
#include "data/QvErrors.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QSet>

class QTableView;

class TQvDataSetModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TQvDataSetModel(TDataSet* dataSet = nullptr, QObject* parent = nullptr);

    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* dataSet);

    // The column title of a field; without one the field name shows.
    void SetCaption(const QString& fieldName, const QString& caption);
    // Lets the user toggle the check box of a Boolean field.
    void SetCheckable(const QString& fieldName, bool checkable);

    // Moves the dataset to the row; false when the dataset refused (the error goes to DataSetError).
    // Ignored while the model follows a change of the dataset's rows: the view's current row
    // shifts with them, and the dataset says afterwards where its cursor is.
    bool MoveTo(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

Q_SIGNALS:
    // The dataset's current row moved while it is shown (-1: no row).
    void CurrentRowChanged(int row);
    // A change made through the model failed and was undone; the owner shows the error.
    void DataSetError(const EQvError& error);

private:
    // Whether the dataset's rows can be shown: open and able to move back and forth.
    bool Showing() const;
    bool IsBoolean(int column) const;
    bool IsCheckable(int column) const;
    void Reset();
    void OnRowChanged(int row);
    void OnRowInserted(int row);
    void OnRowRemoved(int row);
    void OnCurrentChanged(int row);

    QPointer<TDataSet> FDataSet;
    // What the view was last told; the dataset changes first and tells the model afterwards.
    int FRowCount = 0;
    int FColumnCount = 0;
    bool FFollowingRows = false;
    QHash<QString, QString> FCaptions;  // by upper-cased field name
    QSet<QString> FCheckable;           // upper-cased field names
};

// Shows the model in the view, one selected row at a time, and keeps the view's current
// row and the dataset's cursor in step both ways.
void BindTableView(QTableView& view, TQvDataSetModel& model);
