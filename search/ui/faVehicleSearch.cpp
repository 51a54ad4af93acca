#include "search/ui/faVehicleSearch.h"

#include "search/LookupChoicesDataModule.h"
#include "search/ui/FilterWidgets.h"
#include "search/ui/NullableEditors.h"
#include "search/ui/ReportNumberEdit.h"
#include "search/ui/SearchControls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>

namespace {

const QString ColorSQL = QStringLiteral("SELECT VehicleKey FROM MasterIndexes.VehicleColor WHERE &Where");
constexpr int ChoiceWidth = 15;

}  // namespace

TfraVehicleSearch::TfraVehicleSearch(TSearchContext context, TLookupChoicesData& lookupChoices,
                                     QWidget* parent)
    : TfraVAZSearch(std::move(context), parent), FLookupChoices(lookupChoices) {
    setObjectName(QStringLiteral("fraVehicleSearch"));
    AddSearchPage(CreateDescriptionPage(), QStringLiteral("Description (&1)"));
    CreateFilters(FilterList());
}

QWidget* TfraVehicleSearch::CreateDescriptionPage() {
    auto* page = new QWidget;
    cbState = new TLookupComboBox(QStringLiteral("cbState"), page);
    LoadComboItems(*cbState, FLookupChoices.StateChoices(),
                   {QStringLiteral("Abbreviation"), QStringLiteral("Name")}, QStringLiteral("Abbreviation"));
    edtTag = NewSearchEdit(QStringLiteral("edtTag"), 10, page);
    edtVIN = NewSearchEdit(QStringLiteral("edtVIN"), 17, page);
    const TReportNumberControls mviNumber = NewReportNumberEdit(QStringLiteral("MVI"), page);
    edtMVINumber = mviNumber.Edit;
    ckDisableFormatting = mviNumber.DisableFormatting;
    // The models offered are those of the make chosen.
    cbMake = NewChoiceComboBox(
        QStringLiteral("cbMake"), ChoiceWidth, page,
        [this]() -> TDataSet& { return FLookupChoices.VehicleMakeChoices(); },
        [this] { FLookupChoices.LoadModels(BindComboBox(cbMake)->Value()); });
    cbModel = NewChoiceComboBox(QStringLiteral("cbModel"), ChoiceWidth, page,
                                [this]() -> TDataSet& { return FLookupChoices.VehicleModelChoices(); });
    cbBodyStyle = NewChoiceComboBox(QStringLiteral("cbBodyStyle"), ChoiceWidth, page, [this]() -> TDataSet& {
        return FLookupChoices.VehicleBodyStyleChoices();
    });
    spnYear = NewYearSpinBox(QStringLiteral("spnYear"), page);
    cbColor = new TLookupComboBox(QStringLiteral("cbColor"), page);
    LoadComboItems(*cbColor, FLookupChoices.VehicleColorChoices(),
                   {QStringLiteral("Id"), QStringLiteral("Description")}, QStringLiteral("Id"));
    cbVehicleType = new TLookupComboBox(QStringLiteral("cbVehicleType"), page);
    LoadComboItems(*cbVehicleType, FLookupChoices.VehicleTypeChoices(), {QStringLiteral("Description")},
                   QStringLiteral("Id"));
    auto* grid = NewPageGrid(page);
    AddSearchField(*grid, 0, 0, QStringLiteral("State"), cbState);
    AddSearchField(*grid, 0, 1, QStringLiteral("Tag"), edtTag);
    AddSearchField(*grid, 0, 2, QStringLiteral("VIN"), edtVIN);
    AddSearchField(*grid, 1, 0, QStringLiteral("Make"), cbMake);
    AddSearchField(*grid, 1, 1, QStringLiteral("Model"), cbModel);
    AddSearchField(*grid, 1, 2, QStringLiteral("Body Style"), cbBodyStyle);
    AddSearchField(*grid, 2, 0, QStringLiteral("Year"), spnYear);
    AddSearchField(*grid, 2, 1, QStringLiteral("Color"), cbColor);
    AddSearchField(*grid, 2, 2, QStringLiteral("Vehicle Type"), cbVehicleType);
    AddSearchField(*grid, 3, 0, QStringLiteral("MVI Number"), edtMVINumber, 1, 3);
    grid->addWidget(ckDisableFormatting, 3, 4, 1, 2);
    FinishPageGrid(*grid);
    for (QLineEdit* edit : {edtTag, edtVIN})
        connect(edit, &QLineEdit::editingFinished, this, [this] { EditExit(); });
    for (QComboBox* lookup : {cbState, cbColor, cbVehicleType})
        connect(lookup, &QComboBox::activated, this, [this] { LookupComboCloseup(); });
    return page;
}

void TfraVehicleSearch::CreateFilters(TFilterList& filterList) {
    filterList.Add(NewLookupFilter(QStringLiteral("RegistrationState"), QStringLiteral("State"), 0,
                                   BindComboBox(cbState)));
    filterList.Add(
        NewTextFilter(QStringLiteral("RegistrationTag"), QStringLiteral("Tag"), 0, BindEdit(edtTag)));
    filterList.Add(NewTextFilter(QStringLiteral("VIN"), QStringLiteral("VIN"), 0, BindEdit(edtVIN)));
    FMVINoFilter = filterList.Add(
        NewTextFilter(QStringLiteral("MVINo"), QStringLiteral("MVI Number"), 0, BindEdit(edtMVINumber)));
    filterList.Add(NewComboFilter(QStringLiteral("Make"), QStringLiteral("Make"), 0, BindComboBox(cbMake)));
    filterList.Add(
        NewComboFilter(QStringLiteral("Model"), QStringLiteral("Model"), 0, BindComboBox(cbModel)));
    filterList.Add(NewComboFilter(QStringLiteral("BodyStyle"), QStringLiteral("Body Style"), 0,
                                  BindComboBox(cbBodyStyle)));
    filterList.Add(NewTextFilter(QStringLiteral("Year"), QStringLiteral("Year"), 0, BindSpinBox(spnYear)));
    filterList.Add(NewSubQueryFilter(
        QStringLiteral("/*MasterIndexes.VehicleColor*/UniqueKey"), {ColorSQL}, 0,
        NewLookupFilter(QStringLiteral("Color"), QStringLiteral("Color"), 0, BindComboBox(cbColor))));
    filterList.Add(NewLookupFilter(QStringLiteral("VehicleType"), QStringLiteral("VehicleType"), 0,
                                   BindComboBox(cbVehicleType)));
    filterList.UpdateAllControls();
}

void TfraVehicleSearch::InitializeDataset(TQvCustomMSQuery* dataSet) {
    InitializeDatasetOnFirstPage(dataSet);
}

bool TfraVehicleSearch::Search(const QString& mviNo) {
    return SearchForValue(*FMVINoFilter, mviNo);
}
