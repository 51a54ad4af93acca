#include "tests/search/TestSearchFrame.h"

#include "data/dmMastCfg.h"
#include "search/ui/FilterWidgets.h"
#include "search/ui/ReportNumberEdit.h"
#include "search/ui/SearchControls.h"
#include "search/ui/faRelativeDateRangeFilterControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

TTestSearchFrame::TTestSearchFrame(TSearchContext context, QWidget* parent)
    : TfraVAZSearch(std::move(context), parent) {
    setObjectName(QStringLiteral("fraTestSearch"));
    AddSearchPage(NamePage(), QStringLiteral("Name (&1)"));
    AddSearchPage(IdPage(), QStringLiteral("ID Numbers (&2)"));
    AddSearchPage(DemographicsPage(), QStringLiteral("Demographics (&3)"));
    CreateFilters(FilterList());
    OnSearchComplete = [this] { ++SearchesCompleted; };
}

QWidget* TTestSearchFrame::NamePage() {
    auto* page = new QWidget;
    edtLName = NewSearchEdit(QStringLiteral("edtLName"), 20, page);
    edtFName = NewSearchEdit(QStringLiteral("edtFName"), 15, page);
    edtMName = NewSearchEdit(QStringLiteral("edtMName"), 15, page);
    edtNickname = NewSearchEdit(QStringLiteral("edtNickname"), 20, page);
    ckUseSoundex = NewSearchCheckBox(QStringLiteral("ckUseSoundex"), QStringLiteral("Use soundex"), page);
    ckIncludeAKAs = NewSearchCheckBox(QStringLiteral("ckIncludeAKAs"), QStringLiteral("Include AKAs"), page);
    ckIncludeAKAs->setChecked(true);
    auto* layout = new QFormLayout(page);
    layout->addRow(QStringLiteral("Last Name"), edtLName);
    layout->addRow(QStringLiteral("First Name"), edtFName);
    layout->addRow(QStringLiteral("Middle Name"), edtMName);
    layout->addRow(QStringLiteral("Nickname"), edtNickname);
    layout->addRow(ckUseSoundex);
    layout->addRow(ckIncludeAKAs);
    for (QLineEdit* edit : {edtLName, edtFName, edtMName, edtNickname})
        connect(edit, &QLineEdit::editingFinished, this, [this] { EditExit(); });
    connect(ckUseSoundex, &QCheckBox::toggled, this, [this] { EditExit(); });
    connect(ckIncludeAKAs, &QCheckBox::toggled, this, [this] { CheckBoxClick(); });
    return page;
}

QWidget* TTestSearchFrame::IdPage() {
    auto* page = new QWidget;
    const TReportNumberControls mniNumber = NewReportNumberEdit(QStringLiteral("MNI"), page);
    edtMNINumber = mniNumber.Edit;
    ckDisableFormatting = mniNumber.DisableFormatting;
    cbSex = new QComboBox(page);
    cbSex->setObjectName(QStringLiteral("cbSex"));
    TQvMSTable& genders = Context().MastCfg.tblCFGGEND();
    genders.Open();
    LoadComboItems(*cbSex, genders, {QStringLiteral("DESCRIPT")}, QStringLiteral("GENDER"));
    auto* layout = new QFormLayout(page);
    layout->addRow(QStringLiteral("MNI Number"), edtMNINumber);
    layout->addRow(ckDisableFormatting);
    layout->addRow(QStringLiteral("Sex"), cbSex);
    connect(cbSex, &QComboBox::activated, this, [this] { LookupComboCloseup(); });
    return page;
}

QWidget* TTestSearchFrame::DemographicsPage() {
    auto* page = new QWidget;
    fraDOB = new TfraRelativeDateRangeFilterControl(page);
    fraDOB->setObjectName(QStringLiteral("fraDOB"));
    ckLawEnforcement =
        NewSearchCheckBox(QStringLiteral("ckLawEnforcement"), QStringLiteral("Law Enforcement"), page);
    auto* layout = new QFormLayout(page);
    layout->addRow(QStringLiteral("Date of Birth"), fraDOB);
    layout->addRow(ckLawEnforcement);
    connect(ckLawEnforcement, &QCheckBox::toggled, this, [this] { CheckBoxClick(); });
    return page;
}

void TTestSearchFrame::CreateFilters(TFilterList& filterList) {
    const auto soundex = BindCheckBox(ckUseSoundex);
    const auto includeAKAs = BindCheckBox(ckIncludeAKAs);
    const auto nameFilter = [&](const QString& field, const QString& title, QLineEdit* edit) {
        auto filter = NewTextFilter(field, title, 0, BindEdit(edit));
        filter->SetSoundexCheckBox(soundex);
        return filter;
    };
    const auto aliasFilter = [&](const QString& field, const QString& title, QLineEdit* edit) {
        auto filter = nameFilter(field, title, edit);
        filter->SetEnabledCheckBox(includeAKAs);
        filter->CanSetControlProperties = false;
        return filter;
    };
    filterList.Add(nameFilter(QStringLiteral("LName"), QStringLiteral("Last Name"), edtLName));
    filterList.Add(nameFilter(QStringLiteral("FName"), QStringLiteral("First Name"), edtFName));
    filterList.Add(nameFilter(QStringLiteral("MName"), QStringLiteral("Middle Name"), edtMName));
    TSubQueryFilter* aliases = filterList.Add(NewSubQueryFilter(
        QStringLiteral("/*MNI_AKA*/ECSOID"), {QStringLiteral("SELECT ECSOID FROM MNI_AKA WHERE &Where")}, 0,
        aliasFilter(QStringLiteral("/*MNI_AKA*/LName"), QStringLiteral("Last Name Alias"), edtLName),
        aliasFilter(QStringLiteral("/*MNI_AKA*/FName"), QStringLiteral("First Name Alias"), edtFName),
        aliasFilter(QStringLiteral("/*MNI_AKA*/MName"), QStringLiteral("Middle Name Alias"), edtMName)));
    auto nickname = nameFilter(QStringLiteral("STREETNAME"), QStringLiteral("Nickname"), edtNickname);
    nickname->SetEnabledCheckBox(includeAKAs);
    TSubQueryFilter* nicknames = filterList.Add(NewSubQueryFilter(
        QStringLiteral("/*MNI_SNAM*/ECSOID"), {QStringLiteral("SELECT ECSOID FROM MNI_SNAM WHERE &Where")}, 0,
        std::move(nickname)));
    for (TSubQueryFilter* filter : {aliases, nicknames}) {
        filter->Conjunction = TQvFilterConjuction::fcOr;
        filter->SetEnabledCheckBox(includeAKAs);
        filter->SetEnabled(true);
    }

    filterList.Add(NewTextFilter(QStringLiteral("/*MNI*/ECSOID"), QStringLiteral("MNI Number"), 1,
                                 BindEdit(edtMNINumber)));
    filterList.Add(NewLookupFilter(QStringLiteral("SEX"), QStringLiteral("Sex"), 1, BindComboBox(cbSex)));

    auto dob = fraDOB->CreateRelativeDateRangeFilter(QStringLiteral("DOB"), Context().Clock);
    dob->SetFieldTitle(QStringLiteral("Date of Birth"));
    dob->GroupIndex = 2;
    filterList.Add(std::move(dob));
    auto leo = std::make_unique<TBooleanFilter>(QStringLiteral("I_LEO"), true);
    leo->SetFieldTitle(QStringLiteral("Law Enforcement"));
    leo->GroupIndex = 2;
    leo->DefaultEnabled = false;
    leo->SetEnabledCheckBox(BindCheckBox(ckLawEnforcement));
    filterList.Add(std::move(leo));
    filterList.UpdateAllControls();
}

void TTestSearchFrame::InitializeDataset(TQvCustomMSQuery* dataSet) {
    SetDataSet(dataSet);
    ActivatePage(0);
    ClearSearchResults();
    FilterList().SetGroupsEnabledToDefault({0});
    FilterList().UpdateAllControls();
}
