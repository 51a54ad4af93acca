// The main window on a generated site, under the offscreen platform: the login and the merge
// right, the record types and their keys, the enabling rules as the event loop goes idle, the
// grids, the duplicates browser, and merges through the window checked in the databases and
// the merge log afterwards.

#include "MainWindowFixture.h"
#include "TestMergeUI.h"

#include "app/MergeSplitter.h"
#include "data/ui/QvDataSetModel.h"
#include "recordtypes/RecordTypes.h"
#include "recordtypes/ui/MergeGridView.h"
#include "search/ui/faSavedSearches.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>

#include <gmock/gmock.h>

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const QString ExitQuestion = QStringLiteral("Are you sure you want to exit?");
const QString MergeQuestion = QStringLiteral("Merge the selected records? This action is not reversible!");

QStringList Texts(const std::vector<QStringList>& rows, int column) {
    QStringList texts;
    for (const QStringList& row : rows)
        texts.append(row.value(column));
    return texts;
}

// The window over the record types' merges with the search tests' small frame.
class MainWindowTest : public MainWindowFixture {
protected:
    MainWindowTest() { RegisterTestRecordTypes(FRegistry, RecordTypeCaptions()); }

    TTestMergeUI& Current() const { return static_cast<TTestMergeUI&>(CurrentAdapter()); }

    // Searches the persons of a last name with F8 from the frame's edit.
    void SearchLastName(const QString& lastName) const {
        TTestSearchFrame& frame = Current().Frame();
        frame.pcSearch()->setCurrentIndex(0);
        frame.edtLName->setFocus();
        frame.edtLName->setText(lastName);
        Press(QKeyCombination(Qt::Key_F8));
    }

    // Whether each action is enabled, by name, once the loop has gone idle.
    std::map<std::string, bool> Enabled(std::initializer_list<const char*> names) const {
        Idle();
        std::map<std::string, bool> enabled;
        for (const char* name : names)
            enabled[name] = Action(name).isEnabled();
        return enabled;
    }

    // Searches the last name of the first planted group of persons; the group.
    QStringList SearchPlantedPersons() {
        const QStringList group = PlantedGroups(QStringLiteral("MNI")).front();
        SearchLastName(
            FSite
                ->Rows(QStringLiteral("MNI"),
                       QStringLiteral("SELECT LNAME FROM MNI WHERE ECSOID = '%1'").arg(group.front()))
                .front()
                .front());
        return group;
    }

    // ... and selects the group and marks its first record main.
    QStringList SelectPlantedPersons() {
        const QStringList group = SearchPlantedPersons();
        Select(group);
        QTableView& selection = *Current().MergeSelectionView();
        selection.setFocus();
        GoTo(selection, QStringLiteral("ECSOID"), group.front());
        Press(QKeyCombination(Qt::Key_Return));
        return group;
    }

    // Which of the persons are still there.
    QStringList Left(const QStringList& numbers) const {
        return Left(QStringLiteral("MNI"), QStringLiteral("MNI"), QStringLiteral("ECSOID"), numbers);
    }
    QStringList VehiclesLeft(const QStringList& numbers) const {
        return Left(QStringLiteral("VAZ"), QStringLiteral("MasterIndexes.Vehicle"), QStringLiteral("MVINo"),
                    numbers);
    }
    QStringList Left(const QString& database, const QString& table, const QString& key,
                     const QStringList& numbers) const {
        return Texts(FSite->Rows(database, QStringLiteral("SELECT %1 FROM %2 WHERE %1 IN %3")
                                               .arg(key, table, TMerge::StringListToSet(numbers))),
                     0);
    }
};

// ---- the login and the merge right ----

TEST_F(MainWindowTest, TheAccountLogsInAndTheFirstRecordTypeBecomesCurrent) {
    TfrmMerge& window = Open();
    EXPECT_EQ(window.UserName(), QStringLiteral("WINUSER"));
    EXPECT_FALSE(Application().Terminated());
    ASSERT_NE(window.CurrentAdapter(), nullptr);
    EXPECT_EQ(window.CurrentAdapter(), window.Adapter(QStringLiteral("Names")));
    EXPECT_EQ(Child<QLabel>("pnlTitle").text(), QStringLiteral(" Names"));
    EXPECT_EQ(Current().Merge().UserName, QStringLiteral("WINUSER"));
    EXPECT_EQ(Child<QTreeWidget>("tvMerge").topLevelItemCount(), 4);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("ZUD Aruvu Utility"));
    EXPECT_EQ(Child<QGroupBox>("gbSearch").title(), QStringLiteral("Search Results"));
    EXPECT_EQ(Child<QGroupBox>("gbSelection").title(), QStringLiteral("Selection"));
}

TEST_F(MainWindowTest, AUserWithoutTheMergeRightIsToldAndTheProgramEnds) {
    FSite->SetSiteSetting(QStringLiteral("UserAccess"), QStringLiteral("UseWindowsAuthentication"),
                          QStringLiteral("0"));
    FUi.Login.LoginEntries = {{QStringLiteral("CLERK"), TTestSite::UserPassword}};
    TfrmMerge& window = Open();
    EXPECT_THAT(
        FUi.Login.Messages,
        Contains(QStringLiteral("Information: Insufficient Rights to Access this Module... Contact your "
                                "System Administrator.")));
    EXPECT_TRUE(Application().Terminated());
    EXPECT_EQ(Application().ExitStatus(), StartupFailed);
    EXPECT_EQ(window.CurrentAdapter(), nullptr);
}

TEST_F(MainWindowTest, GivingUpTheLoginEndsTheProgram) {
    FSite->SetSiteSetting(QStringLiteral("UserAccess"), QStringLiteral("UseWindowsAuthentication"),
                          QStringLiteral("0"));
    TfrmMerge& window = Open();
    EXPECT_EQ(FUi.Login.LoginCaptions.size(), 1);
    EXPECT_TRUE(Application().Terminated());
    EXPECT_TRUE(window.UserName().isEmpty());
}

// ---- record types and keys ----

TEST_F(MainWindowTest, TheApplicationShortcutsSwitchTheRecordType) {
    TfrmMerge& window = Open();
    const struct {
        QKeyCombination Key;
        const char* Caption;
    } cases[] = {{Qt::CTRL | Qt::Key_B, "Businesses"},
                 {Qt::CTRL | Qt::Key_V, "Vehicles"},
                 {Qt::CTRL | Qt::Key_E, "Vessels"},
                 {Qt::CTRL | Qt::Key_N, "Names"}};
    Child<QTreeWidget>("tvMerge").setFocus();
    for (const auto& step : cases) {
        Press(step.Key);
        EXPECT_EQ(window.CurrentAdapter(), window.Adapter(QLatin1String(step.Caption))) << step.Caption;
        EXPECT_EQ(Child<QLabel>("pnlTitle").text(), u' ' + QLatin1String(step.Caption));
        EXPECT_EQ(Child<QStackedWidget>("pnlSearch").currentWidget(), &Current().SearchFrame());
        // Search, Save Search and Clear of the menu are the frame's own, right after Find.
        const QList<QAction*> options = Child<QMenu>("miOptions").actions();
        const TfraVAZSearch& frame = Current().SearchFrame();
        EXPECT_EQ(options.mid(0, 4), (QList<QAction*>{&Action("actFind"), frame.actApply(), frame.actSave(),
                                                      frame.actClearAll()}));
        EXPECT_TRUE(options[4]->isSeparator());
    }
}

TEST(ApplicationShortcutTest, TheCaptionsLettersComeFirstThenCtrlAToCtrlY) {
    const auto ctrl = [](char key) {
        return QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key(key)));
    };
    EXPECT_EQ(ChooseApplicationShortcut(QStringLiteral("Names"), {}), ctrl('N'));
    EXPECT_EQ(ChooseApplicationShortcut(QStringLiteral("Vessels"), {ctrl('V')}), ctrl('E'));
    EXPECT_EQ(ChooseApplicationShortcut(QStringLiteral("Nan"), {ctrl('N'), ctrl('A')}), ctrl('B'));
    QList<QKeySequence> allButY;
    for (char key = 'A'; key < 'Y'; ++key)
        allButY.append(ctrl(key));
    EXPECT_EQ(ChooseApplicationShortcut(QStringLiteral("Abc"), allButY), ctrl('Y'));
    allButY.append(ctrl('Y'));
    EXPECT_TRUE(ChooseApplicationShortcut(QStringLiteral("Abc"), allButY).isEmpty());
}

TEST_F(MainWindowTest, EveryKeyReachesItsOneAction) {
    TfrmMerge& window = Open();
    TTestSearchFrame& frame = Current().Frame();
    QTableView& search = *Current().MergeSearchView();

    // F8 searches from the edit, with the name just typed.
    SearchLastName(QStringLiteral("SMITH"));
    EXPECT_EQ(Current().SearchState, TSearchState::ssSearch);
    EXPECT_GT(Data().SearchDataSet().RecordCount(), 0);
    EXPECT_EQ(frame.lblResultCount()->text().toInt(), Data().SearchDataSet().RecordCount());
    EXPECT_EQ(QApplication::focusWidget(), &search);

    // Space in the grid goes back to the first search field.
    Press(QKeyCombination(Qt::Key_Space));
    EXPECT_EQ(QApplication::focusWidget(), frame.edtLName);

    // F9 saves the search as "Search 1".
    Press(QKeyCombination(Qt::Key_F9));
    auto& saved = *Child<TfraSavedSearches>("fraSavedSearches").lvSavedSearches();
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved.item(0)->text(), QStringLiteral("Search 1"));

    // F10 clears the fields.
    frame.edtLName->setFocus();
    Press(QKeyCombination(Qt::Key_F10));
    EXPECT_TRUE(frame.edtLName->text().isEmpty());

    // Alt+M runs the merge, which asks first.
    SelectPlantedPersons();
    Press(Qt::ALT | Qt::Key_M);
    EXPECT_EQ(FUi.Login.Questions, QStringList{MergeQuestion});

    // F1 opens the help file, which this site lacks.
    Press(QKeyCombination(Qt::Key_F1));
    EXPECT_TRUE(FUi.Login.Messages.last().startsWith(QStringLiteral("Error: Help file '")))
        << FUi.Login.Messages.last().toStdString();

    // Esc asks whether to exit; No keeps the window.
    Press(QKeyCombination(Qt::Key_Escape));
    EXPECT_EQ(FUi.Login.Questions, (QStringList{MergeQuestion, ExitQuestion}));
    EXPECT_TRUE(window.isVisible());
}

TEST_F(MainWindowTest, SpaceTogglesTheMainCheckBoxOnlyInItsColumn) {
    Open();
    const QStringList group = SearchPlantedPersons();
    Select(group);
    auto& selection = *Current().MergeSelectionView();
    selection.setFocus();
    // On the number column Space is Find's.
    selection.setCurrentIndex(
        selection.model()->index(1, Data().SelectionDataSet().FieldByName("ECSOID").Index()));
    Press(QKeyCombination(Qt::Key_Space));
    EXPECT_EQ(QApplication::focusWidget(), Current().Frame().edtLName);
    EXPECT_FALSE(Data().IsMainSelected());
    // On the Main column it marks the row as the main record.
    selection.setFocus();
    selection.setCurrentIndex(selection.model()->index(1, selection.MarkerColumn()));
    Press(QKeyCombination(Qt::Key_Space));
    EXPECT_EQ(QApplication::focusWidget(), &selection);
    EXPECT_TRUE(Data().IsMainSelected());
    EXPECT_EQ(Data().SelectionDataSet().RecNo(), 1);
    // Leaving the grid gives Space back to Find.
    Current().MergeSearchView()->setFocus();
    Press(QKeyCombination(Qt::Key_Space));
    EXPECT_EQ(QApplication::focusWidget(), Current().Frame().edtLName);
}

// ---- enabling rules ----

TEST_F(MainWindowTest, TheEnablingRulesFollowTheSearchTheSelectionAndTheMain) {
    Open();
    const auto rowRules = {"actViewRecord", "actAddToSelection",      "actAddAllToSelection",
                           "actSetMain",    "actRemoveFromSelection", "actClearSelectionList",
                           "actMerge"};
    for (const auto& [name, enabled] : Enabled(rowRules))
        EXPECT_FALSE(enabled) << name << " with nothing searched";
    for (const auto& [name, enabled] : Enabled({"actFindDuplicates", "actAutoMerge", "actExit", "actFind"}))
        EXPECT_TRUE(enabled) << name;
    EXPECT_FALSE(Action("actStopMerge").isEnabled());

    const QStringList group = SearchPlantedPersons();
    Select(group.mid(0, 2));
    EXPECT_EQ(Child<QGroupBox>("gbSelection").title(), QStringLiteral("Selection (2 records)"));
    auto enabled = Enabled(rowRules);
    for (const char* name : {"actViewRecord", "actAddToSelection", "actSetMain", "actRemoveFromSelection"})
        EXPECT_TRUE(enabled[name]) << name;
    EXPECT_FALSE(enabled["actMerge"]) << "two rows and no main record";
    EXPECT_FALSE(Child<QPushButton>("btnMerge").isEnabled());

    // The rules are looked at when the loop goes idle, not at once.
    Action("actSetMain").trigger();
    EXPECT_FALSE(Action("actMerge").isEnabled());
    Idle();
    EXPECT_TRUE(Action("actMerge").isEnabled());
    EXPECT_TRUE(Child<QPushButton>("btnMerge").isEnabled());

    // Removing the main row through the grid takes the main away.
    auto& selection = *Current().MergeSelectionView();
    selection.setFocus();
    GoTo(selection, QStringLiteral("ECSOID"), Data().SelectionDataSet().FieldByName("ECSOID").AsString());
    Press(QKeyCombination(Qt::Key_Delete));
    EXPECT_EQ(Child<QGroupBox>("gbSelection").title(), QStringLiteral("Selection (1 record)"));
    EXPECT_FALSE(Data().IsMainSelected());
    EXPECT_FALSE(Enabled({"actMerge"})["actMerge"]);
}

TEST_F(MainWindowTest, TheMainCheckBoxMarksOneRowOnly) {
    Open();
    const QStringList group = SearchPlantedPersons();
    Select(group.mid(0, 2));
    auto& selection = *Current().MergeSelectionView();
    const int main = selection.MarkerColumn();
    ASSERT_GE(main, 0);
    for (const int row : {0, 1, 0}) {
        const QRect cell = selection.visualRect(selection.model()->index(row, main));
        QTest::mouseClick(selection.viewport(), Qt::LeftButton, {}, cell.center());
    }
    Idle();
    int checked = 0;
    for (int row = 0; row < 2; ++row)
        checked += selection.model()->index(row, main).data(Qt::CheckStateRole).toInt() == Qt::Checked;
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(selection.model()->index(0, main).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(Data().CanMerge());
}

// ---- saved searches ----

TEST_F(MainWindowTest, ASavedSearchBelongsToItsRecordTypeAndRunsAgainWhenOpened) {
    Open();
    TTestSearchFrame& frame = Current().Frame();
    frame.SetAdvancedSearchEnabled(true);
    frame.pcSearch()->setCurrentIndex(0);
    frame.edtLName->setFocus();
    frame.edtLName->setText(QStringLiteral("SMITH"));
    Press(QKeyCombination(Qt::Key_F9));
    QListWidget& saved = *Child<TfraSavedSearches>("fraSavedSearches").lvSavedSearches();
    ASSERT_EQ(saved.count(), 1);
    // Esc ends the naming, not the program.
    Press(QKeyCombination(Qt::Key_Escape));
    EXPECT_THAT(FUi.Login.Questions, IsEmpty());

    saved.setFocus();
    Press(Qt::CTRL | Qt::Key_B);
    EXPECT_EQ(saved.count(), 0) << "a person search is no business search";
    Press(Qt::CTRL | Qt::Key_N);
    ASSERT_EQ(saved.count(), 1);

    frame.SetAdvancedSearchEnabled(false);
    frame.ClearAll();
    saved.setFocus();
    saved.setCurrentRow(0);
    Press(QKeyCombination(Qt::Key_Return));
    EXPECT_TRUE(frame.AdvancedSearchEnabled());
    EXPECT_EQ(frame.pcSearch()->currentWidget(), frame.tsAdvancedSearch());
    EXPECT_EQ(frame.edtLName->text(), QStringLiteral("SMITH"));
    EXPECT_EQ(Current().SearchState, TSearchState::ssSearch);
    ASSERT_GT(Data().SearchDataSet().RecordCount(), 0);
    EXPECT_TRUE(Data().SearchDataSet().FieldByName("LNAME").AsString().startsWith(QStringLiteral("SMITH")));
}

// ---- the grids ----

TEST_F(MainWindowTest, TheGridsShowTheIncludedColumnsUnderTheirAliasesMainFirst) {
    Open();
    SearchLastName(QStringLiteral("S"));
    for (QTableView* view : {static_cast<QTableView*>(Current().MergeSearchView()),
                             static_cast<QTableView*>(Current().MergeSelectionView())}) {
        SCOPED_TRACE(view->objectName().toStdString());
        const QHeaderView& header = *view->horizontalHeader();
        const TDataSet& dataSet = *static_cast<TQvDataSetModel*>(view->model())->DataSet();
        const TMergeFieldList& include = Data().IncludeFieldList();
        QStringList shown;
        for (int visual = 0; visual < header.count(); ++visual) {
            const int column = header.logicalIndex(visual);
            if (!header.isSectionHidden(column))
                shown.append(view->model()->headerData(column, Qt::Horizontal).toString());
            const int entry = include.IndexOfField(dataSet.Columns()[column].Name);
            if (dataSet.Columns()[column].Name != u"Main") {
                EXPECT_EQ(header.isSectionHidden(column), entry < 0)
                    << dataSet.Columns()[column].Name.toStdString();
            }
        }
        QStringList aliases;
        for (int i = 0; i < include.Count(); ++i) {
            for (const TColumnInfo& column : dataSet.Columns()) {
                if (column.Name.compare(include.Items(i).FieldName(), Qt::CaseInsensitive) == 0)
                    aliases.append(include.Items(i).FieldAlias());
            }
        }
        if (view == Current().MergeSelectionView()) {
            ASSERT_FALSE(shown.isEmpty());
            EXPECT_EQ(shown.front(), QStringLiteral("Main"));
            shown.removeFirst();
        }
        EXPECT_THAT(shown, ::testing::UnorderedElementsAreArray(aliases));
        EXPECT_FALSE(shown.isEmpty());
    }
    // A search opens the dataset afresh: the layout stays.
    SearchLastName(QStringLiteral("J"));
    const QHeaderView& header = *Current().MergeSelectionView()->horizontalHeader();
    EXPECT_EQ(header.logicalIndex(0), Current().MergeSelectionView()->MarkerColumn());
}

TEST(MergeUIRegistryTest, ACaptionIsRegisteredOnceWhateverItsCase) {
    TMergeUIRegistry registry;
    registry.RegisterMergeUIClass(QStringLiteral("Names"), {});
    try {
        registry.RegisterMergeUIClass(QStringLiteral("names"), {});
        ADD_FAILURE() << "registered twice";
    } catch (const EQvError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Merge class name 'names' already registered"));
    }
    EXPECT_EQ(registry.Entries().size(), 1u);
    EXPECT_NE(registry.FindMergeUIClass(QStringLiteral("NAMES")), nullptr);
    EXPECT_EQ(registry.FindMergeUIClass(QStringLiteral("Vessels")), nullptr);
}

// ---- sizes ----

TEST(MergeSplitterTest, AMergePanelPushedBelowItsMinimumWidensTheWindowUnlessMaximised) {
    const struct {
        int NewTree, Tree, Merge, ClientWidth;
        bool Maximized;
        std::optional<int> Growth;
    } cases[] = {
        {146, 96, 799, 900, false, 50},           // 50 below the minimum
        {146, 96, 799, 900, true, std::nullopt},  // no room in a maximised window
        {146, 96, 1179, 1280, true, 0},           // room enough
        {146, 96, 829, 930, false, 20},           // 30 of the 50 the merge panel gives
        {80, 96, 799, 900, false, 0},             // a narrower tree
    };
    for (const auto& test : cases)
        EXPECT_EQ(TMergeSplitter::WindowGrowth(test.NewTree, test.Tree, test.Merge, 799, 5, test.ClientWidth,
                                               test.Maximized),
                  test.Growth)
            << test.NewTree << " " << test.Merge << " " << test.Maximized;
}

TEST_F(MainWindowTest, TheTreeTakesItsWidthFromAWiderWindow) {
    TfrmMerge& window = Open();
    auto& splitter = Child<TMergeSplitter>("spMerge");
    const int width = window.width();
    const int tree = Child<QWidget>("pnlTree").width();
    ASSERT_EQ(Child<QWidget>("pnlMerge").width(), Child<QWidget>("pnlMerge").minimumWidth());
    ASSERT_TRUE(splitter.MoveTree(tree + 50));
    Idle();
    EXPECT_EQ(window.width(), width + 50);
    EXPECT_EQ(Child<QWidget>("pnlTree").width(), tree + 50);
    EXPECT_EQ(Child<QWidget>("pnlMerge").width(), Child<QWidget>("pnlMerge").minimumWidth());
    // Narrowing the window again takes from the merge panel first, then from the tree.
    window.resize(width + 20, window.height());
    Idle();
    EXPECT_EQ(Child<QWidget>("pnlMerge").width(), Child<QWidget>("pnlMerge").minimumWidth());
    EXPECT_EQ(Child<QWidget>("pnlTree").width(), tree + 20);
    // The handle moves the tree by the same rule.
    QSplitterHandle& handle = *splitter.handle(1);
    const QPoint grip = handle.rect().center();
    QTest::mousePress(&handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(&handle, grip + QPoint(40, 0));
    QTest::mouseRelease(&handle, Qt::LeftButton, {}, grip + QPoint(40, 0));
    Idle();
    EXPECT_EQ(Child<QWidget>("pnlTree").width(), tree + 60);
    EXPECT_EQ(window.width(), width + 60);
}

// ---- the duplicates browser ----

TEST_F(MainWindowTest, GroupNavigationStopsAtTheFirstAndTheLastGroup) {
    TfrmMerge& window = Open();
    Child<QTreeWidget>("tvMerge").setFocus();
    Press(Qt::CTRL | Qt::Key_V);
    ASSERT_EQ(window.CurrentAdapter(), window.Adapter(QStringLiteral("Vehicles")));
    Trigger("actFindDuplicates");
    const int groups = Data().GroupCount();
    ASSERT_GE(groups, 2);
    const auto caption = [this] { return Child<QGroupBox>("gbSearch").title(); };
    EXPECT_EQ(
        caption(),
        QStringLiteral("Duplicates: Group 1 of %1 (%2 records)").arg(groups).arg(Data().GetGroup(0).size()));
    EXPECT_EQ(Data().SearchDataSet().RecordCount(), Data().GetGroup(0).size());
    EXPECT_FALSE(Current().Frame().lblResultCount()->isVisible());
    const auto navigation = {"actShowFirstGroup", "actShowPreviousGroup", "actShowNextGroup"};
    EXPECT_THAT(Enabled(navigation), ElementsAre(::testing::Pair("actShowFirstGroup", false),
                                                 ::testing::Pair("actShowNextGroup", true),
                                                 ::testing::Pair("actShowPreviousGroup", false)));
    for (int i = 1; i < groups; ++i)
        Trigger("actShowNextGroup");
    EXPECT_TRUE(caption().startsWith(QStringLiteral("Duplicates: Group %1 of %1 ").arg(groups)));
    EXPECT_THAT(Enabled(navigation), ElementsAre(::testing::Pair("actShowFirstGroup", true),
                                                 ::testing::Pair("actShowNextGroup", false),
                                                 ::testing::Pair("actShowPreviousGroup", true)));
    Trigger("actShowFirstGroup");
    EXPECT_TRUE(caption().startsWith(QStringLiteral("Duplicates: Group 1 of ")));

    // A search ends the browsing.
    Current().Frame().edtLName->setFocus();
    Press(QKeyCombination(Qt::Key_F8));
    EXPECT_EQ(caption(), QStringLiteral("Search Results"));
    EXPECT_EQ(Data().GroupCount(), 0);
    EXPECT_THAT(Enabled(navigation), ::testing::Each(::testing::Pair(::testing::_, false)));
}

// ---- viewing a record ----

TEST_F(MainWindowTest, ViewRecordOpensTheRowsRecordThroughTheOutsideLibrary) {
    Open();
    SearchLastName(QStringLiteral("S"));
    QTableView& search = *Current().MergeSearchView();
    search.setCurrentIndex(search.model()->index(2, 0));
    const QString number = Data().SearchDataSet().FieldByName("ECSOID").AsString();
    Trigger("actViewRecord");
    QWidget* viewer = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == u"frmRecordViewer" && window->isVisible())
            viewer = window;
    }
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Person %1 (read only)").arg(number));
    EXPECT_EQ(viewer->parentWidget(), FWindow.get()) << "the viewer belongs to the main window";
    EXPECT_EQ(Data().SearchDataSet().FieldByName("ECSOID").AsString(), number);
    EXPECT_TRUE(FUi.Reports.empty());
    viewer->close();
}

// ---- merges ----

TEST_F(MainWindowTest, AMergeRewritesLogsAndShowsTheMainRecord) {
    Open();
    const QStringList group = SelectPlantedPersons();
    ASSERT_TRUE(Enabled({"actMerge"})["actMerge"]);
    QStringList captions;
    Current().Merge().OnProgress = [this, &captions, show = Current().Merge().OnProgress](
                                       int pos, int max, const QString& msg) {
        show(pos, max, msg);
        captions.append(Child<QLabel>("lblProgress").text());
        EXPECT_TRUE(Child<QProgressBar>("pbProgress").isVisible());
        EXPECT_TRUE(FWindow->InProcess());
    };
    FUi.Login.ConfirmAnswers = {true};
    Current().MergeSearchView()->setFocus();
    Press(Qt::ALT | Qt::Key_M);

    EXPECT_EQ(FUi.Login.Questions, QStringList{MergeQuestion});
    EXPECT_TRUE(FUi.Reports.empty());
    EXPECT_THAT(captions, Contains(QStringLiteral("Done")));
    EXPECT_EQ(Left(group), QStringList{group.front()});
    std::vector<QStringList> expected;
    for (const QString& dup : group.mid(1))
        expected.push_back({"0", "", group.front(), dup, "WINUSER"});
    EXPECT_EQ(LogRows(), expected);
    EXPECT_EQ(Data().SelectionDataSet().RecordCount(), 0);
    EXPECT_EQ(Data().SearchDataSet().FieldByName("ECSOID").AsString(), group.front());
    EXPECT_EQ(Current().SearchState, TSearchState::ssNothing);
    EXPECT_FALSE(FWindow->InProcess());
    EXPECT_FALSE(Child<QProgressBar>("pbProgress").isVisible());
    EXPECT_TRUE(Enabled({"actFindDuplicates"})["actFindDuplicates"]);
    EXPECT_FALSE(Action("actStopMerge").isEnabled());
    EXPECT_TRUE(Child<QTreeWidget>("tvMerge").isEnabled());
}

TEST_F(MainWindowTest, AMainRecordThatTheSearchLacksIsSearchedForAfterTheMerge) {
    Open();
    const QStringList group = PlantedGroups(QStringLiteral("MNI")).front();
    // The records come from two searches; the last one shows only the duplicate.
    for (const QString& number : group.mid(0, 2)) {
        Current().FindRecordByIdentifier(number);
        Select({number});
    }
    QTableView& selection = *Current().MergeSelectionView();
    selection.setFocus();
    GoTo(selection, QStringLiteral("ECSOID"), group.front());
    Press(QKeyCombination(Qt::Key_Return));
    FUi.Login.ConfirmAnswers = {true};
    Press(Qt::ALT | Qt::Key_M);
    ASSERT_EQ(Left(group.mid(0, 2)), QStringList{group.front()});
    EXPECT_EQ(Data().SearchDataSet().FieldByName("ECSOID").AsString(), group.front());
}

TEST_F(MainWindowTest, AMergeKeepsTheRowMarkedMainWhereverItStands) {
    Open();
    const QStringList group = SearchPlantedPersons();
    Select(group);
    QTableView& selection = *Current().MergeSelectionView();
    selection.setFocus();
    GoTo(selection, QStringLiteral("ECSOID"), group[1]);
    Press(QKeyCombination(Qt::Key_Return));
    FUi.Login.ConfirmAnswers = {true};
    Press(Qt::ALT | Qt::Key_M);
    EXPECT_EQ(Left(group), QStringList{group[1]});
}

TEST_F(MainWindowTest, AMergeNeedsAMainRecordAndAYes) {
    Open();
    const QStringList group = SelectPlantedPersons();
    Current().MergeSearchView()->setFocus();
    Press(Qt::ALT | Qt::Key_M);  // answered No
    EXPECT_EQ(FUi.Login.Questions, QStringList{MergeQuestion});
    EXPECT_EQ(Left(group), group);
    EXPECT_THAT(LogRows(), IsEmpty());
    EXPECT_EQ(Data().SelectionDataSet().RecordCount(), group.size());
}

TEST_F(MainWindowTest, AnAutomaticMergeEmptiesTheSelectionAndMergesEveryGroup) {
    TfrmMerge& window = Open();
    Child<QTreeWidget>("tvMerge").setFocus();
    Press(Qt::CTRL | Qt::Key_V);
    // Something selected beforehand does not take part.
    Trigger("actFindDuplicates");
    Trigger("actAddAllToSelection");
    Trigger("actSetMain");
    ASSERT_TRUE(Data().CanMerge());

    FUi.Login.ConfirmAnswers = {true, true};
    Trigger("actAutoMerge");
    ASSERT_GE(FUi.Login.Questions.size(), 1);
    EXPECT_EQ(FUi.Login.Questions.front(), Current().GetAutoMergeWarning());
    EXPECT_EQ(FUi.Login.QuestionKinds.front(), TQuestionKind::Warning);
    EXPECT_TRUE(FUi.Reports.empty()) << FUi.Reports.front().Error.Message.toStdString();
    EXPECT_FALSE(Data().CanMerge());
    EXPECT_EQ(Data().SelectionDataSet().RecordCount(), 0);
    EXPECT_FALSE(window.InProcess());
    EXPECT_EQ(Current().SearchState, TSearchState::ssNothing);

    int merged = 0;
    for (const QStringList& planted : PlantedGroups(QStringLiteral("MVI"))) {
        EXPECT_EQ(VehiclesLeft(planted).size(), 1) << planted.join(u',').toStdString();
        merged += static_cast<int>(planted.size()) - 1;
    }
    const auto log = LogRows();
    EXPECT_EQ(static_cast<int>(log.size()), merged);
    EXPECT_THAT(Texts(log, 0), ::testing::Each(QStringLiteral("0")));
}

// "Start at the first record?" answered No: the groups from the current search row on, by name.
TEST_F(MainWindowTest, AnAutomaticMergeFromTheCurrentRowEmptiesTheSelectionFirst) {
    Open();
    Trigger("actFindDuplicates");
    // The first group, selected beforehand; the current row in the last group that merges.
    const QStringList before = Data().GetGroup(0);
    Select(before);
    const auto planted = PlantedGroups(QStringLiteral("MNI"));
    const auto merges = [&planted](QStringList group) {
        group.sort();
        return std::any_of(planted.begin(), planted.end(), [&group](QStringList numbers) {
            numbers.sort();
            return numbers == group;
        });
    };
    int last = Data().GroupCount() - 1;
    while (last > 0 && !merges(Data().GetGroup(last)))
        --last;
    ASSERT_GT(last, 0);
    for (int i = 0; i < last; ++i)
        Trigger("actShowNextGroup");
    const QStringList from = Data().GetGroup(last);
    const auto lastName = [this](const QStringList& group) {
        return FSite
            ->Rows(QStringLiteral("MNI"),
                   QStringLiteral("SELECT LNAME FROM MNI WHERE ECSOID = '%1'").arg(group.front()))
            .front()
            .front();
    };
    ASSERT_LT(lastName(before), lastName(from));

    FUi.Login.ConfirmAnswers = {true, false};
    Trigger("actAutoMerge");
    EXPECT_EQ(FUi.Login.Questions,
              QStringList({Current().GetAutoMergeWarning(), "Start at the first record?"}));
    EXPECT_EQ(Left(before).size(), before.size()) << "a group before the current row stays";
    EXPECT_EQ(Left(from).size(), 1) << "the group of the current row merges";
    EXPECT_EQ(Data().SelectionDataSet().RecordCount(), 0);
}

TEST_F(MainWindowTest, StopEndsAnAutomaticMergeAfterTheGroupInProgress) {
    TfrmMerge& window = Open();
    Child<QTreeWidget>("tvMerge").setFocus();
    Press(Qt::CTRL | Qt::Key_V);
    const auto planted = PlantedGroups(QStringLiteral("MVI"));
    ASSERT_GE(planted.size(), 2u);

    // At the end of the first group the user presses Stop, then Esc, and closes the window:
    // the clicks wait for the window to handle its messages between groups; Esc and closing do nothing.
    bool stopped = false;
    QPushButton& stop = Child<QPushButton>("btnStopMerge");
    Current().Merge().OnProgress = [&, show = Current().Merge().OnProgress](int pos, int max,
                                                                            const QString& msg) {
        show(pos, max, msg);
        if (msg != u"Done" || std::exchange(stopped, true))
            return;
        EXPECT_TRUE(stop.isEnabled());
        const QPointF centre = QRectF(stop.rect()).center();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(&stop, new QMouseEvent(type, centre, stop.mapToGlobal(centre),
                                                               Qt::LeftButton, Qt::LeftButton, {}));
        QTest::keyClick(&window, Qt::Key_Escape);
        window.close();
    };
    FUi.Login.ConfirmAnswers = {true};
    Trigger("actAutoMerge");

    EXPECT_TRUE(stopped);
    EXPECT_EQ(FUi.Login.Questions.size(), 1)
        << "no exit question during the merge: " << FUi.Login.Questions.join(u'|').toStdString();
    EXPECT_TRUE(window.isVisible());
    const auto log = LogRows();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back()[0], QStringLiteral("1"));
    EXPECT_EQ(log.back()[1], QStringLiteral("Merge process canceled by user."));
    EXPECT_THAT(
        FUi.Login.Messages,
        Contains(QStringLiteral("Error: The following errors have been encountered during merge:\r\n\r\n"
                                "Merge process canceled by user.")));
    // One group merged; the rest untouched.
    int untouched = 0;
    for (const QStringList& group : planted)
        untouched += VehiclesLeft(group).size() == group.size();
    EXPECT_EQ(untouched, static_cast<int>(planted.size()) - 1);
    EXPECT_FALSE(window.InProcess());
}

// The window over record types that a test names one by one.
class MainWindowRegistryTest : public MainWindowFixture {};

TEST_F(MainWindowRegistryTest, ARecordTypeThatCannotBeMadeIsReportedAndTheOthersStay) {
    RegisterTestRecordTypes(FRegistry, {QStringLiteral("Names")});
    FRegistry.RegisterMergeUIClass(QStringLiteral("Broken"),
                                   [](const TMergeUIContext&) -> std::unique_ptr<TMergeUI> {
                                       throw EQvError(QStringLiteral("no frame for this one"));
                                   });
    RegisterTestRecordTypes(FRegistry, {QStringLiteral("Vessels")});
    // The application object serves every test of the process; ctest runs each on its own.
    const bool endedBefore = Application().Terminated();
    TfrmMerge& window = Open();
    ASSERT_EQ(FUi.Reports.size(), 1u);
    EXPECT_EQ(FUi.Reports[0].Error.Message, QStringLiteral("no frame for this one"));
    EXPECT_EQ(Child<QTreeWidget>("tvMerge").topLevelItemCount(), 2);
    EXPECT_NE(window.Adapter(QStringLiteral("Vessels")), nullptr);
    EXPECT_EQ(Application().Terminated(), endedBefore) << "the program goes on";
}

// ---- a configuration that does not hold ----

TEST_F(MainWindowTest, AMergeConfigurationThatDoesNotHoldEndsTheProgramBeforeTheLoop) {
    FSite->Run(QStringLiteral("Cfg"),
               QStringLiteral("INSERT INTO CfgMergeFields VALUES ('VAZ', 'NoSuchTable', "
                              "'MVINo', 'MVI', 1, 'BROKENCONFIGURATION01')"));
    // A window that showed would ask for the login.
    FSite->SetSiteSetting(QStringLiteral("UserAccess"), QStringLiteral("UseWindowsAuthentication"),
                          QStringLiteral("0"));
    TShell shell(Application(), FUi, FSite->Environment());
    const int status = RunEntrySequence(shell, MainWindowFactory(FRegistry));
    EXPECT_EQ(status, StartupFailed);
    ASSERT_EQ(FUi.Reports.size(), 1u);
    EXPECT_THAT(FUi.Reports[0].Error.Message.toStdString(), ::testing::HasSubstr("NoSuchTable"));
    EXPECT_THAT(FUi.Login.LoginCaptions, IsEmpty()) << "the window never showed";
}

}  // namespace
