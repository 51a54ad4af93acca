#include "search/ui/faVesselSearch.h"

#include "search/LookupChoicesDataModule.h"
#include "search/ui/FilterWidgets.h"
#include "search/ui/NullableEditors.h"
#include "search/ui/ReportNumberEdit.h"
#include "search/ui/SearchControls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>

TfraVesselSearch::TfraVesselSearch(TSearchContext context, TLookupChoicesData& lookupChoices, QWidget* parent)
    : TfraVAZSearch(std::move(context), parent), FLookupChoices(lookupChoices) {
    setObjectName(QStringLiteral("fraVesselSearch"));
    AddSearchPage(CreateDescriptionPage(), QStringLiteral("Description (&1)"));
    CreateFilters(FilterList());
}

QWidget* TfraVesselSearch::CreateDescriptionPage() {
    auto* page = new QWidget;
    edtUSCGDocumentNumber = NewSearchEdit(QStringLiteral("edtUSCGDocumentNumber"), 10, page);
    cbState = new TLookupComboBox(QStringLiteral("cbState"), page);
    LoadComboItems(*cbState, FLookupChoices.StateChoices(),
                   {QStringLiteral("Abbreviation"), QStringLiteral("Name")}, QStringLiteral("Abbreviation"));
    edtRegistrationNumber = NewSearchEdit(QStringLiteral("edtRegistrationNumber"), 10, page);
    edtHIN = NewSearchEdit(QStringLiteral("edtHIN"), 12, page);
    const TReportNumberControls mhiNumber = NewReportNumberEdit(QStringLiteral("MHI"), page);
    edtMHINumber = mhiNumber.Edit;
    ckDisableFormatting = mhiNumber.DisableFormatting;
    cbMake = new TLookupComboBox(QStringLiteral("cbMake"), page);
    LoadComboItems(*cbMake, FLookupChoices.VesselMakeChoices(), {QStringLiteral("Description")},
                   QStringLiteral("Id"));
    cbModel = new TLookupComboBox(QStringLiteral("cbModel"), page);
    spnYear = NewYearSpinBox(QStringLiteral("spnYear"), page);
    cbVesselType = new TLookupComboBox(QStringLiteral("cbVesselType"), page);
    LoadComboItems(*cbVesselType, FLookupChoices.VesselTypeChoices(), {QStringLiteral("Description")},
                   QStringLiteral("Description"));
    cbColor = new TLookupComboBox(QStringLiteral("cbColor"), page);
    LoadComboItems(*cbColor, FLookupChoices.VesselColorChoices(), {QStringLiteral("Description")},
                   QStringLiteral("Description"));
    auto* grid = NewPageGrid(page);
    AddSearchField(*grid, 0, 0, QStringLiteral("USCG Document Number"), edtUSCGDocumentNumber);
    AddSearchField(*grid, 1, 0, QStringLiteral("Registration Number"), edtRegistrationNumber);
    AddSearchField(*grid, 2, 0, QStringLiteral("HIN"), edtHIN);
    AddSearchField(*grid, 3, 0, QStringLiteral("MHI Number"), edtMHINumber);
    AddSearchField(*grid, 0, 1, QStringLiteral("State"), cbState);
    AddSearchField(*grid, 1, 1, QStringLiteral("Make"), cbMake);
    AddSearchField(*grid, 2, 1, QStringLiteral("Model"), cbModel);
    grid->addWidget(ckDisableFormatting, 3, 2, 1, 2);
    AddSearchField(*grid, 0, 2, QStringLiteral("Year"), spnYear);
    AddSearchField(*grid, 1, 2, QStringLiteral("Vessel Type"), cbVesselType);
    AddSearchField(*grid, 2, 2, QStringLiteral("Color"), cbColor);
    FinishPageGrid(*grid);
    for (QLineEdit* edit : {edtUSCGDocumentNumber, edtRegistrationNumber, edtHIN})
        connect(edit, &QLineEdit::editingFinished, this, [this] { EditExit(); });
    for (QComboBox* lookup : {cbState, cbModel, cbVesselType, cbColor})
        connect(lookup, &QComboBox::activated, this, [this] { LookupComboCloseup(); });
    connect(cbMake, &QComboBox::activated, this, [this] {
        LookupComboCloseup();
        LoadModels();
    });
    return page;
}

void TfraVesselSearch::LoadModels() {
    FLookupChoices.LoadVesselModels(cbMake->currentData().toString());
    LoadComboItems(*cbModel, FLookupChoices.VesselModelChoices(), {QStringLiteral("Description")},
                   QStringLiteral("Id"));
}

void TfraVesselSearch::CreateFilters(TFilterList& filterList) {
    const auto text = [](const QString& field, const QString& title, QLineEdit* edit) {
        return NewTextFilter(field, title, 0, BindEdit(edit));
    };
    const auto lookup = [](const QString& field, const QString& title, QComboBox* comboBox) {
        return NewLookupFilter(field, title, 0, BindComboBox(comboBox));
    };
    filterList.Add(text(QStringLiteral("USCGDocumentNumber"), QStringLiteral("USCGDocumentNumber"),
                        edtUSCGDocumentNumber));
    filterList.Add(lookup(QStringLiteral("RegistrationState"), QStringLiteral("RegistrationState"), cbState));
    filterList.Add(text(QStringLiteral("RegistrationNumber"), QStringLiteral("RegistrationNumber"),
                        edtRegistrationNumber));
    filterList.Add(text(QStringLiteral("HIN"), QStringLiteral("HIN"), edtHIN));
    FMHINoFilter = filterList.Add(text(QStringLiteral("MHINo"), QStringLiteral("MHI Number"), edtMHINumber));
    filterList.Add(lookup(QStringLiteral("Make"), QStringLiteral("Make"), cbMake));
    filterList.Add(lookup(QStringLiteral("Model"), QStringLiteral("Model"), cbModel));
    filterList.Add(NewTextFilter(QStringLiteral("Year"), QStringLiteral("Year"), 0, BindSpinBox(spnYear)));
    filterList.Add(lookup(QStringLiteral("VesselType"), QStringLiteral("VesselType"), cbVesselType));
    filterList.Add(lookup(QStringLiteral("Color"), QStringLiteral("Color"), cbColor));
    filterList.UpdateAllControls();
}

void TfraVesselSearch::InitializeDataset(TQvCustomMSQuery* dataSet) {
    InitializeDatasetOnFirstPage(dataSet);
}

bool TfraVesselSearch::Search(const QString& mhiNo) {
    return SearchForValue(*FMHINoFilter, mhiNo);
}
