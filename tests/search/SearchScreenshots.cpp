// Pictures of the date range control, the test search frame and the search frames of the four
// record types (on SITE, else on a small generated site), for a look at them under a real
// display server: search_screenshots FOLDER [SITE] (run with xvfb-run).

#include "data/dmAccess.h"
#include "data/dmMastCfg.h"
#include "merge/MergeData.h"
#include "search/LookupChoicesDataModule.h"
#include "search/ui/NullableEditors.h"
#include "search/ui/faMBISearch.h"
#include "search/ui/faMniSearch.h"
#include "search/ui/faRelativeDateRangeFilterControl.h"
#include "search/ui/faVehicleSearch.h"
#include "search/ui/faVesselSearch.h"
#include "search/ui/fmMniSearchIntelFlags.h"
#include "tests/data/ScriptedLoginUI.h"
#include "tests/search/SearchTestSite.h"
#include "tests/search/TestSearchFrame.h"
#include "tests/support/Screenshots.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>

#include <iostream>
#include <map>

namespace {

// The size of the main window's search area.
const QSize FrameSize(780, 150);

// Every page of the frame at the size of the search area, or at the least size it can take; a
// page with a filling is filled and searched first.
void SavePages(TfraVAZSearch& frame, TQvCustomMSQuery& dataSet, const QSize& size, const QString& folder,
               const QString& name, const std::map<int, std::function<void()>>& fillings = {}) {
    frame.InitializeDataset(&dataSet);
    frame.resize(size);
    frame.show();
    for (int page = 0; page < frame.pcSearch()->count() - 1; ++page) {
        frame.pcSearch()->setCurrentIndex(page);
        if (const auto filling = fillings.find(page); filling != fillings.end()) {
            filling->second();
            frame.actApplyExecute();
            frame.pcSearch()->setCurrentIndex(page);
        }
        SaveScreenshot(frame, folder, QStringLiteral("%1-%2").arg(name).arg(page + 1));
    }
    frame.hide();
}

template <typename TWidget>
TWidget* Child(QWidget& frame, const char* name) {
    return frame.findChild<TWidget*>(QLatin1String(name));
}

// Chooses the lookup's item with that text, or its first item.
void Choose(QWidget& frame, const char* name, const QString& text = {}) {
    auto* lookup = Child<QComboBox>(frame, name);
    lookup->setCurrentIndex(std::max(0, lookup->findText(text)));
    Q_EMIT lookup->activated(lookup->currentIndex());
}

void SaveRecordFrames(const TSiteEnvironment& environment, const QString& folder) {
    TScriptedLoginUI ui;
    TdtmAccess access(ui, environment);
    access.SetUserName(QStringLiteral("ADMIN"), true);
    TdtmMastCfg mastCfg(ui, &access, environment);
    TLookupChoicesData lookups(mastCfg.QvConfigInfo());
    const TSearchContext context{ui, mastCfg, &access};
    TSearchConnection persons(environment, QStringLiteral("MNI"));
    TSearchConnection businesses(environment, QStringLiteral("MBI"));
    TSearchConnection vehicles(environment, QStringLiteral("VAZ"));
    const auto type = [](QWidget& frame, const char* name, const QString& text) {
        auto* edit = Child<QLineEdit>(frame, name);
        edit->setText(text);
        Q_EMIT edit->editingFinished();
    };

    TfraMniSearch mni(context, lookups);
    TfraMBISearch mbi(context);
    TfraVehicleSearch vehicle(context, lookups);
    TfraVesselSearch vessel(context, lookups);
    // The main window's search area takes every frame at one size.
    QSize size = FrameSize;
    for (const QWidget* frame : std::initializer_list<QWidget*>{&mni, &mbi, &vehicle, &vessel})
        size = size.expandedTo(frame->minimumSizeHint());
    // An officer of persons that the Special Tracking page's other choices find.
    const QString officer =
        persons
            .Column(
                QStringLiteral("SELECT TOP 1 st.AgencyCaseOfficerPerNo FROM VAZ..SpecialTracking st "
                               "JOIN Cfg..CfgSpecialTrackingChoices c ON c.UniqueKey = st.MonitoringStatus "
                               "WHERE c.Description = 'COMPLIANT' AND st.FeesPaid = 1 ORDER BY st.UniqueKey"))
            .value(0);
    SavePages(mni, *persons.SearchQuery(), size, folder, QStringLiteral("mni"),
              {{TfraMniSearch::NamePage, [&] { type(mni, "edtLName", QStringLiteral("SMI")); }},
               {TfraMniSearch::DemographicsPage,
                [&] {
                    TRelativeDateRangeFilterUI* dob =
                        Child<TfraRelativeDateRangeFilterControl>(mni, "fraDOB")->RelativeDateRangeFilter();
                    dob->SetCurrentPresetID(QStringLiteral("OverXYearsPast"));
                    dob->ToSpinClick(true);
                    Choose(mni, "cbSex", QStringLiteral("FEMALE"));
                    for (const char* flag : {"I_VIOLENT", "I_OTHER01"})
                        mni.IntelFlagsDialog().CheckBox(QLatin1String(flag))->setChecked(true);
                }},
               {TfraMniSearch::SpecialTrackingPage, [&] {
                    Choose(mni, "cbMonitoringStatus", QStringLiteral("COMPLIANT"));
                    Child<QCheckBox>(mni, "ckFeesPaid")->setChecked(true);
                    mni.SetAgencyCaseOfficerPerNo(officer);
                }}});
    SavePages(mbi, *businesses.SearchQuery(QStringLiteral("SELECT ECSOBID, Business FROM MBI")), size, folder,
              QStringLiteral("mbi"), {{TfraMBISearch::BusinessPage, [&] {
                                           type(mbi, "edtBusiness", QStringLiteral("SUN"));
                                           Choose(mbi, "cbActive", QStringLiteral("Yes"));
                                       }}});
    SavePages(vehicle, *vehicles.SearchQuery(QStringLiteral("SELECT MVINo FROM MasterIndexes.Vehicle")), size,
              folder, QStringLiteral("vehicle"),
              {{0, [&] {
                    Child<QComboBox>(vehicle, "cbMake")->setEditText(QStringLiteral("FORD"));
                    Choose(vehicle, "cbColor", QStringLiteral("BLK - Black"));
                }}});
    SavePages(vessel, *vehicles.SearchQuery(QStringLiteral("SELECT MHINo FROM MasterIndexes.Vessel")), size,
              folder, QStringLiteral("vessel"),
              {{0, [&] {
                    Choose(vessel, "cbMake", QStringLiteral("Boston Whaler"));
                    Choose(vessel, "cbVesselType", QStringLiteral("Open Motorboat"));
                }}});
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const std::optional<QString> folder = ScreenshotFolder(argc, argv, "search_screenshots");
    if (!folder)
        return 2;
    const QDateTime now(QDate(2024, 6, 30), QTime(12, 0));

    QWidget holder;
    auto* control = new TfraRelativeDateRangeFilterControl(&holder);
    const auto filter = control->CreateRelativeDateRangeFilter(QStringLiteral("DOB"), [now] { return now; });
    filter->SetEnabled(true);
    holder.resize(control->sizeHint() + QSize(16, 16));
    control->move(8, 8);
    holder.show();
    control->FromDatePicker()->SetDate(QDate(2024, 3, 1));
    control->ToDatePicker()->SetDate(QDate(2024, 3, 5));
    Q_EMIT control->FromDatePicker()->CloseUp();
    SaveScreenshot(holder, *folder, QStringLiteral("range-dates"));
    filter->SetCurrentPresetID(QStringLiteral("PreviousXDays"));
    filter->FromSpinClick(true);
    SaveScreenshot(holder, *folder, QStringLiteral("range-previous-days"));
    filter->SetEnabled(false);
    SaveScreenshot(holder, *folder, QStringLiteral("range-disabled"));
    filter->SetEnabled(true);
    control->PresetsMenu()->popup(holder.mapToGlobal(QPoint(0, holder.height())));
    QTest::qWait(100);
    SaveScreenshot(*control->PresetsMenu(), *folder, QStringLiteral("range-menu"));
    control->PresetsMenu()->hide();

    TScriptedLoginUI ui;
    const TTestSite& site = TTestSite::Shared();
    TdtmMastCfg mastCfg(ui, nullptr, site.Environment());
    TMergeData data(site.Environment());
    data.dbMerge().SetProgramName(QStringLiteral("MNI"));
    data.OpenSearch(PersonSearchStatement, QStringLiteral("1 = 2"));
    TTestSearchFrame frame(TSearchContext{ui, mastCfg, nullptr, [now] { return now; }});
    frame.InitializeDataset(&data.SearchDataSet());
    frame.resize(620, 230);
    frame.show();
    frame.edtLName->setText(QStringLiteral("SMI"));
    frame.actApplyExecute();
    SaveScreenshot(frame, *folder, QStringLiteral("frame-name"));
    frame.SetAdvancedSearchEnabled(true);
    frame.edtLName->setText(QStringLiteral("SMI"));
    frame.ckUseSoundex->setChecked(true);
    frame.pcSearch()->setCurrentIndex(1);
    frame.cbSex->setCurrentIndex(frame.cbSex->findData(QStringLiteral("F")));
    frame.pcSearch()->setCurrentIndex(2);
    SaveScreenshot(frame, *folder, QStringLiteral("frame-demographics"));
    frame.fraDOB->RelativeDateRangeFilter()->SetCurrentPresetID(QStringLiteral("OverXYearsPast"));
    frame.ckLawEnforcement->setChecked(true);
    frame.actApplyExecute();
    SaveScreenshot(frame, *folder, QStringLiteral("frame-advanced"));
    SaveRecordFrames(argc > 2 ? SiteEnvironment(QString::fromLocal8Bit(argv[2])) : site.Environment(),
                     *folder);
    std::cout << ui.Messages.join(QStringLiteral("\n")).toStdString() << std::endl;
    return 0;
}
