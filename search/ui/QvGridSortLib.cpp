#include "search/ui/QvGridSortLib.h"

#include "data/LoginUI.h"
#include "data/QvDBCommon.h"
#include "data/QvMSAccess.h"
#include "data/ui/QvDBCommonUI.h"
#include "data/ui/QvDataSetModel.h"

#include <QHeaderView>
#include <QTableView>

namespace {

TQvDataSetModel* ModelOf(const QTableView& grid) {
    auto* model = qobject_cast<TQvDataSetModel*>(grid.model());
    if (!model || !qobject_cast<TQvCustomMSQuery*>(model->DataSet()))
        throw EGridSorterError(QStringLiteral("The grid shows no query."));
    return model;
}

}  // namespace

TQvGridSorter::TQvGridSorter(QTableView& grid, IMessageUI& ui)
    : QObject(&grid), FGrid(grid), FModel(ModelOf(grid)), FUi(ui) {
    QHeaderView* titles = grid.horizontalHeader();
    titles->setSectionsClickable(true);
    titles->setSortIndicatorShown(true);
    titles->setSortIndicator(-1, Qt::AscendingOrder);
    connect(titles, &QHeaderView::sectionClicked, this,
            [this](int section) { RunGuarded(FUi, [this, section] { TitleClick(section); }); });
    // Reading the query again makes the columns anew.
    connect(FModel, &QAbstractItemModel::modelReset, this, &TQvGridSorter::UpdateTitleImages);
}

TQvCustomMSQuery* TQvGridSorter::DataSet() const {
    return FModel ? qobject_cast<TQvCustomMSQuery*>(FModel->DataSet()) : nullptr;
}

void TQvGridSorter::TitleClick(int section) {
    TQvCustomMSQuery* query = DataSet();
    if (!query || section >= query->FieldCount())
        return;
    if (BeforeSort)
        BeforeSort(*this);
    const QString column = query->Fields(section).FieldName();
    try {
        const bool sameColumn = column.compare(FSortFieldName, Qt::CaseInsensitive) == 0;
        SetSortOrder(column, sameColumn && !FSortDescending);
    } catch (const EGridSorterError&) {
        // The title flipped its arrow by itself.
        UpdateTitleImages();
        FUi.ShowMessage(TMessageKind::Information, QStringLiteral("This column cannot be sorted."));
    }
}

void TQvGridSorter::SetSortOrder(const QString& sortFieldName, bool sortDescending) {
    TQvCustomMSQuery* query = DataSet();
    if (!query)
        throw EGridSorterError(QStringLiteral("The grid shows no query."));
    const std::optional<QString> definition = AltSortDef(sortFieldName);
    const TField* field = query->FindField(sortFieldName);
    if (!definition) {
        if (!field)
            throw EGridSorterError(QStringLiteral("Field not found."));
        if (field->DataType() == TFieldType::Blob)
            throw EGridSorterError(QStringLiteral("Field cannot be sorted."));
    }
    FSortFieldName = sortFieldName;
    FSortDescending = sortDescending;

    QString expression = definition.value_or(sortFieldName);
    FSortFieldDisplayLabel = field ? DisplayLabel(field->Index()) : sortFieldName;
    const qsizetype open = expression.indexOf(u'[');
    const qsizetype close = open < 0 ? -1 : expression.indexOf(u']', open);
    if (definition && close > open) {
        FSortFieldDisplayLabel = expression.mid(open + 1, close - open - 1);
        expression.remove(open, close - open + 1);
    }
    if (!SecondarySortFields.isEmpty())
        expression = MergeOrderBy(expression, SecondarySortFields);
    if (sortDescending)
        expression = ToggleOrderByDirections(expression);
    FSortExpression = expression;
    ApplyOrderBy(*query, expression);
    UpdateTitleImages();
    if (AfterSort)
        AfterSort(*this);
}

std::optional<QString> TQvGridSorter::AltSortDef(const QString& column) const {
    for (const QString& entry : FAltSortDefs) {
        const qsizetype equals = entry.indexOf(u'=');
        if (equals >= 0 && entry.left(equals).trimmed().compare(column, Qt::CaseInsensitive) == 0)
            return entry.mid(equals + 1).trimmed();
    }
    return std::nullopt;
}

QString TQvGridSorter::DisplayLabel(int field) const {
    return FModel->headerData(field, Qt::Horizontal).toString();
}

void TQvGridSorter::UpdateTitleImages() {
    int sorted = -1;
    if (TQvCustomMSQuery* query = DataSet()) {
        for (int field = 0; field < query->FieldCount(); ++field) {
            if (query->Fields(field).FieldName().compare(FSortFieldName, Qt::CaseInsensitive) == 0)
                sorted = field;
        }
    }
    FGrid.horizontalHeader()->setSortIndicator(sorted,
                                               FSortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
}
