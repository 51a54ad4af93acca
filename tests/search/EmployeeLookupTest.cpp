// The employee lookup on the employees of a generated site, and the grid sorter on a small
// table of its own, with real widgets on the offscreen platform.

#include "data/dmMastCfg.h"
#include "data/ui/QvDataSetModel.h"
#include "search/ui/QvGridSortLib.h"
#include "search/ui/faVAZSearch.h"
#include "search/ui/fmSearchEmpMast.h"
#include "tests/data/ScriptedLoginUI.h"
#include "tests/search/SearchTestSite.h"
#include "tests/support/TestDatabases.h"
#include "tests/support/Widgets.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

const QString Officer = QStringLiteral("Agency Case Officer");
const QString Employees = QStringLiteral(
    "SELECT %1 FROM EmpMast.dbo.EmpMast WHERE Hide <> 1 AND IsNull(IsApparatus, 0) <> 1 ORDER BY %2");

// Clicks the title of the grid's column that shows the field.
void ClickTitle(QTableView& grid, int field) {
    QHeaderView* titles = grid.horizontalHeader();
    const QPoint middle(titles->sectionViewportPosition(field) + titles->sectionSize(field) / 2,
                        titles->height() / 2);
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, middle);
}

// The values of one field in every row, in the dataset's order.
QStringList FieldValues(TDataSet& dataSet, const QString& field) {
    QStringList values;
    for (int row = 0; row < dataSet.RecordCount(); ++row)
        values.append(dataSet.Cell(row, dataSet.FieldByName(field).Index()).toString());
    return values;
}

class EmployeeLookupTest : public testing::Test {
protected:
    static const TTestSite& Site() { return TTestSite::Shared(); }

    void SetUp() override {
        FMastCfg = std::make_unique<TdtmMastCfg>(FUi, nullptr, Site().Environment());
        FContext = std::make_unique<TSearchContext>(TSearchContext{FUi, *FMastCfg, nullptr});
    }

    // The lookup shown as LookUpEmployee shows it, but not modal.
    std::unique_ptr<TfrmSearchEmpMast> Open(const QString& perNo = {}, QChar key = {},
                                            TqvSearchField field = TqvSearchField::sfName) {
        auto dialog = std::make_unique<TfrmSearchEmpMast>(*FContext);
        dialog->Prepare(Officer, FConnection.Database(), perNo, key, field, {});
        ShowActive(*dialog);
        return dialog;
    }
    QTableView& Grid(const TfrmSearchEmpMast& dialog) const {
        return *Child<QTableView>(dialog, "grdEmpMast");
    }
    QString Current(TfrmSearchEmpMast& dialog, const QString& field) const {
        return dialog.qryEmpMast().FieldByName(field).AsString();
    }
    // The first column of the site's employees in that order.
    QStringList Listed(const QString& column, const QString& orderBy) {
        return FConnection.Column(Employees.arg(column, orderBy));
    }
    // Runs LookUpEmployee with perNo as the current choice, doing in the dialog what the user does.
    bool LookUp(QString& perNo, QString* name, const std::function<void(TfrmSearchEmpMast&)>& user,
                const QString& removalPrevention = {}) {
        const auto answer = WhenModal([&user](QWidget& modal) {
            auto* dialog = qobject_cast<TfrmSearchEmpMast*>(&modal);
            ASSERT_TRUE(dialog);
            ASSERT_TRUE(WaitForActive(*dialog));
            user(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        return TfrmSearchEmpMast::LookUpEmployee(*FContext, Officer, FConnection.Database(), QChar(),
                                                 TqvSearchField::sfName, removalPrevention, perNo, name);
    }

    TScriptedLoginUI FUi;
    std::unique_ptr<TdtmMastCfg> FMastCfg;
    std::unique_ptr<TSearchContext> FContext;
    TSearchConnection FConnection{Site().Environment(), QStringLiteral("EmpMast")};
};

TEST_F(EmployeeLookupTest, OpensByNameAndTitleClicksSortTheQuery) {
    const auto dialog = Open();
    TQvMSQuery& query = dialog->qryEmpMast();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Agency Case Officer Lookup"));
    EXPECT_EQ(query.OrderBy(), QStringLiteral("Name,Unit,CallNo"));
    EXPECT_EQ(FieldValues(query, "Name"), Listed("[Name]", "Name, Unit, CallNo"));
    EXPECT_EQ(dialog->focusWidget(), Child<QLineEdit>(*dialog, "edName"));

    const struct {
        const char* Title;
        QString OrderBy;
        Qt::SortOrder Arrow;
        const char* Listed;  // the column as the site lists it
    } clicks[] = {
        {"Name", "NAME DESC,UNIT DESC,CALLNO DESC", Qt::DescendingOrder, "[Name]"},
        {"Name", "Name,Unit,CallNo", Qt::AscendingOrder, "[Name]"},
        {"CallNo", "CallNo", Qt::AscendingOrder, "LTrim(RTrim(CallNo)) AS CallNo"},
        {"CallNo", "CALLNO DESC", Qt::DescendingOrder, "LTrim(RTrim(CallNo)) AS CallNo"},
        {"Unit", "Unit,Name", Qt::AscendingOrder, "Unit"},
        {"PerNo", "PerNo", Qt::AscendingOrder, "PerNo"},
    };
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.OrderBy.toStdString());
        const int field = query.FieldByName(click.Title).Index();
        ClickTitle(Grid(*dialog), field);
        // The embedded site may name a plain column as its table declares it (PERNO).
        EXPECT_EQ(dialog->Sorter().SortExpression().toUpper(), click.OrderBy.toUpper());
        EXPECT_EQ(query.OrderBy().toUpper(), click.OrderBy.toUpper());
        // Rows that tie may come in any order; the sorted column's values may not.
        EXPECT_EQ(FieldValues(query, click.Title), Listed(click.Listed, click.OrderBy));
        EXPECT_EQ(Grid(*dialog).horizontalHeader()->sortIndicatorSection(), field);
        EXPECT_EQ(Grid(*dialog).horizontalHeader()->sortIndicatorOrder(), click.Arrow);
        EXPECT_EQ(dialog->focusWidget()->objectName(), QStringLiteral("ed") + click.Title);
    }
    EXPECT_TRUE(FUi.Messages.isEmpty());
}

TEST_F(EmployeeLookupTest, TheRemoveRowAndButtonComeOnlyWithACurrentChoice) {
    const QString officer = Listed("PerNo", "PerNo").at(5);
    for (const QString& perNo : {QString(), officer}) {
        SCOPED_TRACE(perNo.toStdString());
        const auto dialog = Open(perNo);
        const QStringList names = FieldValues(dialog->qryEmpMast(), "Name");
        const bool offered = !perNo.isEmpty();
        EXPECT_EQ(names.contains(QStringLiteral("<Remove Agency Case Officer>")), offered);
        EXPECT_EQ(names.size(), Listed("PerNo", "PerNo").size() + (offered ? 1 : 0));
        EXPECT_EQ(Child<QPushButton>(*dialog, "btnRemove")->isVisible(), offered);
        EXPECT_EQ(Child<QPushButton>(*dialog, "btnRemove")->toolTip(),
                  QStringLiteral("Remove Agency Case Officer"));
        if (offered) {
            EXPECT_EQ(Current(*dialog, "PerNo"), officer) << "opens on the current choice";
        }
    }
}

TEST_F(EmployeeLookupTest, RemovingTheChoiceAsksFirstAndCanBeForbidden) {
    const QString officer = Listed("PerNo", "PerNo").at(5);
    const auto chooseRemoveRow = [](TfrmSearchEmpMast& dialog) {
        dialog.qryEmpMast().Locate(QStringLiteral("PerNo"), QStringLiteral("<Remove>"));
        QTest::keyClick(&dialog, Qt::Key_Return);
    };
    const auto pressRemove = [](TfrmSearchEmpMast& dialog) {
        QTest::mouseClick(Child<QPushButton>(dialog, "btnRemove"), Qt::LeftButton);
    };
    const struct {
        const char* Name;
        std::function<void(TfrmSearchEmpMast&)> User;
        std::deque<bool> Answers;
        QString Prevention;
        bool Confirmed;
        QString PerNo;
    } cases[] = {
        {"the remove row, Yes", chooseRemoveRow, {true}, {}, true, {}},
        {"the Remove button, Yes", pressRemove, {true}, {}, true, {}},
        {"the remove row, No", chooseRemoveRow, {false}, {}, false, officer},
        {"forbidden", pressRemove, {true}, QStringLiteral("The case has an officer."), false, officer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FUi.Questions.clear();
        FUi.Messages.clear();
        FUi.ConfirmAnswers = c.Answers;
        QString perNo = officer;
        QString name = QStringLiteral("unchanged");
        bool stayedOpen = false;
        const bool confirmed = LookUp(
            perNo, &name,
            [&](TfrmSearchEmpMast& dialog) {
                c.User(dialog);
                stayedOpen = dialog.isVisible();
            },
            c.Prevention);
        EXPECT_EQ(confirmed, c.Confirmed);
        EXPECT_EQ(stayedOpen, !c.Confirmed);
        EXPECT_EQ(perNo, c.PerNo);
        if (c.Confirmed) {
            EXPECT_EQ(name, QString());
        }
        if (c.Prevention.isEmpty()) {
            EXPECT_EQ(FUi.Questions, QStringList{"Remove Agency Case Officer?"});
        } else {
            EXPECT_TRUE(FUi.Questions.isEmpty());
            EXPECT_EQ(FUi.Messages, QStringList{"Warning: " + c.Prevention});
        }
    }
}

TEST_F(EmployeeLookupTest, ThePickedEmployeeComesBackWithAllItsFields) {
    // Lists of the same order, one per field; the employee is one whose name no other has.
    const QString order = QStringLiteral("Name, Unit, CallNo");
    const QStringList names = Listed("[Name]", order);
    qsizetype index = names.size() / 2;
    while (names.count(names.at(index)) > 1)
        ++index;
    const QString wanted = names.at(index);
    QString perNo, name, callNo, unit, agency;
    const auto answer = WhenModal([&wanted](QWidget& modal) {
        ASSERT_TRUE(WaitForActive(modal));
        auto* box = qobject_cast<QLineEdit*>(modal.focusWidget());
        ASSERT_TRUE(box);
        EXPECT_EQ(box->objectName(), QStringLiteral("edName"));
        EXPECT_EQ(box->text(), wanted.left(1)) << "the start key";
        QTest::keyClicks(box, wanted.mid(1).toLower());
        QTest::keyClick(box, Qt::Key_Return);
    });
    ASSERT_TRUE(TfrmSearchEmpMast::LookUpEmployee(*FContext, Officer, FConnection.Database(), wanted.front(),
                                                  TqvSearchField::sfName, {}, perNo, &name, &callNo, &unit,
                                                  &agency));
    EXPECT_EQ(QStringList({perNo, name, callNo, unit, agency}),
              QStringList({Listed("PerNo", order).at(index), wanted,
                           Listed("LTrim(RTrim(CallNo))", order).at(index), Listed("Unit", order).at(index),
                           Listed("Agency", order).at(index)}));
}

TEST_F(EmployeeLookupTest, TypingSearchesInTheSortColumnsBoxAndOneBoxAtATime) {
    const auto dialog = Open();
    TQvMSQuery& query = dialog->qryEmpMast();
    auto* name = Child<QLineEdit>(*dialog, "edName");
    auto* callNo = Child<QLineEdit>(*dialog, "edCallNo");
    auto* unit = Child<QLineEdit>(*dialog, "edUnit");

    // A box sorts by its column and empties the others.
    QTest::keyClicks(name, QStringLiteral("m"));
    EXPECT_EQ(name->text(), QStringLiteral("M"));
    const QString units = Listed("Unit", "Unit, Name").at(3);
    unit->setFocus();
    QTest::keyClicks(unit, units.left(3));
    EXPECT_EQ(dialog->Sorter().SortExpression(), QStringLiteral("Unit,Name"));
    EXPECT_EQ(name->text(), QString());
    EXPECT_TRUE(Current(*dialog, "Unit").startsWith(units.left(3), Qt::CaseInsensitive));

    // Down in a box moves the row; typing in the grid goes on in the sort column's box.
    const int row = query.RecNo();
    QTest::keyClick(unit, Qt::Key_Down);
    EXPECT_EQ(query.RecNo(), row + 1);
    ClickTitle(Grid(*dialog), query.FieldByName("CallNo").Index());
    Grid(*dialog).setFocus();
    const QString wanted = Listed("LTrim(RTrim(CallNo))", "CallNo").filter(QStringLiteral("S1")).at(2);
    QTest::keyClick(&Grid(*dialog), wanted.at(0).toLower().toLatin1());
    QTest::keyClicks(dialog->focusWidget(), wanted.mid(1));
    EXPECT_EQ(dialog->focusWidget(), callNo);
    EXPECT_EQ(callNo->text(), wanted);
    EXPECT_EQ(Current(*dialog, "CallNo"), wanted);

    // Moving in the grid empties the boxes.
    Grid(*dialog).setFocus();
    QTest::keyClick(&Grid(*dialog), Qt::Key_Down);
    EXPECT_EQ(callNo->text(), QString());
}

// ---- the sorter on its own ----

class GridSorterTest : public testing::Test {
protected:
    void SetUp() override {
        FDatabases.Run(
            "Cards",
            "CREATE TABLE Cards (Id INTEGER, Holder VARCHAR(20), Photo BLOB);"
            "INSERT INTO Cards VALUES (1, 'BAKER', x'00'), (2, 'ABLE', x'01'), (3, 'BAKER', x'02')");
        FConnection = FDatabases.Connect("Cards");
        FQuery.SetConnection(FConnection.get());
        FQuery.SetSQL({QStringLiteral("SELECT Id, Holder, Photo FROM Cards")});
        FQuery.Open();
        FModel.SetCaption(QStringLiteral("Holder"), QStringLiteral("Card holder"));
        BindTableView(FGrid, FModel);
        FSorter = new TQvGridSorter(FGrid, FUi);
        FSorter->BeforeSort = [this](TQvGridSorter&) { FEvents.append("before"); };
        FSorter->AfterSort = [this](TQvGridSorter& sorter) {
            FEvents.append("after " + sorter.SortFieldName());
        };
        FGrid.resize(400, 200);
        FGrid.show();
    }

    TTestDatabases FDatabases;
    std::unique_ptr<TQvSQLDatabase> FConnection;
    TQvMSQuery FQuery;
    TQvDataSetModel FModel{&FQuery};
    QTableView FGrid;
    TQvGridSorter* FSorter = nullptr;
    TScriptedLoginUI FUi;
    QStringList FEvents;
};

TEST_F(GridSorterTest, DefinitionsTitlesAndSecondaryColumnsMakeTheOrderBy) {
    FSorter->SetSortOrder("Holder", false);
    EXPECT_EQ(FSorter->SortFieldDisplayLabel(), QStringLiteral("Card holder"));
    EXPECT_EQ(FQuery.OrderBy(), QStringLiteral("Holder"));
    EXPECT_EQ(FieldValues(FQuery, "Holder"), QStringList({"ABLE", "BAKER", "BAKER"}));

    FSorter->SecondarySortFields = QStringLiteral("Id DESC");
    FSorter->SetSortOrder("Holder", true);
    EXPECT_EQ(FSorter->SortExpression(), QStringLiteral("HOLDER DESC,ID ASC"));
    EXPECT_EQ(FieldValues(FQuery, "Id"), QStringList({"1", "3", "2"}));

    FSorter->AltSortDefs() = {QStringLiteral("Holder=[Holder, then card]Holder,Id DESC"),
                              QStringLiteral("Newest=Id DESC")};
    FSorter->SetSortOrder("holder", false);
    EXPECT_EQ(FSorter->SortFieldDisplayLabel(), QStringLiteral("Holder, then card"));
    EXPECT_EQ(FSorter->SortExpression(), QStringLiteral("HOLDER,ID DESC"));
    EXPECT_EQ(FieldValues(FQuery, "Id"), QStringList({"2", "3", "1"}));
    FSorter->SetSortOrder("Newest", false);
    EXPECT_EQ(FSorter->SortFieldDisplayLabel(), QStringLiteral("Newest"));
    EXPECT_EQ(FieldValues(FQuery, "Id"), QStringList({"3", "2", "1"}));
    EXPECT_EQ(FGrid.horizontalHeader()->sortIndicatorSection(), -1) << "no column shows it";
}

TEST_F(GridSorterTest, AColumnThatCannotBeSortedKeepsTheOrder) {
    FSorter->SetSortOrder("Holder", true);
    const QString before = FQuery.OrderBy();
    const struct {
        const char* Column;
        const char* Message;
    } refused[] = {{"Photo", "Field cannot be sorted."}, {"Nothing", "Field not found."}};
    for (const auto& c : refused) {
        try {
            FSorter->SetSortOrder(c.Column, false);
            ADD_FAILURE() << c.Column << " sorted";
        } catch (const EGridSorterError& error) {
            EXPECT_EQ(error.Message(), QLatin1String(c.Message));
        }
    }
    FEvents.clear();
    ClickTitle(FGrid, 2);
    EXPECT_EQ(FUi.Messages, QStringList{"Information: This column cannot be sorted."});
    EXPECT_EQ(FEvents, QStringList{"before"});
    EXPECT_EQ(FQuery.OrderBy(), before);
    EXPECT_EQ(FSorter->SortFieldName(), QStringLiteral("Holder"));
    EXPECT_EQ(FGrid.horizontalHeader()->sortIndicatorSection(), 1);
    EXPECT_EQ(FGrid.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
}

}  // namespace
