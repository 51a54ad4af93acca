#include "data/ui/QvDataSetModel.h"

#include <QItemSelectionModel>
#include <QScopedValueRollback>
#include <QTableView>
#include <QTimer>

TQvDataSetModel::TQvDataSetModel(TDataSet* dataSet, QObject* parent) : QAbstractTableModel(parent) {
    SetDataSet(dataSet);
}

void TQvDataSetModel::SetDataSet(TDataSet* dataSet) {
    if (FDataSet)
        disconnect(FDataSet, nullptr, this, nullptr);
    FDataSet = dataSet;
    if (dataSet) {
        connect(dataSet, &TDataSet::DataReset, this, &TQvDataSetModel::Reset);
        connect(dataSet, &TDataSet::RowChanged, this, &TQvDataSetModel::OnRowChanged);
        connect(dataSet, &TDataSet::RowInserted, this, &TQvDataSetModel::OnRowInserted);
        connect(dataSet, &TDataSet::RowRemoved, this, &TQvDataSetModel::OnRowRemoved);
        connect(dataSet, &TDataSet::CurrentChanged, this, &TQvDataSetModel::OnCurrentChanged);
        connect(dataSet, &QObject::destroyed, this, [this] { SetDataSet(nullptr); });
    }
    Reset();
}

void TQvDataSetModel::SetCaption(const QString& fieldName, const QString& caption) {
    FCaptions.insert(fieldName.toUpper(), caption);
    if (FColumnCount > 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, FColumnCount - 1);
}

void TQvDataSetModel::SetCheckable(const QString& fieldName, bool checkable) {
    if (checkable)
        FCheckable.insert(fieldName.toUpper());
    else
        FCheckable.remove(fieldName.toUpper());
}

bool TQvDataSetModel::Showing() const {
    return FDataSet && FDataSet->Active() && !FDataSet->UniDirectional();
}

bool TQvDataSetModel::IsBoolean(int column) const {
    return Showing() && column >= 0 && column < FDataSet->FieldCount() &&
           FDataSet->Columns()[column].DataType == TFieldType::Boolean;
}

bool TQvDataSetModel::IsCheckable(int column) const {
    return IsBoolean(column) && FCheckable.contains(FDataSet->Columns()[column].Name.toUpper());
}

void TQvDataSetModel::Reset() {
    const QScopedValueRollback following(FFollowingRows, true);
    beginResetModel();
    FRowCount = Showing() ? FDataSet->RecordCount() : 0;
    FColumnCount = Showing() ? FDataSet->FieldCount() : 0;
    endResetModel();
}

void TQvDataSetModel::OnRowChanged(int row) {
    if (row >= 0 && row < FRowCount && FColumnCount > 0)
        Q_EMIT dataChanged(index(row, 0), index(row, FColumnCount - 1));
}

void TQvDataSetModel::OnRowInserted(int row) {
    if (!Showing())
        return;
    if (row < 0 || row > FRowCount)
        return Reset();
    const QScopedValueRollback following(FFollowingRows, true);
    beginInsertRows({}, row, row);
    ++FRowCount;
    endInsertRows();
}

void TQvDataSetModel::OnRowRemoved(int row) {
    if (!Showing())
        return;
    if (row < 0 || row >= FRowCount)
        return Reset();
    const QScopedValueRollback following(FFollowingRows, true);
    beginRemoveRows({}, row, row);
    --FRowCount;
    endRemoveRows();
}

void TQvDataSetModel::OnCurrentChanged(int row) {
    if (Showing())
        Q_EMIT CurrentRowChanged(row);
}

bool TQvDataSetModel::MoveTo(int row) {
    if (FFollowingRows || !Showing() || row == FDataSet->RecNo())
        return true;
    try {
        FDataSet->SetRecNo(row);
    } catch (const EQvError& error) {
        Q_EMIT DataSetError(error);
        return false;
    }
    return true;
}

int TQvDataSetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FRowCount;
}

int TQvDataSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FColumnCount;
}

QVariant TQvDataSetModel::data(const QModelIndex& index, int role) const {
    // The dataset may have changed while its views were not told (controls disabled).
    if (!index.isValid() || !Showing() || index.column() >= FDataSet->FieldCount())
        return {};
    const int column = index.column();
    if (IsBoolean(column)) {
        if (role != Qt::CheckStateRole)
            return {};
        return FDataSet->Cell(index.row(), column).toBool() ? Qt::Checked : Qt::Unchecked;
    }
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return FDataSet->Cell(index.row(), column);
        case Qt::TextAlignmentRole: {
            const TFieldType type = FDataSet->Columns()[column].DataType;
            const bool number =
                type == TFieldType::Integer || type == TFieldType::LargeInt || type == TFieldType::Float;
            return QVariant::fromValue(Qt::Alignment(number ? Qt::AlignRight : Qt::AlignLeft) |
                                       Qt::AlignVCenter);
        }
        default:
            return {};
    }
}

QVariant TQvDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !Showing() || section < 0 ||
        section >= FDataSet->FieldCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const QString& name = FDataSet->Columns()[section].Name;
    return FCaptions.value(name.toUpper(), name);
}

Qt::ItemFlags TQvDataSetModel::flags(const QModelIndex& index) const {
    const Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    return IsCheckable(index.column()) ? flags | Qt::ItemIsUserCheckable : flags;
}

bool TQvDataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid() || !IsCheckable(index.column()))
        return false;
    try {
        FDataSet->SetRecNo(index.row());
        FDataSet->Edit();
        FDataSet->Fields(index.column()).SetValue(value.toInt() == Qt::Checked);
        FDataSet->Post();
    } catch (const EQvError& error) {
        FDataSet->Cancel();
        Q_EMIT DataSetError(error);
        return false;
    }
    return true;
}

namespace {

// Makes row the view's current and only selected row, keeping the current column.
void ShowCurrentRow(QTableView& view, int row) {
    QItemSelectionModel* selection = view.selectionModel();
    const QModelIndex current = selection->currentIndex();
    if (current.isValid() && current.row() == row && selection->isRowSelected(row))
        return;
    if (row < 0)
        return selection->clear();
    const QModelIndex target = view.model()->index(row, current.isValid() ? current.column() : 0);
    if (!target.isValid())
        return;
    selection->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view.scrollTo(target);
}

}  // namespace

void BindTableView(QTableView& view, TQvDataSetModel& model) {
    view.setModel(&model);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    // Each side moves the other only when they differ, so neither echoes the other's move.
    QObject::connect(&model, &TQvDataSetModel::CurrentRowChanged, &view,
                     [&view](int row) { ShowCurrentRow(view, row); });
    QObject::connect(view.selectionModel(), &QItemSelectionModel::currentRowChanged, &model,
                     [&view, &model](const QModelIndex& current) {
                         if (!current.isValid() || model.MoveTo(current.row()))
                             return;
                         // The dataset stayed on its row: the view goes back there once this change is over.
                         QTimer::singleShot(0, &view, [&view, model = QPointer(&model)] {
                             if (model && model->DataSet() && view.model() == model)
                                 ShowCurrentRow(view, model->DataSet()->RecNo());
                         });
                     });
    if (model.DataSet() && model.rowCount() > 0)
        ShowCurrentRow(view, model.DataSet()->RecNo());
}
