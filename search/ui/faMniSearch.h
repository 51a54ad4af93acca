#pragma once
// The search frame of persons: seven pages (names, identifiers, demographics with intel flags,
// addresses and phones, vehicles, occupations, special tracking) whose filters look in the
// person table and, through sub-queries, in aliases, nicknames, identifiers, addresses,
// phones, vehicles, occupations and special tracking. On the Name page with "Include AKAs" and
// outside advanced mode, a search is the fast UNION over names, aliases and nicknames instead.
//
// The special-tracking page shows only for a user with full access to it, and follows every login.
// A scanned driver licence searches for its holder, and the agency case officer of the
// special-tracking page is chosen with the employee lookup.

#include "licence/utDriverLicenseInfo.h"
#include "search/MniSearchData.h"
#include "search/ui/faVAZSearch.h"

#include <optional>

class QListWidget;
class TAddressPhonePage;
class TLookupChoicesData;
class TLookupComboBox;
class TNullableDateEdit;
class TfraRelativeDateRangeFilterControl;
class TfrmMniSearchIntelFlags;
class TRelativeDateRangeFilterUI;

class TfraMniSearch : public TfraVAZSearch {
    Q_OBJECT

public:
    enum TPage {
        NamePage,
        IdNumbersPage,
        DemographicsPage,
        AddressPage,
        VehiclePage,
        OccupationPage,
        SpecialTrackingPage
    };

    // Opens the lists of choices of every page; database errors propagate.
    TfraMniSearch(TSearchContext context, TLookupChoicesData& lookupChoices, QWidget* parent = nullptr);

    void InitializeDataset(TQvCustomMSQuery* dataSet) override;
    void ExecuteSearch() override;
    void ClearSearchResults() override;
    void actClearAllExecute() override;

    // Searches every page in advanced mode with the parameters (names upper-cased); flags and
    // fees take no part. True when a person was found.
    bool Search(const TQvMNI_Search& search);
    // Shows the person of that number (and those whose number begins with it) on the ID page.
    bool SearchForMniNumber(const QString& mniNo);

    // The officer whose special-tracking persons the search asks for; writing looks up the name.
    const QString& AgencyCaseOfficerPerNo() const { return FAgencyCaseOfficerPerNo; }
    void SetAgencyCaseOfficerPerNo(const QString& perNo);
    const QString& AgencyCaseOfficerName() const { return FAgencyCaseOfficerName; }

    // The licence of the last scan, and whether the last search came from it; any search that
    // does not come from a scan forgets both.
    const TQvDriverLicenseInfo& DriverLicenseInfo() const { return FDriverLicenseInfo; }
    bool LastSearchDLScanned() const { return FLastSearchDLScanned; }

    // What the "&Scan Driver License" button and the officer's "..." button run: from the start
    // the frame's own licence scan and employee lookup. A host may put others in their place;
    // none hides the button. The officer lookup also runs on a key that would type into the
    // officer's edit. A failure of either is shown, not passed on.
    void SetScanDriverLicenseHandler(std::function<void()> handler);
    void SetAgencyCaseOfficerLookup(std::function<void()> lookup);

    TfrmMniSearchIntelFlags& IntelFlagsDialog() const { return *FfrmMniSearchIntelFlag; }
    // Opens the intel-flags dialog; OK takes its choice, Cancel goes back to the one before.
    void ShowIntelFlags();
    bool SpecialTrackingAllowed() const { return FSpecialTrackingAllowed; }

protected:
    void CreateFilters(TFilterList& filterList) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* CreateNamePage();
    QWidget* CreateIdNumbersPage();
    QWidget* CreateDemographicsPage();
    QWidget* CreateVehiclePage();
    QWidget* CreateOccupationPage();
    QWidget* CreateSpecialTrackingPage();
    void LoadLookups();
    // A combo box of the values of occupations, read while it has the focus.
    QComboBox* NewOccupationComboBox(const QString& name, QWidget* parent,
                                     QStringList (TMniSearchData::*values)());
    // Shows the special-tracking page only to a logged-in user with full access to it.
    void ApplySpecialTrackingAccess();
    bool UnionSearchApplies() const;
    void RunUnionSearch();
    void RestoreSavedSQL();
    void RefreshIntelFlagList();
    void CopySsnToFilters();
    void CopySsnFromFilters();
    // Scans a licence with this computer's reader settings (those the user changes are written,
    // also on Cancel) and searches for its holder: by licence number and state, then, when that
    // finds nobody, by the sound of the last and first name.
    void actScanDriverLicenseExecute();
    void SearchForLicenceHolder();
    // The employee lookup, opened on the current officer; OK sets the officer, or removes it.
    void LookUpAgencyCaseOfficer();

    TLookupChoicesData& FLookupChoices;
    TMniSearchData FData;
    std::optional<QStringList> FSavedSQL;
    QString FAgencyCaseOfficerPerNo;
    QString FAgencyCaseOfficerName;
    TQvDriverLicenseInfo FDriverLicenseInfo;
    bool FLastSearchDLScanned = false;
    bool FSearchDL = false;  // the searches of a scan are running
    bool FSpecialTrackingAllowed = false;
    std::function<void()> FAgencyCaseOfficerLookup;
    TfrmMniSearchIntelFlags* FfrmMniSearchIntelFlag;

    // Filters of the list or its sub-lists, which own them.
    TStringFilter* LNameFilter = nullptr;
    TStringFilter* FNameFilter = nullptr;
    TStringFilter* MNameFilter = nullptr;
    TStringFilter* AliasLNameFilter = nullptr;
    TStringFilter* AliasFNameFilter = nullptr;
    TStringFilter* AliasMNameFilter = nullptr;
    TStringFilter* NicknameFilter = nullptr;
    TSubQueryFilter* NicknameSubQueryFilter = nullptr;
    TSubQueryFilter* AliasSubQueryFilter = nullptr;
    TRelativeDateRangeFilterUI* DOBFilter = nullptr;
    TStringFilter* IdNoFilter = nullptr;
    TStringFilter* IdStateFilter = nullptr;
    TStringFilter* SSNFilter = nullptr;
    TStringFilter* AliasSSNFilter = nullptr;
    TStringFilter* OCAFilter = nullptr;
    TStringFilter* MniNoFilter = nullptr;
    TStringFilter* SexFilter = nullptr;
    TStringFilter* RaceFilter = nullptr;
    // Number, direction, street, apartment, city, state, zip code.
    std::vector<TStringFilter*> FAddressFilters;
    TStringFilter* PhoneFilter = nullptr;
    TStringFilter* VehicleStateFilter = nullptr;
    TStringFilter* VehicleTagNoFilter = nullptr;
    TStringFilter* VINFilter = nullptr;
    TStringFilter* VehicleMakeFilter = nullptr;
    TStringFilter* VehicleModelFilter = nullptr;
    TStringFilter* VehicleBodyStyleFilter = nullptr;
    TStringFilter* VehicleColorFilter = nullptr;

    // Name
    QLineEdit* edtLName;
    QLineEdit* edtFName;
    QLineEdit* edtMName;
    QLineEdit* edtNickname;
    QLabel* lblNickname;
    QCheckBox* ckUseSoundex;
    QCheckBox* ckIncludeAKAs;
    QPushButton* btnScanDriverLicense;
    // ID numbers
    QLineEdit* edtIDNo;
    TLookupComboBox* cbIDState;
    QLineEdit* medSSN;  // what the user types, masked
    QLineEdit* edtSSN;  // hidden: what the filters read
    QLineEdit* edtOCA;
    QLineEdit* edtMNINumber;
    QCheckBox* ckDisableFormatting;
    TLookupComboBox* cbIDType;
    QLineEdit* edtSuppID;
    // Demographics
    TfraRelativeDateRangeFilterControl* fraDOB;
    TLookupComboBox* cbSex;
    TLookupComboBox* cbRace;
    QListWidget* lbIntelFlags;
    QPushButton* btnIntelFlags;
    TAddressPhonePage* FAddressPage;
    // Vehicle
    TLookupComboBox* cbVehicleState;
    QLineEdit* edtVehicleTag;
    QLineEdit* edtVIN;
    QComboBox* cbVehicleMake;
    QComboBox* cbVehicleModel;
    QComboBox* cbVehicleBodyStyle;
    TLookupComboBox* cbVehicleColor;
    // Occupation
    QComboBox* cbOccupationBusiness;
    QComboBox* cbOccupationPosition;
    TNullableDateEdit* dtEmployedOn;
    TLookupComboBox* cbBusinessType;
    // Special tracking
    TLookupComboBox* cbTrackingType;
    TLookupComboBox* cbMonitoringStatus;
    TLookupComboBox* cbConvictionType;
    TLookupComboBox* cbOffenderTier;
    TfraRelativeDateRangeFilterControl* fraAlertDueDate;
    TfraRelativeDateRangeFilterControl* fraRegistrationDate;
    TfraRelativeDateRangeFilterControl* fraOccupancyDate;
    QLineEdit* edtAgencyCaseOfficer;
    QPushButton* btnAgencyCaseOfficer;
    QCheckBox* ckFeesPaid;
    QCheckBox* ckFeesNotPaid;
};
