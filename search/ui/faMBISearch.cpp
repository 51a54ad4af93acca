#include "search/ui/faMBISearch.h"

#include "data/dmMastCfg.h"
#include "search/ui/AddressPhonePage.h"
#include "search/ui/FilterWidgets.h"
#include "search/ui/ReportNumberEdit.h"
#include "search/ui/SearchControls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>

namespace {

// A filter of no page: only enabling group NoPage enables it, and every search then finds nothing.
constexpr int NoPage = -1;
const QString NeverMatches = QStringLiteral("THIS WILL NEVER MATCH");

}  // namespace

TfraMBISearch::TfraMBISearch(TSearchContext context, QWidget* parent)
    : TfraVAZSearch(std::move(context), parent) {
    setObjectName(QStringLiteral("fraMBISearch"));
    TdtmMastCfg& mastCfg = Context().MastCfg;
    for (TQvDataSet* lookup :
         std::initializer_list<TQvDataSet*>{&mastCfg.tblCFGSTATE(), &mastCfg.qryCfgBusinessType()}) {
        if (!lookup->Active())
            lookup->Open();
    }
    AddSearchPage(CreateBusinessPage(), QStringLiteral("Business (&1)"));
    FAddressPage = new TAddressPhonePage([this] { EditExit(); }, {});
    AddSearchPage(FAddressPage, QStringLiteral("Address/Phone (&2)"));
    LoadComboItems(*FAddressPage->cbState, mastCfg.tblCFGSTATE(),
                   {QStringLiteral("CODE"), QStringLiteral("DESCRIPT")}, QStringLiteral("CODE"));
    LoadComboItems(*cbBusinessType, mastCfg.qryCfgBusinessType(), {QStringLiteral("DESCRIPTION")},
                   QStringLiteral("UniqueKey"));
    CreateFilters(FilterList());
}

QWidget* TfraMBISearch::CreateBusinessPage() {
    auto* page = new QWidget;
    edtBusiness = NewSearchEdit(QStringLiteral("edtBusiness"), 30, page);
    ckUseSoundex = NewSearchCheckBox(QStringLiteral("ckUseSoundex"), QStringLiteral("Use soundex"), page);
    const TReportNumberControls mbiNumber = NewReportNumberEdit(QStringLiteral("MBI"), page);
    edtMBINumber = mbiNumber.Edit;
    ckDisableFormatting = mbiNumber.DisableFormatting;
    edtDecalNo = NewSearchEdit(QStringLiteral("edtDecalNo"), 10, page);
    cbActive = new TLookupComboBox(QStringLiteral("cbActive"), page);
    cbActive->addItem(QStringLiteral("Yes"), QStringLiteral("1"));
    cbActive->addItem(QStringLiteral("No"), QStringLiteral("0"));
    cbActive->setCurrentIndex(-1);
    cbBusinessType = new TLookupComboBox(QStringLiteral("cbBusinessType"), page);
    auto* grid = NewPageGrid(page);
    AddSearchField(*grid, 0, 0, QStringLiteral("Business Name"), edtBusiness);
    grid->addWidget(ckUseSoundex, 0, 2, 1, 2);
    AddSearchField(*grid, 1, 0, QStringLiteral("MBI Number"), edtMBINumber);
    grid->addWidget(ckDisableFormatting, 1, 2, 1, 2);
    AddSearchField(*grid, 2, 0, QStringLiteral("Decal Number"), edtDecalNo);
    AddSearchField(*grid, 2, 1, QStringLiteral("Active/In Business"), cbActive);
    AddSearchField(*grid, 3, 0, QStringLiteral("Business Type:"), cbBusinessType, 1, 3);
    FinishPageGrid(*grid);
    for (QLineEdit* edit : {edtBusiness, edtDecalNo})
        connect(edit, &QLineEdit::editingFinished, this, [this] { EditExit(); });
    connect(ckUseSoundex, &QCheckBox::toggled, this, [this] { EditExit(); });
    for (QComboBox* lookup : {cbActive, cbBusinessType})
        connect(lookup, &QComboBox::activated, this, [this] { LookupComboCloseup(); });
    return page;
}

void TfraMBISearch::CreateFilters(TFilterList& filterList) {
    filterList.DataSet = DataSet();
    const auto text = [](const QString& field, const QString& title, int group, QLineEdit* edit) {
        return NewTextFilter(field, title, group, BindEdit(edit));
    };
    auto business =
        text(QStringLiteral("BUSINESS"), QStringLiteral("Business Name"), BusinessPage, edtBusiness);
    business->SetSoundexCheckBox(BindCheckBox(ckUseSoundex));
    FBusinessFilter = filterList.Add(std::move(business));
    FMBINumberFilter = filterList.Add(
        text(QStringLiteral("ECSOBID"), QStringLiteral("MBI Number"), BusinessPage, edtMBINumber));
    filterList.Add(text(QStringLiteral("DECALNO"), QStringLiteral("Decal Number"), BusinessPage, edtDecalNo));
    filterList.Add(NewLookupFilter(QStringLiteral("Active"), QStringLiteral("Active/In Business"),
                                   BusinessPage, BindComboBox(cbActive)));
    filterList.Add(NewLookupFilter(QStringLiteral("FK_BusinessType"), QStringLiteral("Business Type"),
                                   BusinessPage, BindComboBox(cbBusinessType)));

    for (std::unique_ptr<TStringFilter>& filter : FAddressPage->NewAddressFilters(AddressPage))
        filterList.Add(std::move(filter));
    filterList.Add(
        text(QStringLiteral("PHONE1"), QStringLiteral("Phone Number"), AddressPage, FAddressPage->edtPhone));

    auto neverMatches = std::make_unique<TStringFilter>(QStringLiteral("UNIQUEKEY"), NeverMatches);
    neverMatches->GroupIndex = NoPage;
    filterList.Add(std::move(neverMatches));
    filterList.UpdateAllControls();
}

void TfraMBISearch::InitializeDataset(TQvCustomMSQuery* dataSet) {
    InitializeDatasetOnFirstPage(dataSet);
}

bool TfraMBISearch::SearchForMBINumber(const QString& mbiNo) {
    return SearchForValue(*FMBINumberFilter, mbiNo);
}

bool TfraMBISearch::SearchForBusinessName(const QString& businessName) {
    return SearchForValue(*FBusinessFilter, businessName);
}
