// The program's four record types in the main window, over their own search frames: their
// order, pictures and warnings, each finding a record by its number, and a merge of a
// group of duplicates through the window.

#include "MainWindowFixture.h"

#include "recordtypes/ui/RecordTypeAdapters.h"
#include "search/ui/faMBISearch.h"
#include "search/ui/faMniSearch.h"
#include "search/ui/faVehicleSearch.h"
#include "search/ui/faVesselSearch.h"

#include <QTreeWidget>

#include <gmock/gmock.h>

namespace {

class RecordTypeAdaptersTest : public MainWindowFixture {
protected:
    RecordTypeAdaptersTest() { RegisterMergeUIClasses(FRegistry); }

    // The number of one record of a master table.
    QString SomeRecord(const QString& database, const QString& table, const QString& key) const {
        return FSite->Rows(database, QStringLiteral("SELECT MAX(%1) FROM %2").arg(key, table))
            .front()
            .front();
    }
};

TEST_F(RecordTypeAdaptersTest, TheFourRecordTypesInTheirOrderOverTheirOwnFrames) {
    TfrmMerge& window = Open();
    auto& tree = Child<QTreeWidget>("tvMerge");
    ASSERT_EQ(tree.topLevelItemCount(), 4);
    QStringList captions;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        captions.append(tree.topLevelItem(i)->text(0));
        EXPECT_FALSE(tree.topLevelItem(i)->icon(0).isNull()) << captions.last().toStdString();
    }
    EXPECT_EQ(captions, (QStringList{"Names", "Businesses", "Vehicles", "Vessels"}));
    EXPECT_NE(qobject_cast<TfraMniSearch*>(&window.Adapter(QStringLiteral("Names"))->SearchFrame()), nullptr);
    EXPECT_NE(qobject_cast<TfraMBISearch*>(&window.Adapter(QStringLiteral("Businesses"))->SearchFrame()),
              nullptr);
    EXPECT_NE(qobject_cast<TfraVehicleSearch*>(&window.Adapter(QStringLiteral("Vehicles"))->SearchFrame()),
              nullptr);
    EXPECT_NE(qobject_cast<TfraVesselSearch*>(&window.Adapter(QStringLiteral("Vessels"))->SearchFrame()),
              nullptr);
    EXPECT_TRUE(FUi.Reports.empty());
}

TEST_F(RecordTypeAdaptersTest, EachWarnsBeforeAnAutomaticMergeInItsOwnWords) {
    TfrmMerge& window = Open();
    const struct {
        const char* Caption;
        const char* Warning;
    } cases[] = {
        {"Names",
         "This process will automatically progress through the MNI and compare Last, First, Middle, DOB, "
         "Race, "
         "Sex. (Records with blank fields are excluded.) If a match is found the records will be merged and "
         "associated records will be updated.\n\n!!! This action is not reversible !!!    Auto Merge MNI "
         "Records? "},
        {"Businesses",
         "This process will automatically progress through the MBI and compare Business, Active/In Business, "
         "Business Type, Street Number, Street Direction, Street, Suite, City, State and Zip code. (Records "
         "with "
         "blank fields are excluded.) If a match is found the records will be merged and associated records "
         "will "
         "be updated.\n\n!!! This action is not reversible !!!    Auto Merge MBI Records? "},
        {"Vehicles",
         "This process will automatically progress through the vehicle index and compare tag, state, make, "
         "model "
         "and year (Records with blank fields are excluded.) If a match is found the records will be merged "
         "and "
         "associated records will be updated.\n\n!!! This action is not reversible !!!    Auto merge vehicle "
         "records? "},
        {"Vessels",
         "This process will automatically progress through the vessel index and compare registration number, "
         "state, make, type and year (Records with blank fields are excluded.) If a match is found the "
         "records "
         "will be merged and associated records will be updated.\n\n!!! This action is not reversible !!!    "
         "Auto merge vessel records? "},
    };
    for (const auto& test : cases)
        EXPECT_EQ(window.Adapter(QLatin1String(test.Caption))->GetAutoMergeWarning(),
                  QLatin1String(test.Warning))
            << test.Caption;
}

TEST_F(RecordTypeAdaptersTest, EachFindsARecordByItsNumber) {
    TfrmMerge& window = Open();
    const struct {
        const char* Caption;
        const char* Database;
        const char* Table;
        const char* Key;
    } cases[] = {{"Names", "MNI", "MNI", "ECSOID"},
                 {"Businesses", "MBI", "MBI", "ECSOBID"},
                 {"Vehicles", "VAZ", "MasterIndexes.Vehicle", "MVINo"},
                 {"Vessels", "VAZ", "MasterIndexes.Vessel", "MHINo"}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Caption);
        TMergeUI& adapter = *window.Adapter(QLatin1String(test.Caption));
        const QString number =
            SomeRecord(QLatin1String(test.Database), QLatin1String(test.Table), QLatin1String(test.Key));
        adapter.FindRecordByIdentifier(number);
        TQvMSQuery& search = adapter.MergeData().SearchDataSet();
        EXPECT_TRUE(search.Active() && search.Locate(QLatin1String(test.Key), number))
            << number.toStdString();
    }
    EXPECT_TRUE(FUi.Reports.empty());
    EXPECT_TRUE(FUi.Login.Messages.isEmpty()) << FUi.Login.Messages.join(u'|').toStdString();
}

TEST_F(RecordTypeAdaptersTest, SearchSaveAndClearKeysReachEachFrame) {
    TfrmMerge& window = Open();
    const struct {
        QKeyCombination Key;
        const char* Caption;
    } cases[] = {{Qt::CTRL | Qt::Key_N, "Names"},
                 {Qt::CTRL | Qt::Key_B, "Businesses"},
                 {Qt::CTRL | Qt::Key_V, "Vehicles"},
                 {Qt::CTRL | Qt::Key_E, "Vessels"}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Caption);
        Child<QTreeWidget>("tvMerge").setFocus();
        Press(test.Key);
        ASSERT_EQ(window.CurrentAdapter(), window.Adapter(QLatin1String(test.Caption)));
        CurrentAdapter().SearchFrame().FocusFirstSearchField();
        Press(QKeyCombination(Qt::Key_F8));
        EXPECT_EQ(CurrentAdapter().SearchState, TSearchState::ssSearch);
        EXPECT_GT(Data().SearchDataSet().RecordCount(), 0);
        Press(QKeyCombination(Qt::Key_F9));
        Press(QKeyCombination(Qt::Key_Escape));  // keeps the name
        Press(QKeyCombination(Qt::Key_F10));
    }
    EXPECT_EQ(FSite
                  ->Rows(QStringLiteral("EmpMast"), QStringLiteral("SELECT COUNT(DISTINCT ProgramName) FROM "
                                                                   "SavedSearches"))
                  .front()
                  .front(),
              QStringLiteral("4"));
    EXPECT_TRUE(FUi.Login.Questions.isEmpty()) << FUi.Login.Questions.join(u'|').toStdString();
}

TEST_F(RecordTypeAdaptersTest, AGroupOfVesselsMergesThroughTheWindow) {
    TfrmMerge& window = Open();
    Child<QTreeWidget>("tvMerge").setFocus();
    Press(Qt::CTRL | Qt::Key_E);
    ASSERT_EQ(window.CurrentAdapter(), window.Adapter(QStringLiteral("Vessels")));
    Trigger("actFindDuplicates");
    const QStringList group = Data().GetGroup(0);
    ASSERT_GE(group.size(), 2);
    Trigger("actAddAllToSelection");
    Trigger("actSetMain");
    const QString main = Data().SelectionDataSet().FieldByName("MHINo").AsString();
    FUi.Login.ConfirmAnswers = {true};
    Trigger("actMerge");

    EXPECT_TRUE(FUi.Reports.empty());
    const auto left =
        FSite->Rows(QStringLiteral("VAZ"), QStringLiteral("SELECT MHINo FROM MasterIndexes.Vessel "
                                                          "WHERE MHINo IN %1")
                                               .arg(TMerge::StringListToSet(group)));
    EXPECT_EQ(left, std::vector<QStringList>{{main}});
    EXPECT_EQ(LogRows().size(), static_cast<size_t>(group.size() - 1));
    EXPECT_EQ(Data().SearchDataSet().FieldByName("MHINo").AsString(), main);
    EXPECT_EQ(Data().SelectionDataSet().RecordCount(), 0);
}

}  // namespace
