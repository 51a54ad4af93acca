// Pictures of the date range control and of the test search frame, for a look at them under
// a real display server: search_screenshots FOLDER (run with xvfb-run).

#include "data/dmMastCfg.h"
#include "merge/MergeData.h"
#include "search/NullableEditors.h"
#include "search/faRelativeDateRangeFilterControl.h"
#include "tests/data/ScriptedLoginUI.h"
#include "tests/search/SearchTestSite.h"
#include "tests/search/TestSearchFrame.h"
#include "tests/support/Screenshots.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>

#include <iostream>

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
    std::cout << ui.Messages.join(QStringLiteral("\n")).toStdString() << std::endl;
    return 0;
}
