#include "recordtypes/ui/MergeGridView.h"

#include "data/ui/QvDataSetModel.h"
#include "merge/MergeData.h"

#include <QHeaderView>
#include <QLocale>
#include <QStyledItemDelegate>

namespace {

// Dates show as the locale writes them short, with the time only where there is one.
class TGridItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant& value, const QLocale& locale) const override {
        if (value.typeId() != QMetaType::QDateTime)
            return QStyledItemDelegate::displayText(value, locale);
        const QDateTime dateTime = value.toDateTime();
        return dateTime.time() == QTime(0, 0) ? locale.toString(dateTime.date(), QLocale::ShortFormat)
                                              : locale.toString(dateTime, QLocale::ShortFormat);
    }
};

}  // namespace

TMergeGridView::TMergeGridView(TDataSet& dataSet, const TMergeFieldList& include, QString markerColumn,
                               QWidget* parent)
    : QTableView(parent),
      FModel(new TQvDataSetModel(&dataSet, this)),
      FInclude(include),
      FMarkerColumn(std::move(markerColumn)) {
    BindTableView(*this, *FModel);
    setItemDelegate(new TGridItemDelegate(this));
    setEditTriggers(NoEditTriggers);
    setWordWrap(false);
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsMovable(true);
    for (int i = 0; i < include.Count(); ++i)
        FModel->SetCaption(include.Items(i).FieldName(), include.Items(i).FieldAlias());
    // The header forgets hidden and moved columns when the model resets: lay them out again.
    connect(FModel, &QAbstractItemModel::modelReset, this, &TMergeGridView::LayOutColumns);
    LayOutColumns();
}

int TMergeGridView::MarkerColumn() const {
    const TDataSet* dataSet = FModel->DataSet();
    if (FMarkerColumn.isEmpty() || !dataSet)
        return -1;
    for (int column = 0; column < FModel->columnCount(); ++column) {
        if (dataSet->Columns()[column].Name.compare(FMarkerColumn, Qt::CaseInsensitive) == 0)
            return column;
    }
    return -1;
}

void TMergeGridView::LayOutColumns() {
    const TDataSet* dataSet = FModel->DataSet();
    QHeaderView* header = horizontalHeader();
    const int marker = MarkerColumn();
    for (int column = 0; column < FModel->columnCount(); ++column) {
        const bool included = FInclude.IndexOfField(dataSet->Columns()[column].Name) >= 0;
        header->setSectionHidden(column, column != marker && !included);
    }
    if (marker >= 0)
        header->moveSection(header->visualIndex(marker), 0);
}
