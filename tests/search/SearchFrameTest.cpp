// The search frame base, through a small frame over the persons of a generated site and the
// merge data's search dataset: searching by key and button, the count and the row limit,
// clearing, pages and advanced mode, the search string and its summary, report numbers.

#include "data/QvErrors.h"
#include "data/dmMastCfg.h"
#include "merge/MergeData.h"
#include "search/ui/ReportNumberEdit.h"
#include "search/ui/faRelativeDateRangeFilterControl.h"
#include "tests/data/ScriptedLoginUI.h"
#include "tests/search/SearchTestSite.h"
#include "tests/search/TestSearchFrame.h"
#include "tests/support/Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QChar STX = FilterState::GroupStart;
const QChar ETX = FilterState::GroupEnd;
const QChar US = FilterState::Separator;

// A dataset that fails as SQL Server does when it opens.
class TFailingQuery : public TQvMSQuery {
public:
    TFailingQuery(QString message, int nativeError)
        : FMessage(std::move(message)), FNativeError(nativeError) {
        SetSQL({PersonSearchStatement, QStringLiteral("WHERE"), QStringLiteral("1 = 2")});
    }

protected:
    std::vector<TColumnInfo> OpenCursor() override { throw EDatabaseError(FMessage, FNativeError); }

private:
    QString FMessage;
    int FNativeError;
};

class SearchFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        FMastCfg = std::make_unique<TdtmMastCfg>(FUi, nullptr, Site().Environment());
        FData = std::make_unique<TMergeData>(Site().Environment());
        FData->dbMerge().SetProgramName(QStringLiteral("MNI"));
        FData->OpenSearch(PersonSearchStatement, QStringLiteral("1 = 2"));
        FFrame = NewFrame();
        FFrame->InitializeDataset(&FData->SearchDataSet());
        FFrame->resize(640, 300);
        FFrame->show();
        FFrame->activateWindow();
        ASSERT_TRUE(WaitForActive(*FFrame));
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    static const TTestSite& Site() { return TTestSite::Shared(); }
    std::unique_ptr<TTestSearchFrame> NewFrame() {
        return std::make_unique<TTestSearchFrame>(TSearchContext{
            FUi, *FMastCfg, nullptr, [] { return QDateTime(QDate(2024, 6, 30), QTime(12, 0)); }});
    }
    TQvMSQuery& Search() { return FData->SearchDataSet(); }
    QString Condition() { return Search().SQL().value(2); }
    QString Count() const { return FFrame->lblResultCount()->text(); }
    QStringList Persons(const QString& condition, const QVariantList& values = {}) {
        return FConnection.Column(QStringLiteral("SELECT ECSOID FROM MNI WHERE ") + condition, values);
    }
    // A last name of the site and the three letters it starts with.
    QString Prefix() {
        return FConnection
            .Column(QStringLiteral("SELECT TOP 1 LNAME FROM MNI WHERE LNAME NOT LIKE '%''%' ORDER BY ECSOID"))
            .front()
            .left(3);
    }
    void Type(QWidget* widget, const QString& text) {
        widget->setFocus();
        QTest::keyClicks(widget, text);
    }
    QCheckBox* AdvancedBox() const {
        return FFrame->findChild<QCheckBox*>(QStringLiteral("ckAdvancedSearchEnabled"));
    }
    // The user picks a page of the frame.
    void ChoosePage(int index) { FFrame->pcSearch()->setCurrentIndex(index); }

    TScriptedLoginUI FUi;
    std::unique_ptr<TdtmMastCfg> FMastCfg;
    std::unique_ptr<TMergeData> FData;
    std::unique_ptr<TTestSearchFrame> FFrame;
    TSearchConnection FConnection{Site().Environment(), QStringLiteral("MNI")};
};

TEST_F(SearchFrameTest, KeysSearchWithTheValueJustTyped) {
    EXPECT_EQ(Search().RecordCount(), 0);
    EXPECT_EQ(Count(), QStringLiteral("0"));
    const QString prefix = Prefix();
    Type(FFrame->edtLName, prefix.toLower());
    EXPECT_EQ(FFrame->edtLName->text(), prefix) << "typed upper case";
    QTest::keyClick(FFrame->edtLName, Qt::Key_F8);
    const QStringList expected =
        Persons(QStringLiteral("LNAME LIKE :P OR ECSOID IN (SELECT ECSOID FROM MNI_AKA WHERE LNAME LIKE :P)"),
                {prefix + u'%'});
    EXPECT_EQ(Count(), QString::number(expected.size()));
    EXPECT_EQ(Search().RecordCount(), expected.size());
    EXPECT_EQ(FFrame->SearchesCompleted, 1);
    EXPECT_EQ(Condition(),
              QStringLiteral("((LName LIKE '%1%') OR (/*MNI_AKA*/ECSOID = ANY (SELECT ECSOID FROM MNI_AKA "
                             "WHERE ((/*MNI_AKA*/LName LIKE '%1%')))))")
                  .arg(prefix));
    EXPECT_FALSE(FFrame->FilterList().GetModified()) << "marked clean after the search";

    // Enter in an edit searches too; unchecking Include AKAs drops the alias sub-query.
    FFrame->ckIncludeAKAs->click();
    Type(FFrame->edtFName, QStringLiteral("Q"));
    QTest::keyClick(FFrame->edtFName, Qt::Key_Return);
    EXPECT_EQ(FFrame->SearchesCompleted, 2);
    EXPECT_EQ(Condition(), QStringLiteral("((LName LIKE '%1%') AND (FName LIKE 'Q%'))").arg(prefix));
    EXPECT_TRUE(FUi.Messages.isEmpty());

    // A hidden frame of the same window leaves the keys to the shown one.
    const auto hidden = NewFrame();
    hidden->setParent(FFrame.get());
    hidden->InitializeDataset(&FData->SearchDataSet());
    hidden->hide();
    QTest::keyClick(FFrame->edtFName, Qt::Key_F8);
    EXPECT_EQ(FFrame->SearchesCompleted, 3);
    EXPECT_EQ(hidden->SearchesCompleted, 0);
}

TEST_F(SearchFrameTest, CountTurnsRedAndWarnsAtTheLimit) {
    const int persons = FConnection.Column(QStringLiteral("SELECT COUNT(*) FROM MNI")).front().toInt();
    const QColor normal = FFrame->lblResultCount()->palette().color(QPalette::WindowText);
    FFrame->FilterList().ResultsLimit = persons + 1;
    FFrame->actApplyExecute();
    EXPECT_EQ(Count(), QString::number(persons));
    EXPECT_EQ(FFrame->lblResultCount()->palette().color(QPalette::WindowText), normal);
    EXPECT_TRUE(FUi.Messages.isEmpty());

    FFrame->FilterList().ResultsLimit = persons;
    FFrame->actApplyExecute();
    EXPECT_EQ(FFrame->lblResultCount()->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(FUi.Messages,
              QStringList({QStringLiteral("Warning: Requested search was limited to the first %1 matches."
                                          "\r\n\t     Please be more specific.")
                               .arg(persons)}));
    EXPECT_TRUE(Search().SQL().front().startsWith(QStringLiteral("SELECT TOP %1 ").arg(persons + 1)))
        << "a statement keeps the limit it got first";

    // Clearing the results shows the empty dataset, without a warning.
    FFrame->ClearSearchResults();
    EXPECT_EQ(Count(), QStringLiteral("0"));
    EXPECT_EQ(FFrame->lblResultCount()->palette().color(QPalette::WindowText), normal);
    EXPECT_EQ(FUi.Messages.size(), 1);
}

TEST_F(SearchFrameTest, SearchStringOfTheNamePageByteForByte) {
    Type(FFrame->edtLName, QStringLiteral("SMI"));
    const QString expected =
        QStringLiteral("00") + STX + QStringLiteral("LName") + US + QStringLiteral("Enabled=1") + US +
        QStringLiteral("FieldString=SMI") + US + QStringLiteral("UseSoundex=0") + ETX + STX +
        QStringLiteral("/*MNI_AKA*/ECSOID") + US + QStringLiteral("Enabled=1") + US +
        QStringLiteral("SubQueryFilterList=") + STX + QStringLiteral("/*MNI_AKA*/LName") + US +
        QStringLiteral("Enabled=1") + US + QStringLiteral("FieldString=SMI") + US +
        QStringLiteral("UseSoundex=0") + ETX + ETX;
    EXPECT_EQ(FFrame->SearchString(), expected);
    const QString line = QStringLiteral("Last Name") + QString(TFilter::LongestFieldTitle() + 2 - 9, u' ') +
                         QStringLiteral(": SMI");
    const QString aliasLine = QStringLiteral("Last Name Alias") +
                              QString(TFilter::LongestFieldTitle() + 2 - 15, u' ') + QStringLiteral(": SMI");
    EXPECT_EQ(FFrame->SearchSummary(), QStringLiteral("NAME SEARCH\r\n") + QString(aliasLine.size(), u'=') +
                                           QStringLiteral("\r\n") + line + QStringLiteral("\r\n") +
                                           aliasLine);
}

TEST_F(SearchFrameTest, SearchStringRestoresEveryPageAndRuns) {
    FFrame->SetAdvancedSearchEnabled(true);
    Type(FFrame->edtLName, QStringLiteral("SMI"));
    FFrame->ckUseSoundex->click();
    ChoosePage(1);
    FFrame->cbSex->setCurrentIndex(FFrame->cbSex->findData(QStringLiteral("M")));
    ChoosePage(2);
    FFrame->fraDOB->RelativeDateRangeFilter()->SetCurrentPresetID(QStringLiteral("OverXYearsPast"));
    FFrame->fraDOB->RelativeDateRangeFilter()->ToSpinClick(true);
    FFrame->ckLawEnforcement->click();
    FFrame->actApplyExecute();
    const QString condition = Condition();
    EXPECT_TRUE(condition.contains(QStringLiteral("(SOUNDEX(LName) = SOUNDEX('SMI'))")));
    EXPECT_TRUE(condition.contains(
        QStringLiteral(") AND ((SEX = 'M')) AND ((DOB <= '2022-06-30T23:59:59.997') AND (I_LEO = 1))")))
        << condition.toStdString();
    EXPECT_EQ(FFrame->pcSearch()->currentWidget(), FFrame->tsAdvancedSearch())
        << "advanced searches show the summary";
    const QString searchString = FFrame->SearchString();
    EXPECT_TRUE(searchString.startsWith(QStringLiteral("31")));
    const QStringList summary = FFrame->SearchSummary().split(QStringLiteral("\r\n"));
    EXPECT_EQ(summary.front(), QStringLiteral("ADVANCED SEARCH"));
    EXPECT_TRUE(summary.contains(QStringLiteral("Date of Birth") +
                                 QString(TFilter::LongestFieldTitle() + 2 - 13, u' ') +
                                 QStringLiteral(": Over 2 year(s) past")));

    // A fresh frame restores all of it and runs the search at once.
    const auto restored = NewFrame();
    restored->InitializeDataset(&FData->SearchDataSet());
    restored->SetSearchString(searchString);
    EXPECT_EQ(restored->SearchesCompleted, 1);
    EXPECT_EQ(Condition(), condition);
    EXPECT_TRUE(restored->AdvancedSearchEnabled());
    EXPECT_TRUE(
        restored->pcSearch()->isTabVisible(restored->pcSearch()->indexOf(restored->tsAdvancedSearch())));
    EXPECT_EQ(restored->edtLName->text(), QStringLiteral("SMI"));
    EXPECT_TRUE(restored->ckUseSoundex->isChecked());
    EXPECT_TRUE(restored->ckIncludeAKAs->isChecked());
    EXPECT_EQ(restored->cbSex->currentData().toString(), QStringLiteral("M"));
    EXPECT_EQ(restored->fraDOB->RelativeDateRangeFilter()->CurrentPresetID(),
              QStringLiteral("OverXYearsPast"));
    EXPECT_EQ(restored->fraDOB->CustomEdit()->text(),
              QStringLiteral("Over 2 year(s) past (Before 6/30/2022)"));
    EXPECT_TRUE(restored->ckLawEnforcement->isChecked());
    EXPECT_EQ(restored->SearchString(), searchString);

    // The page must be a digit; nothing else is touched then.
    EXPECT_THROW(restored->SetSearchString(QStringLiteral("x1")), EConvertError);
    EXPECT_EQ(restored->SearchesCompleted, 1);
}

TEST_F(SearchFrameTest, PagesOutsideAdvancedModeStandAlone) {
    Type(FFrame->edtLName, QStringLiteral("SMI"));
    ChoosePage(1);
    ChoosePage(0);
    EXPECT_EQ(FFrame->edtLName->text(), QString()) << "a page left in plain mode is cleared";
    EXPECT_EQ(FFrame->focusWidget(), FFrame->edtLName);

    AdvancedBox()->click();
    EXPECT_TRUE(FFrame->AdvancedSearchEnabled());
    Type(FFrame->edtLName, QStringLiteral("SMI"));
    ChoosePage(1);
    FFrame->cbSex->setCurrentIndex(FFrame->cbSex->findData(QStringLiteral("F")));
    Q_EMIT FFrame->cbSex->activated(FFrame->cbSex->currentIndex());
    ChoosePage(FFrame->pcSearch()->indexOf(FFrame->tsAdvancedSearch()));
    const QString summary = FFrame->findChild<QPlainTextEdit*>(QStringLiteral("mmSummary"))->toPlainText();
    EXPECT_TRUE(summary.contains(QStringLiteral(": SMI")) && summary.contains(FFrame->cbSex->currentText()))
        << summary.toStdString();
    ChoosePage(0);
    EXPECT_EQ(FFrame->edtLName->text(), QStringLiteral("SMI")) << "advanced mode keeps every page";

    // Back in plain mode only the current page counts.
    AdvancedBox()->click();
    EXPECT_FALSE(FFrame->pcSearch()->isTabVisible(FFrame->pcSearch()->indexOf(FFrame->tsAdvancedSearch())));
    FFrame->actApplyExecute();
    EXPECT_EQ(Condition(), QStringLiteral("1 = 1"));
    EXPECT_EQ(FFrame->cbSex->currentIndex(), -1);
}

TEST_F(SearchFrameTest, ClearRestoresTheDefaults) {
    Type(FFrame->edtLName, QStringLiteral("SMI"));
    FFrame->ckIncludeAKAs->click();
    FFrame->ckUseSoundex->click();
    ChoosePage(2);
    FFrame->ckLawEnforcement->click();
    ChoosePage(0);
    QTest::keyClick(FFrame->edtLName, Qt::Key_F10);
    EXPECT_EQ(FFrame->edtLName->text(), QString());
    EXPECT_TRUE(FFrame->ckIncludeAKAs->isChecked());
    EXPECT_FALSE(FFrame->ckUseSoundex->isChecked());
    EXPECT_FALSE(FFrame->ckLawEnforcement->isChecked());
    EXPECT_EQ(FFrame->focusWidget(), FFrame->edtLName);
    FFrame->actApplyExecute();
    EXPECT_EQ(Condition(), QStringLiteral("1 = 1"));
}

TEST_F(SearchFrameTest, ReportNumberEditFillsAndDropsThePrefix) {
    const QString prefix =
        FMastCfg->GetPrimaryAgencyInfo(QStringLiteral("ABBREV")).trimmed() + QStringLiteral("24MNI");
    ChoosePage(1);
    TReportNumberEdit* edit = FFrame->edtMNINumber;
    edit->setFocus();
    EXPECT_EQ(edit->text(), prefix);
    EXPECT_EQ(edit->cursorPosition(), prefix.size());
    FFrame->cbSex->setFocus();
    EXPECT_EQ(edit->text(), QString()) << "an untouched prefix goes again";

    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("42"));
    FFrame->cbSex->setFocus();
    EXPECT_EQ(edit->text(), prefix + QStringLiteral("000042"));
    edit->setFocus();
    EXPECT_EQ(edit->selectedText(), QStringLiteral("000042"));
    FFrame->actApplyExecute();
    EXPECT_EQ(Condition(), QStringLiteral("((/*MNI*/ECSOID LIKE '") + prefix + QStringLiteral("000042%'))"));

    edit->clear();
    FFrame->ckDisableFormatting->setChecked(true);
    edit->setFocus();
    EXPECT_EQ(edit->text(), QString());
    QTest::keyClicks(edit, QStringLiteral("ab1"));
    FFrame->cbSex->setFocus();
    EXPECT_EQ(edit->text(), QStringLiteral("AB1")) << "kept as typed";
}

TEST_F(SearchFrameTest, FullTextErrorsShowTheHelpHint) {
    TFailingQuery fullText(QStringLiteral("Syntax error near 'AND' in the full-text search condition."),
                           7630);
    FFrame->SetDataSet(&fullText);
    FFrame->actApplyExecute();
    EXPECT_EQ(FUi.Messages, QStringList({QStringLiteral(
                                "Error: Syntax error near 'AND' in the full-text search condition.\r\n\r\n"
                                "See the application help for information about using complex full-text "
                                "searches.")}));
    EXPECT_EQ(FFrame->SearchesCompleted, 0);

    TFailingQuery missing(QStringLiteral("Invalid object name 'MNI'."), 208);
    FFrame->SetDataSet(&missing);
    EXPECT_THROW(FFrame->actApplyExecute(), EDatabaseError);
    // Through the button the failure is shown, not passed to Qt.
    FFrame->actApply()->trigger();
    EXPECT_EQ(FUi.Messages.last(), QStringLiteral("Error: Invalid object name 'MNI'."));
    EXPECT_EQ(FFrame->SearchesCompleted, 0);
    FFrame->SetDataSet(&Search());
}

}  // namespace
