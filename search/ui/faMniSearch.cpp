#include "search/ui/faMniSearch.h"

#include "data/LoginUI.h"
#include "data/WaitCursor.h"
#include "data/dmAccess.h"
#include "data/dmMastCfg.h"
#include "data/ui/QvDBCommonUI.h"
#include "licence/ui/DriverLicenseScanSettings.h"
#include "search/LookupChoicesDataModule.h"
#include "search/ui/AddressPhonePage.h"
#include "search/ui/FilterWidgets.h"
#include "search/ui/NullableEditors.h"
#include "search/ui/ReportNumberEdit.h"
#include "search/ui/SearchControls.h"
#include "search/ui/faRelativeDateRangeFilterControl.h"
#include "search/ui/fmMniSearchIntelFlags.h"
#include "search/ui/fmSearchEmpMast.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTabWidget>

namespace {

const QString AliasSQL = QStringLiteral("SELECT ECSOID FROM MNI_AKA WHERE &Where");
const QString NicknameSQL = QStringLiteral("SELECT ECSOID FROM MNI_SNAM WHERE &Where");
const QString IdentifierSQL = QStringLiteral("SELECT MNINo FROM MNI_ID WHERE &Where");
const QString AddressSQL = QStringLiteral("SELECT ECSOID FROM MNI_ADD WHERE &Where");
const QString PhoneSQL = QStringLiteral("SELECT MNINO FROM MNI_PHONE WHERE &Where");
const QStringList VehicleSQL = {
    QStringLiteral("SELECT PersonKey"), QStringLiteral("FROM VAZ.MasterIndexes.VehiclePerson"),
    QStringLiteral("JOIN VAZ.MasterIndexes.Vehicle"), QStringLiteral("ON Vehicle.UniqueKey = VehicleKey"),
    QStringLiteral("WHERE &Where")};
const QString VehicleColorSQL =
    QStringLiteral("SELECT VehicleKey FROM VAZ.MasterIndexes.VehicleColor WHERE &Where");
const QString OccupationSQL = QStringLiteral("SELECT ECSOID FROM MNI_OCCU WHERE &Where");
const QString SpecialTrackingSQL = QStringLiteral("SELECT MNINo FROM VAZ..SpecialTracking WHERE &Where");
const QString SpecialTrackingAlertSQL = QStringLiteral(
    "SELECT st.MNINo FROM VAZ..SpecialTracking st INNER JOIN VAZ..SpecialTrackingAlert "
    "ON st.UniqueKey = FK_SpecialTracking WHERE &Where");

const QString IntelFlagTitle = QStringLiteral("(Intel Flag) ");
const QString AgencyCaseOfficer = QStringLiteral("Agency Case Officer");
const QString NothingToSearchByText =
    QStringLiteral("The scanned license holds neither a license number nor a name to search by.");
// Nine digits typed into the number's places; a blank stands for a place not yet typed.
const QString SsnInputMask = QStringLiteral("000-00-0000; ");
constexpr int NameWidth = 20;
constexpr int GivenNameWidth = 15;
constexpr int NumberWidth = 15;
constexpr int VehicleChoiceWidth = 15;
constexpr int SuppIdWidth = 30;
// What the business and position lists show of a value.
constexpr int OccupationWidth = 24;

QPushButton* NewEllipsisButton(const QString& name, QWidget* parent) {
    auto* button = new QPushButton(QStringLiteral("..."), parent);
    button->setObjectName(name);
    button->setFixedWidth(button->sizeHint().height() + 4);
    return button;
}

// A key that would type into an edit: a character, Backspace or Delete. Tab, Enter, Escape and
// the arrows keep their meaning.
bool WouldType(const QKeyEvent& event) {
    if (event.key() == Qt::Key_Backspace || event.key() == Qt::Key_Delete)
        return true;
    const QString text = event.text();
    return !text.isEmpty() && text.front().isPrint() &&
           !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

// The text up to and including its last digit.
QString UpToLastDigit(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && !text[end - 1].isDigit())
        --end;
    return text.left(end);
}

}  // namespace

TfraMniSearch::TfraMniSearch(TSearchContext context, TLookupChoicesData& lookupChoices, QWidget* parent)
    : TfraVAZSearch(std::move(context), parent),
      FLookupChoices(lookupChoices),
      FData(Context().MastCfg.dbCFG()) {
    setObjectName(QStringLiteral("fraMniSearch"));
    if (TdtmAccess* access = Context().Access) {
        // The access module outlives the frame: a login after the frame is gone finds nothing to do.
        access->AddAfterLoginEvent([frame = QPointer<TfraMniSearch>(this)](TdtmAccess&) {
            if (frame)
                frame->ApplySpecialTrackingAccess();
        });
    }
    FfrmMniSearchIntelFlag = new TfrmMniSearchIntelFlags(Context().MastCfg.tblCFGINTEL(), this);
    AddSearchPage(CreateNamePage(), QStringLiteral("Name (&1)"));
    AddSearchPage(CreateIdNumbersPage(), QStringLiteral("ID Numbers (&2)"));
    AddSearchPage(CreateDemographicsPage(), QStringLiteral("Demographics (&3)"));
    FAddressPage = new TAddressPhonePage(
        [this] { EditExit(); },
        [this](const QString& phone) { return Context().MastCfg.FormatPhoneNumber(phone); });
    AddSearchPage(FAddressPage, QStringLiteral("Address/Phone (&4)"));
    AddSearchPage(CreateVehiclePage(), QStringLiteral("Vehicle (&5)"));
    AddSearchPage(CreateOccupationPage(), QStringLiteral("Occupation (&6)"));
    AddSearchPage(CreateSpecialTrackingPage(), QStringLiteral("Special Tracking (&7)"));
    LoadLookups();
    CreateFilters(FilterList());
    ApplySpecialTrackingAccess();
    SetScanDriverLicenseHandler([this] { actScanDriverLicenseExecute(); });
    SetAgencyCaseOfficerLookup([this] { LookUpAgencyCaseOfficer(); });
}

// ---- pages ----

QWidget* TfraMniSearch::CreateNamePage() {
    auto* page = new QWidget;
    edtLName = NewSearchEdit(QStringLiteral("edtLName"), NameWidth, page);
    edtFName = NewSearchEdit(QStringLiteral("edtFName"), GivenNameWidth, page);
    edtMName = NewSearchEdit(QStringLiteral("edtMName"), GivenNameWidth, page);
    edtNickname = NewSearchEdit(QStringLiteral("edtNickname"), NameWidth, page);
    ckUseSoundex = NewSearchCheckBox(QStringLiteral("ckUseSoundex"), QStringLiteral("Use soundex"), page);
    ckIncludeAKAs = NewSearchCheckBox(QStringLiteral("ckIncludeAKAs"), QStringLiteral("Include AKAs"), page);
    ckIncludeAKAs->setChecked(true);
    btnScanDriverLicense = new QPushButton(QStringLiteral("&Scan Driver License"), page);
    btnScanDriverLicense->setObjectName(QStringLiteral("btnScanDriverLicense"));
    btnScanDriverLicense->hide();
    auto* grid = NewPageGrid(page);
    AddSearchField(*grid, 0, 0, QStringLiteral("Last Name"), edtLName);
    AddSearchField(*grid, 0, 1, QStringLiteral("First Name"), edtFName);
    AddSearchField(*grid, 1, 0, QStringLiteral("Middle Name"), edtMName);
    lblNickname = AddSearchField(*grid, 1, 1, QStringLiteral("Nickname"), edtNickname);
    grid->addWidget(ckUseSoundex, 2, 1);
    grid->addWidget(ckIncludeAKAs, 2, 3);
    grid->addWidget(btnScanDriverLicense, 3, 1);
    FinishPageGrid(*grid);
    for (QLineEdit* edit : {edtLName, edtFName, edtMName, edtNickname})
        connect(edit, &QLineEdit::editingFinished, this, [this] { EditExit(); });
    connect(ckUseSoundex, &QCheckBox::toggled, this, [this] { EditExit(); });
    connect(ckIncludeAKAs, &QCheckBox::toggled, this, [this](bool checked) {
        CheckBoxClick();
        lblNickname->setEnabled(checked);
    });
    return page;
}

QWidget* TfraMniSearch::CreateIdNumbersPage() {
    auto* page = new QWidget;
    edtIDNo = NewSearchEdit(QStringLiteral("edtIDNo"), NumberWidth, page);
    cbIDState = new TLookupComboBox(QStringLiteral("cbIDState"), page);
    medSSN = new QLineEdit(page);
    medSSN->setObjectName(QStringLiteral("medSSN"));
    medSSN->setInputMask(SsnInputMask);
    edtSSN = new QLineEdit(page);
    edtSSN->setObjectName(QStringLiteral("edtSSN"));
    edtSSN->hide();
    edtOCA = NewSearchEdit(QStringLiteral("edtOCA"), NumberWidth, page);
    const TReportNumberControls mniNumber = NewReportNumberEdit(QStringLiteral("MNI"), page);
    edtMNINumber = mniNumber.Edit;
    ckDisableFormatting = mniNumber.DisableFormatting;
    cbIDType = new TLookupComboBox(QStringLiteral("cbIDType"), page);
    edtSuppID = NewSearchEdit(QStringLiteral("edtSuppID"), SuppIdWidth, page);
    auto* grid = NewPageGrid(page);
    AddSearchField(*grid, 0, 0, QStringLiteral("DL/ID Number"), edtIDNo);
    AddSearchField(*grid, 0, 1, QStringLiteral("DL/ID State"), cbIDState);
    AddSearchField(*grid, 1, 0, QStringLiteral("Social Security Number"), medSSN);
    AddSearchField(*grid, 1, 1, QStringLiteral("OCA/Agency ID"), edtOCA);
    AddSearchField(*grid, 2, 0, QStringLiteral("MNI Number"), edtMNINumber);
    grid->addWidget(ckDisableFormatting, 2, 2, 1, 2);
    AddSearchField(*grid, 3, 0, QStringLiteral("ID Type"), cbIDType);
    AddSearchField(*grid, 3, 1, QStringLiteral("ID"), edtSuppID);
    FinishPageGrid(*grid);
    for (QLineEdit* edit : {edtIDNo, edtOCA, edtSuppID})
        connect(edit, &QLineEdit::editingFinished, this, [this] { EditExit(); });
    connect(medSSN, &QLineEdit::textChanged, this, [this] { CopySsnToFilters(); });
    connect(medSSN, &QLineEdit::editingFinished, this, [this] { EditExit(); });
    connect(edtSSN, &QLineEdit::textChanged, this, [this] { CopySsnFromFilters(); });
    for (QComboBox* lookup : {static_cast<QComboBox*>(cbIDState), static_cast<QComboBox*>(cbIDType)})
        connect(lookup, &QComboBox::activated, this, [this] { LookupComboCloseup(); });
    return page;
}

QWidget* TfraMniSearch::CreateDemographicsPage() {
    auto* page = new QWidget;
    fraDOB = new TfraRelativeDateRangeFilterControl(page);
    fraDOB->setObjectName(QStringLiteral("fraDOB"));
    cbSex = new TLookupComboBox(QStringLiteral("cbSex"), page);
    cbRace = new TLookupComboBox(QStringLiteral("cbRace"), page);
    lbIntelFlags = new QListWidget(page);
    lbIntelFlags->setObjectName(QStringLiteral("lbIntelFlags"));
    lbIntelFlags->installEventFilter(this);
    lbIntelFlags->viewport()->installEventFilter(this);
    btnIntelFlags = NewEllipsisButton(QStringLiteral("btnIntelFlags"), page);
    auto* grid = NewPageGrid(page);
    AddSearchField(*grid, 0, 0, QStringLiteral("Date of Birth"), fraDOB);
    AddSearchField(*grid, 1, 0, QStringLiteral("Sex"), cbSex);
    AddSearchField(*grid, 2, 0, QStringLiteral("Race"), cbRace);
    AddSearchField(*grid, 0, 1, QStringLiteral("Intel Flags"), lbIntelFlags, 3);
    // As tall as the three rows beside it.
    lbIntelFlags->setMaximumHeight(fraDOB->sizeHint().height() + 2 * cbSex->sizeHint().height() +
                                   2 * grid->verticalSpacing());
    grid->addWidget(btnIntelFlags, 0, 4, Qt::AlignTop);
    FinishPageGrid(*grid);
    connect(fraDOB, &TfraRelativeDateRangeFilterControl::RangeChanged, this, [this] { EditExit(); });
    for (QComboBox* lookup : {static_cast<QComboBox*>(cbSex), static_cast<QComboBox*>(cbRace)})
        connect(lookup, &QComboBox::activated, this, [this] { LookupComboCloseup(); });
    connect(btnIntelFlags, &QPushButton::clicked, this, [this] { ShowIntelFlags(); });
    return page;
}

QWidget* TfraMniSearch::CreateVehiclePage() {
    auto* page = new QWidget;
    cbVehicleState = new TLookupComboBox(QStringLiteral("cbVehicleState"), page);
    edtVehicleTag = NewSearchEdit(QStringLiteral("edtVehicleTag"), 10, page);
    edtVIN = NewSearchEdit(QStringLiteral("edtVIN"), 17, page);
    // The models offered are those of the make chosen.
    cbVehicleMake = NewChoiceComboBox(
        QStringLiteral("cbVehicleMake"), VehicleChoiceWidth, page,
        [this]() -> TDataSet& { return FLookupChoices.VehicleMakeChoices(); },
        [this] { FLookupChoices.LoadModels(VehicleMakeFilter->FieldString()); });
    cbVehicleModel =
        NewChoiceComboBox(QStringLiteral("cbVehicleModel"), VehicleChoiceWidth, page,
                          [this]() -> TDataSet& { return FLookupChoices.VehicleModelChoices(); });
    cbVehicleBodyStyle =
        NewChoiceComboBox(QStringLiteral("cbVehicleBodyStyle"), VehicleChoiceWidth, page,
                          [this]() -> TDataSet& { return FLookupChoices.VehicleBodyStyleChoices(); });
    cbVehicleColor = new TLookupComboBox(QStringLiteral("cbVehicleColor"), page);
    auto* grid = NewPageGrid(page);
    AddSearchField(*grid, 0, 0, QStringLiteral("State"), cbVehicleState);
    AddSearchField(*grid, 0, 1, QStringLiteral("Tag Number"), edtVehicleTag);
    AddSearchField(*grid, 0, 2, QStringLiteral("VIN"), edtVIN);
    AddSearchField(*grid, 1, 0, QStringLiteral("Make"), cbVehicleMake);
    AddSearchField(*grid, 1, 1, QStringLiteral("Model"), cbVehicleModel);
    AddSearchField(*grid, 1, 2, QStringLiteral("Body Style"), cbVehicleBodyStyle);
    AddSearchField(*grid, 2, 0, QStringLiteral("Color"), cbVehicleColor);
    FinishPageGrid(*grid);
    for (QLineEdit* edit : {edtVehicleTag, edtVIN})
        connect(edit, &QLineEdit::editingFinished, this, [this] { EditExit(); });
    for (QComboBox* lookup :
         {static_cast<QComboBox*>(cbVehicleState), static_cast<QComboBox*>(cbVehicleColor)})
        connect(lookup, &QComboBox::activated, this, [this] { LookupComboCloseup(); });
    return page;
}

QComboBox* TfraMniSearch::NewOccupationComboBox(const QString& name, QWidget* parent,
                                                QStringList (TMniSearchData::*values)()) {
    QComboBox* comboBox = NewMappedComboBox(name, 0, parent);
    SetWidthInCharacters(comboBox, OccupationWidth);
    OnFocusChange(
        comboBox,
        [this, comboBox, values] {
            const QString text = comboBox->currentText();
            comboBox->addItems((FData.*values)());
            comboBox->setEditText(text);
        },
        [this, comboBox] {
            // A completion the user did not confirm is dropped.
            QLineEdit* edit = comboBox->lineEdit();
            const QString text =
                edit->hasSelectedText() ? edit->text().left(edit->selectionStart()) : edit->text();
            comboBox->clear();
            comboBox->setEditText(text);
            EditExit();
        });
    return comboBox;
}

QWidget* TfraMniSearch::CreateOccupationPage() {
    auto* page = new QWidget;
    cbOccupationBusiness = NewOccupationComboBox(QStringLiteral("cbOccupationBusiness"), page,
                                                 &TMniSearchData::OccupationBusinesses);
    cbOccupationPosition = NewOccupationComboBox(QStringLiteral("cbOccupationPosition"), page,
                                                 &TMniSearchData::OccupationPositions);
    dtEmployedOn = new TNullableDateEdit(page);
    dtEmployedOn->setObjectName(QStringLiteral("dtEmployedOn"));
    cbBusinessType = new TLookupComboBox(QStringLiteral("cbBusinessType"), page);
    auto* grid = NewPageGrid(page);
    AddSearchField(*grid, 0, 0, QStringLiteral("Business"), cbOccupationBusiness);
    AddSearchField(*grid, 0, 1, QStringLiteral("Position"), cbOccupationPosition);
    AddSearchField(*grid, 1, 0, QStringLiteral("Employed as of"), dtEmployedOn);
    AddSearchField(*grid, 1, 1, QStringLiteral("Business Type:"), cbBusinessType);
    FinishPageGrid(*grid);
    connect(dtEmployedOn, &TNullableDateEdit::CloseUp, this, [this] { DatePickerCloseUp(); });
    connect(cbBusinessType, &QComboBox::activated, this, [this] { LookupComboCloseup(); });
    return page;
}

QWidget* TfraMniSearch::CreateSpecialTrackingPage() {
    auto* page = new QWidget;
    cbTrackingType = new TLookupComboBox(QStringLiteral("cbTrackingType"), page);
    cbMonitoringStatus = new TLookupComboBox(QStringLiteral("cbMonitoringStatus"), page);
    cbConvictionType = new TLookupComboBox(QStringLiteral("cbConvictionType"), page);
    cbOffenderTier = new TLookupComboBox(QStringLiteral("cbOffenderTier"), page);
    fraAlertDueDate = new TfraRelativeDateRangeFilterControl(page);
    fraAlertDueDate->setObjectName(QStringLiteral("fraAlertDueDate"));
    fraRegistrationDate = new TfraRelativeDateRangeFilterControl(page);
    fraRegistrationDate->setObjectName(QStringLiteral("fraRegistrationDate"));
    fraOccupancyDate = new TfraRelativeDateRangeFilterControl(page);
    fraOccupancyDate->setObjectName(QStringLiteral("fraOccupancyDate"));
    edtAgencyCaseOfficer = new QLineEdit(page);
    edtAgencyCaseOfficer->setObjectName(QStringLiteral("edtAgencyCaseOfficer"));
    edtAgencyCaseOfficer->setReadOnly(true);
    edtAgencyCaseOfficer->installEventFilter(this);
    btnAgencyCaseOfficer = NewEllipsisButton(QStringLiteral("btnAgencyCaseOfficer"), page);
    btnAgencyCaseOfficer->hide();
    ckFeesPaid = NewSearchCheckBox(QStringLiteral("ckFeesPaid"), QStringLiteral("Fees Paid"), page);
    ckFeesNotPaid = NewSearchCheckBox(QStringLiteral("ckFeesNotPaid"), QStringLiteral("Fees Not Paid"), page);
    auto* officer = new QHBoxLayout;
    officer->setSpacing(2);
    officer->addWidget(edtAgencyCaseOfficer);
    officer->addWidget(btnAgencyCaseOfficer);
    auto* grid = NewPageGrid(page);
    AddSearchField(*grid, 0, 0, QStringLiteral("Tracking Type"), cbTrackingType);
    AddSearchField(*grid, 1, 0, QStringLiteral("Monitoring Status"), cbMonitoringStatus);
    AddSearchField(*grid, 2, 0, QStringLiteral("Conviction Type"), cbConvictionType);
    AddSearchField(*grid, 3, 0, QStringLiteral("Offender Tier"), cbOffenderTier);
    AddSearchField(*grid, 0, 1, QStringLiteral("Alert Due Date"), fraAlertDueDate);
    AddSearchField(*grid, 1, 1, QStringLiteral("Registration Date"), fraRegistrationDate);
    AddSearchField(*grid, 2, 1, QStringLiteral("Occupancy Date"), fraOccupancyDate);
    grid->addWidget(new QLabel(AgencyCaseOfficer, page), 3, 2);
    grid->addLayout(officer, 3, 3);
    grid->addWidget(ckFeesPaid, 0, 4);
    grid->addWidget(ckFeesNotPaid, 1, 4);
    FinishPageGrid(*grid);
    for (QComboBox* lookup : {cbTrackingType, cbMonitoringStatus, cbConvictionType, cbOffenderTier})
        connect(lookup, &QComboBox::activated, this, [this] { LookupComboCloseup(); });
    for (TfraRelativeDateRangeFilterControl* range : {fraAlertDueDate, fraRegistrationDate, fraOccupancyDate})
        connect(range, &TfraRelativeDateRangeFilterControl::RangeChanged, this, [this] { EditExit(); });
    for (QCheckBox* box : {ckFeesPaid, ckFeesNotPaid})
        connect(box, &QCheckBox::toggled, this, [this] { CheckBoxClick(); });
    connect(btnAgencyCaseOfficer, &QPushButton::clicked, this, [this] {
        if (FAgencyCaseOfficerLookup)
            ::RunGuarded(Context().Ui, FAgencyCaseOfficerLookup);
    });
    return page;
}

void TfraMniSearch::LoadLookups() {
    TdtmMastCfg& mastCfg = Context().MastCfg;
    for (TQvDataSet* table : std::initializer_list<TQvDataSet*>{
             &mastCfg.tblCFGRACE(), &mastCfg.tblCFGGEND(), &mastCfg.tblCFGSTATE(), &mastCfg.tblVehClr()}) {
        if (!table->Active())
            table->Open();
    }
    if (!mastCfg.qryCfgBusinessType().Active())
        mastCfg.qryCfgBusinessType().Open();
    FData.Open();
    const QStringList codeAndName = {QStringLiteral("CODE"), QStringLiteral("DESCRIPT")};
    for (TLookupComboBox* state : {cbIDState, FAddressPage->cbState, cbVehicleState})
        LoadComboItems(*state, mastCfg.tblCFGSTATE(), codeAndName, QStringLiteral("CODE"));
    LoadComboItems(*cbVehicleColor, mastCfg.tblVehClr(), codeAndName, QStringLiteral("CODE"));
    LoadComboItems(*cbSex, mastCfg.tblCFGGEND(), {QStringLiteral("DESCRIPT")}, QStringLiteral("GENDER"));
    LoadComboItems(*cbRace, mastCfg.tblCFGRACE(), {QStringLiteral("DESCRIPT")}, QStringLiteral("RACE"));
    LoadComboItems(*cbBusinessType, mastCfg.qryCfgBusinessType(), {QStringLiteral("DESCRIPTION")},
                   QStringLiteral("UniqueKey"));
    LoadComboItems(*cbIDType, FData.qryIDType(), {QStringLiteral("Description")},
                   QStringLiteral("UniqueKey"));
    for (auto [lookup, choices] : {std::pair{cbTrackingType, &FData.qryTrackingType()},
                                   std::pair{cbMonitoringStatus, &FData.qryMonitoringStatus()},
                                   std::pair{cbConvictionType, &FData.qryConvictionType()},
                                   std::pair{cbOffenderTier, &FData.qryOffenderTier()}})
        LoadComboItems(*lookup, *choices, {QStringLiteral("Description")}, QStringLiteral("UniqueKey"),
                       QStringLiteral("Include"));
}

// ---- filters ----

void TfraMniSearch::CreateFilters(TFilterList& filterList) {
    const auto soundex = BindCheckBox(ckUseSoundex);
    const auto includeAKAs = BindCheckBox(ckIncludeAKAs);
    const auto text = [](const QString& field, const QString& title, int group, QLineEdit* edit) {
        return NewTextFilter(field, title, group, BindEdit(edit));
    };
    // A lookup's value, compared as the start of the column's text.
    const auto textLookup = [](const QString& field, const QString& title, int group, QComboBox* comboBox) {
        return NewTextLookupFilter(field, title, group, BindComboBox(comboBox));
    };
    const auto lookup = [](const QString& field, const QString& title, int group, QComboBox* comboBox) {
        return NewLookupFilter(field, title, group, BindComboBox(comboBox));
    };
    const auto name = [&](const QString& field, const QString& title, QLineEdit* edit) {
        auto filter = text(field, title, NamePage, edit);
        filter->SetSoundexCheckBox(soundex);
        return filter;
    };
    // The alias filters read the name edits that the person's own names fill.
    const auto alias = [&](const QString& field, const QString& title, QLineEdit* edit) {
        auto filter = name(field, title, edit);
        filter->SetEnabledCheckBox(includeAKAs);
        filter->CanSetControlProperties = false;
        return filter;
    };
    const auto keep = [](auto& member, auto filter) {
        member = filter.get();
        return filter;
    };
    const auto dateRange = [this](TfraRelativeDateRangeFilterControl* control, const QString& field,
                                  const QString& title, int group) {
        auto filter = control->CreateRelativeDateRangeFilter(field, Context().Clock);
        filter->SetFieldTitle(title);
        filter->GroupIndex = group;
        return filter;
    };
    const auto flag = [](const QString& field, const QString& title, int group, bool value, QCheckBox* box) {
        auto filter = std::make_unique<TBooleanFilter>(field, value);
        filter->SetFieldTitle(title);
        filter->GroupIndex = group;
        filter->DefaultEnabled = false;
        filter->SetEnabledCheckBox(BindCheckBox(box));
        return filter;
    };
    const auto orSubQuery = [&](TSubQueryFilter* filter, const std::shared_ptr<IFilterCheckBox>& checkBox) {
        filter->Conjunction = TQvFilterConjuction::fcOr;
        filter->SetEnabledCheckBox(checkBox);
        filter->SetEnabled(true);
    };

    // Name: own names, or an alias, or a nickname.
    LNameFilter = filterList.Add(name(QStringLiteral("LName"), QStringLiteral("Last Name"), edtLName));
    FNameFilter = filterList.Add(name(QStringLiteral("FName"), QStringLiteral("First Name"), edtFName));
    MNameFilter = filterList.Add(name(QStringLiteral("MName"), QStringLiteral("Middle Name"), edtMName));
    AliasSubQueryFilter = filterList.Add(NewSubQueryFilter(
        QStringLiteral("/*MNI_AKA*/ECSOID"), {AliasSQL}, NamePage,
        keep(AliasLNameFilter,
             alias(QStringLiteral("/*MNI_AKA*/LName"), QStringLiteral("Last Name Alias"), edtLName)),
        keep(AliasFNameFilter,
             alias(QStringLiteral("/*MNI_AKA*/FName"), QStringLiteral("First Name Alias"), edtFName)),
        keep(AliasMNameFilter,
             alias(QStringLiteral("/*MNI_AKA*/MName"), QStringLiteral("Middle Name Alias"), edtMName))));
    orSubQuery(AliasSubQueryFilter, includeAKAs);
    auto nickname =
        keep(NicknameFilter, name(QStringLiteral("STREETNAME"), QStringLiteral("Nickname"), edtNickname));
    nickname->SetEnabledCheckBox(includeAKAs);
    NicknameSubQueryFilter = filterList.Add(NewSubQueryFilter(QStringLiteral("/*MNI_SNAM*/ECSOID"),
                                                              {NicknameSQL}, NamePage, std::move(nickname)));
    orSubQuery(NicknameSubQueryFilter, includeAKAs);

    // Demographics.
    DOBFilter = filterList.Add(
        dateRange(fraDOB, QStringLiteral("DOB"), QStringLiteral("Date of Birth"), DemographicsPage));
    SexFilter =
        filterList.Add(textLookup(QStringLiteral("Sex"), QStringLiteral("Sex"), DemographicsPage, cbSex));
    RaceFilter =
        filterList.Add(textLookup(QStringLiteral("Race"), QStringLiteral("Race"), DemographicsPage, cbRace));
    for (const QString& column : TfrmMniSearchIntelFlags::FlagColumns()) {
        QCheckBox* box = FfrmMniSearchIntelFlag->CheckBox(column);
        filterList.Add(flag(column, IntelFlagTitle + box->text(), DemographicsPage, true, box));
    }

    // ID numbers: an alias's social security number counts as the person's.
    IdNoFilter =
        filterList.Add(text(QStringLiteral("IDNo"), QStringLiteral("DL/ID Number"), IdNumbersPage, edtIDNo));
    IdStateFilter = filterList.Add(
        textLookup(QStringLiteral("IDState"), QStringLiteral("DL/ID State"), IdNumbersPage, cbIDState));
    SSNFilter = filterList.Add(
        text(QStringLiteral("SSN"), QStringLiteral("Social Security Number"), IdNumbersPage, edtSSN));
    orSubQuery(filterList.Add(NewSubQueryFilter(
                   QStringLiteral("/*MNI_AKA-SSN*/ECSOID"), {AliasSQL}, IdNumbersPage,
                   keep(AliasSSNFilter,
                        text(QStringLiteral("/*MNI_AKA*/SSN"), QStringLiteral("Social Security Number Alias"),
                             IdNumbersPage, edtSSN)))),
               nullptr);
    MniNoFilter = filterList.Add(
        text(QStringLiteral("/*MNI*/ECSOID"), QStringLiteral("MNI Number"), IdNumbersPage, edtMNINumber));
    OCAFilter =
        filterList.Add(text(QStringLiteral("OCA"), QStringLiteral("OCA/Agency ID"), IdNumbersPage, edtOCA));
    filterList.Add(NewSubQueryFilter(
        QStringLiteral("/*MNI_ID*/MNINo"), {IdentifierSQL}, IdNumbersPage,
        lookup(QStringLiteral("LTRIM(RTRIM(TypeFKey))"), QStringLiteral("SuppID Type"), IdNumbersPage,
               cbIDType),
        text(QStringLiteral("LTRIM(RTRIM(ID))"), QStringLiteral("SuppID"), IdNumbersPage, edtSuppID)));

    // Addresses and phones.
    std::vector<std::unique_ptr<TFilter>> address;
    for (std::unique_ptr<TStringFilter>& filter : FAddressPage->NewAddressFilters(AddressPage)) {
        FAddressFilters.push_back(filter.get());
        address.push_back(std::move(filter));
    }
    filterList.Add(NewSubQueryFilter(QStringLiteral("/*MNI_ADD*/ECSOID"), {AddressSQL}, AddressPage,
                                     std::move(address)));
    filterList.Add(
        NewSubQueryFilter(QStringLiteral("/*MNI_PHONE*/MNINO"), {PhoneSQL}, AddressPage,
                          keep(PhoneFilter, text(QStringLiteral("PHONE"), QStringLiteral("Phone Number"),
                                                 AddressPage, FAddressPage->edtPhone))));

    // Vehicles the person is linked to.
    filterList.Add(NewSubQueryFilter(
        QStringLiteral("/*MasterIndexes.Vehicle*/UniqueKey"), VehicleSQL, VehiclePage,
        keep(VehicleStateFilter, lookup(QStringLiteral("RegistrationState"), QStringLiteral("Vehicle State"),
                                        VehiclePage, cbVehicleState)),
        keep(VehicleTagNoFilter, text(QStringLiteral("RegistrationTag"), QStringLiteral("Vehicle Tag"),
                                      VehiclePage, edtVehicleTag)),
        keep(VINFilter, text(QStringLiteral("VIN"), QStringLiteral("Vehicle VIN"), VehiclePage, edtVIN)),
        keep(VehicleMakeFilter, NewComboFilter(QStringLiteral("Make"), QStringLiteral("Make"), VehiclePage,
                                               BindComboBox(cbVehicleMake))),
        keep(VehicleModelFilter, NewComboFilter(QStringLiteral("Model"), QStringLiteral("Model"), VehiclePage,
                                                BindComboBox(cbVehicleModel))),
        keep(VehicleBodyStyleFilter, NewComboFilter(QStringLiteral("BodyStyle"), QStringLiteral("Body Style"),
                                                    VehiclePage, BindComboBox(cbVehicleBodyStyle))),
        NewSubQueryFilter(
            QStringLiteral("/*MasterIndexes.VehicleColor*/VehicleKey"), {VehicleColorSQL}, VehiclePage,
            keep(VehicleColorFilter,
                 lookup(QStringLiteral("Color"), QStringLiteral("Color"), VehiclePage, cbVehicleColor)))));

    // Occupations: the texts of the business and position lists, not their choices.
    auto employedOn =
        std::make_unique<TDateWithinFilter>(QStringLiteral("From"), QStringLiteral("To"), Context().Clock);
    employedOn->SetFieldTitle(QStringLiteral("Employed as of"));
    employedOn->GroupIndex = OccupationPage;
    employedOn->DefaultDate = QDateTime();
    employedOn->SetFieldDate(QDateTime());
    employedOn->SetDatePicker(BindDateEdit(dtEmployedOn));
    filterList.Add(
        NewSubQueryFilter(QStringLiteral("/*MNI_OCCU*/ECSOID"), {OccupationSQL}, OccupationPage,
                          NewTextFilter(QStringLiteral("Business"), QStringLiteral("Occupation Business"),
                                        OccupationPage, BindComboBox(cbOccupationBusiness)),
                          NewTextFilter(QStringLiteral("Title"), QStringLiteral("Occupation Position"),
                                        OccupationPage, BindComboBox(cbOccupationPosition)),
                          std::move(employedOn),
                          lookup(QStringLiteral("FK_BusinessType"), QStringLiteral("Business Type"),
                                 OccupationPage, cbBusinessType)));

    // Special tracking; the officer has no control of its own but the frame's property.
    auto officer = std::make_unique<TStringFilter>(QStringLiteral("AgencyCaseOfficerPerNo"), QString());
    officer->SetFieldTitle(AgencyCaseOfficer);
    officer->GroupIndex = SpecialTrackingPage;
    officer->OnUpdateFromControls = [this](TFilter& filter) {
        auto& officerFilter = static_cast<TStringFilter&>(filter);
        officerFilter.SetFieldString(FAgencyCaseOfficerPerNo);
        officerFilter.DisplayValue = FAgencyCaseOfficerName;
    };
    officer->OnUpdateControls = [this](TFilter& filter) {
        SetAgencyCaseOfficerPerNo(static_cast<TStringFilter&>(filter).FieldString());
    };
    filterList.Add(NewSubQueryFilter(
        QStringLiteral("/*SpecialTracking*/MNINo"), {SpecialTrackingSQL}, SpecialTrackingPage,
        lookup(QStringLiteral("/*MonitoringStatus*/MonitoringStatus"), QStringLiteral("Monitoring Status"),
               SpecialTrackingPage, cbMonitoringStatus),
        dateRange(fraRegistrationDate, QStringLiteral("/*RegistrationDate*/RegistrationDate"),
                  QStringLiteral("Registration Date"), SpecialTrackingPage),
        dateRange(fraOccupancyDate, QStringLiteral("/*OccupancyDate*/OccupancyDate"),
                  QStringLiteral("Occupancy Date"), SpecialTrackingPage),
        lookup(QStringLiteral("/*ConvictionType*/ConvictionType"), QStringLiteral("Conviction Type"),
               SpecialTrackingPage, cbConvictionType),
        lookup(QStringLiteral("OffenderTier"), QStringLiteral("Offender Tier"), SpecialTrackingPage,
               cbOffenderTier),
        flag(QStringLiteral("/*FeesPaid*/FeesPaid"), QStringLiteral("Fees Paid"), SpecialTrackingPage, true,
             ckFeesPaid),
        flag(QStringLiteral("/*FeesNotPaid*/FeesPaid"), QStringLiteral("Fees Not Paid"), SpecialTrackingPage,
             false, ckFeesNotPaid),
        lookup(QStringLiteral("/*TrackingType*/TrackingType"), QStringLiteral("Tracking Type"),
               SpecialTrackingPage, cbTrackingType),
        std::move(officer)));
    filterList.Add(NewSubQueryFilter(QStringLiteral("/*SpecialTrackingAlert*/MNINo"),
                                     {SpecialTrackingAlertSQL}, SpecialTrackingPage,
                                     dateRange(fraAlertDueDate, QStringLiteral("AlertDueDate"),
                                               QStringLiteral("Alert Due Date"), SpecialTrackingPage)));
    filterList.UpdateAllControls();
}

// ---- the dataset and the search ----

void TfraMniSearch::InitializeDataset(TQvCustomMSQuery* dataSet) {
    SetDataSet(dataSet);
    FSavedSQL.reset();
    ActivatePage(NamePage);
    ClearSearchResults();
    FilterList().SetGroupsEnabledToDefault({NamePage});
    FilterList().UpdateAllControls();
}

bool TfraMniSearch::UnionSearchApplies() const {
    return pcSearch()->currentIndex() == NamePage && ckIncludeAKAs->isChecked() && !AdvancedSearchEnabled();
}

void TfraMniSearch::ExecuteSearch() {
    if (!FSearchDL) {
        FLastSearchDLScanned = false;
        FDriverLicenseInfo.Clear();
    }
    if (!FSavedSQL)
        FSavedSQL = DataSet()->SQL();
    if (UnionSearchApplies()) {
        RunUnionSearch();
    } else {
        RestoreSavedSQL();
        TfraVAZSearch::ExecuteSearch();
    }
    RefreshIntelFlagList();
}

void TfraMniSearch::RunUnionSearch() {
    const TMniNameSearch names{edtLName->text(), edtFName->text(), edtMName->text(), edtNickname->text(),
                               ckUseSoundex->isChecked()};
    {
        const TWaitCursor wait;
        TQvCustomMSQuery& dataSet = *DataSet();
        dataSet.Close();
        dataSet.SetSQLText(MniUnionSearchSql(names, FilterList().ResultsLimit));
        dataSet.Open();
    }
    lblResultCount()->clear();
    UpdateResultCountDisplay(true);
    DoSearchComplete();
}

void TfraMniSearch::RestoreSavedSQL() {
    if (FSavedSQL && DataSet()->SQL() != *FSavedSQL)
        DataSet()->SetSQL(*FSavedSQL);
}

void TfraMniSearch::ClearSearchResults() {
    RestoreSavedSQL();
    TfraVAZSearch::ClearSearchResults();
}

void TfraMniSearch::actClearAllExecute() {
    TfraVAZSearch::actClearAllExecute();
    lbIntelFlags->clear();
}

bool TfraMniSearch::Search(const TQvMNI_Search& search) {
    TFilterList& filters = FilterList();
    filters.ResetAllValues({TQvFilterType::ftFilter});
    // Flags and fees count only when their boxes are checked, which a program does not do.
    filters.SetAllEnabledToDefault();
    filters.SetAllEnabledCheckBoxToDefault(true);
    LNameFilter->SetUseSoundex(search.UseSoundex);
    {
        const QSignalBlocker blocker(ckIncludeAKAs);
        ckIncludeAKAs->setChecked(search.IncludeAKAs);
        lblNickname->setEnabled(search.IncludeAKAs);
    }
    const std::pair<TStringFilter*, QString> upperCased[] = {
        {LNameFilter, search.LastName},
        {FNameFilter, search.FirstName},
        {MNameFilter, search.MiddleName},
        {AliasLNameFilter, search.LastName},
        {AliasFNameFilter, search.FirstName},
        {AliasMNameFilter, search.MiddleName},
        {IdNoFilter, search.IdNo},
        {IdStateFilter, search.IdState},
        {OCAFilter, search.OCA},
        {MniNoFilter, search.MNINo},
        {SexFilter, search.Sex},
        {RaceFilter, search.Race},
        {FAddressFilters[0], search.StreetNo},
        {FAddressFilters[1], search.StreetDir},
        {FAddressFilters[2], search.Street},
        {FAddressFilters[3], search.AptLot},
        {FAddressFilters[4], search.City},
        {FAddressFilters[5], search.State},
        {FAddressFilters[6], search.Zip},
        {PhoneFilter, search.Phone},
        {VehicleStateFilter, search.VehicleState},
        {VehicleTagNoFilter, search.VehicleTagNo},
        {VINFilter, search.VIN},
        {VehicleMakeFilter, search.VehicleMake},
        {VehicleModelFilter, search.VehicleModel},
        {VehicleBodyStyleFilter, search.VehicleBodyStyle},
        {VehicleColorFilter, search.VehicleColor}};
    for (const auto& [filter, value] : upperCased)
        filter->SetFieldString(value.toUpper());
    SSNFilter->SetFieldString(search.SSN);
    AliasSSNFilter->SetFieldString(search.SSN);
    AliasSubQueryFilter->SetEnabled(search.IncludeAKAs);
    NicknameSubQueryFilter->SetEnabled(search.IncludeAKAs);
    if (search.IncludeAKAs)
        NicknameFilter->SetFieldString(search.NickName.toUpper());
    if (search.DOBFrom.isValid() || search.DOBTo.isValid()) {
        // A side without a date stays open.
        using enum TDateUnitBoundary;
        DOBFilter->SetCurrentPresetID(QStringLiteral("Range"));
        DOBFilter->SetRelativeDateRange(TRelativeDateRange(
            search.DOBFrom.isValid() ? TRelativeDate(search.DOBFrom, 0, TDateDeltaUnit::duDay, ubStart)
                                     : TRelativeDate(),
            search.DOBTo.isValid()
                ? TRelativeDate(search.DOBTo, 0, TDateDeltaUnit::duDay, ubEnd)
                : TRelativeDate(OpenEndBase(), 0, TDateDeltaUnit::duDay, ubNoTimeAdjustment)));
    }
    ApplyAdvancedMode(true);
    ExecuteSearchOnFilterValues();
    return RecordFound();
}

bool TfraMniSearch::SearchForMniNumber(const QString& mniNo) {
    ApplyAdvancedMode(false);
    return SearchForValue(*MniNoFilter, mniNo);
}

// ---- the agency case officer and the licence scan ----

void TfraMniSearch::SetAgencyCaseOfficerPerNo(const QString& perNo) {
    if (perNo == FAgencyCaseOfficerPerNo)
        return;
    FAgencyCaseOfficerPerNo = perNo;
    TdtmAccess* access = Context().Access;
    FAgencyCaseOfficerName = perNo.isEmpty() || !access ? QString() : access->GetEmployeeNameByPerNo(perNo);
    edtAgencyCaseOfficer->setText(FAgencyCaseOfficerName);
    edtAgencyCaseOfficer->setCursorPosition(0);
}

void TfraMniSearch::SetScanDriverLicenseHandler(std::function<void()> handler) {
    disconnect(btnScanDriverLicense, &QPushButton::clicked, this, nullptr);
    btnScanDriverLicense->setVisible(static_cast<bool>(handler));
    if (handler)
        connect(btnScanDriverLicense, &QPushButton::clicked, this,
                [this, handler = std::move(handler)] { ::RunGuarded(Context().Ui, handler); });
}

void TfraMniSearch::SetAgencyCaseOfficerLookup(std::function<void()> lookup) {
    FAgencyCaseOfficerLookup = std::move(lookup);
    btnAgencyCaseOfficer->setVisible(static_cast<bool>(FAgencyCaseOfficerLookup));
}

void TfraMniSearch::actScanDriverLicenseExecute() {
    if (!ScanDriverLicense(Context().Ui, Context().MastCfg, FDriverLicenseInfo, this))
        return;
    FLastSearchDLScanned = true;
    const QScopedValueRollback searchingByLicence(FSearchDL, true);
    SearchForLicenceHolder();
}

void TfraMniSearch::SearchForLicenceHolder() {
    const TQvDriverLicenseInfo& licence = FDriverLicenseInfo;
    const bool hasNumber = !licence.DLNo.isEmpty();
    const bool hasName = !licence.LastName.isEmpty() || !licence.FirstName.isEmpty();
    // A search without a value would list everybody.
    if (!hasNumber && !hasName) {
        Context().Ui.ShowMessage(TMessageKind::Information, NothingToSearchByText);
        return;
    }
    if (hasNumber && Search({.IdNo = licence.DLNo, .IdState = licence.State}))
        return;
    if (hasName)
        Search({.LastName = licence.LastName, .FirstName = licence.FirstName, .UseSoundex = true});
}

void TfraMniSearch::LookUpAgencyCaseOfficer() {
    QString perNo = FAgencyCaseOfficerPerNo;
    if (TfrmSearchEmpMast::LookUpEmployee(Context(), AgencyCaseOfficer, Context().MastCfg.dbEmpMast(),
                                          QChar(), TqvSearchField::sfName, {}, perNo))
        SetAgencyCaseOfficerPerNo(perNo);
}

// ---- special tracking ----

void TfraMniSearch::ApplySpecialTrackingAccess() {
    TdtmAccess* access = Context().Access;
    FSpecialTrackingAllowed =
        access && access->GetAccessLevel(access->UserName(), QStringLiteral("VAZ_MNI"),
                                         QStringLiteral("SpecialTrk"), QStringLiteral("View")) == u"FA";
    if (!FSpecialTrackingAllowed && pcSearch()->currentIndex() == SpecialTrackingPage)
        pcSearch()->setCurrentIndex(NamePage);
    pcSearch()->setTabVisible(SpecialTrackingPage, FSpecialTrackingAllowed);
}

// ---- intel flags and the social security number ----

void TfraMniSearch::ShowIntelFlags() {
    FilterList().UpdateAllFromControls();
    if (FfrmMniSearchIntelFlag->exec() == QDialog::Accepted) {
        FilterList().UpdateAllFromControls();
    } else {
        // The boxes of the filters that were in use before come back checked.
        FfrmMniSearchIntelFlag->ClearFlags();
        FilterList().UpdateAllControls();
    }
    RefreshIntelFlagList();
}

void TfraMniSearch::RefreshIntelFlagList() {
    lbIntelFlags->clear();
    lbIntelFlags->addItems(FfrmMniSearchIntelFlag->ActiveIntelFlags());
}

void TfraMniSearch::CopySsnToFilters() {
    const QSignalBlocker blocker(edtSSN);
    edtSSN->setText(UpToLastDigit(medSSN->text()));
}

void TfraMniSearch::CopySsnFromFilters() {
    const QSignalBlocker blocker(medSSN);
    medSSN->setText(edtSSN->text());
}

bool TfraMniSearch::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == lbIntelFlags || watched == lbIntelFlags->viewport()) {
        const auto opensByKey = [event] {
            const auto* key = static_cast<QKeyEvent*>(event);
            return key->key() == Qt::Key_Space ||
                   (key->key() == Qt::Key_Down && key->modifiers() & Qt::AltModifier);
        };
        const bool opens = type == QEvent::MouseButtonDblClick ||
                           (type == QEvent::MouseButtonPress && lbIntelFlags->count() == 0) ||
                           (type == QEvent::KeyRelease && opensByKey());
        if (opens) {
            ShowIntelFlags();
            return true;
        }
    } else if (watched == edtAgencyCaseOfficer && type == QEvent::KeyPress && FAgencyCaseOfficerLookup &&
               WouldType(*static_cast<QKeyEvent*>(event))) {
        ::RunGuarded(Context().Ui, FAgencyCaseOfficerLookup);
        return true;
    }
    return TfraVAZSearch::eventFilter(watched, event);
}
