// The dataset model in a real QTableView over a real embedded site.

#include "data/ui/QvDataSetModel.h"
#include "tests/data/TestSite.h"

#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

enum TColumn { ColKey, ColName, ColCode, ColActive };

class DataSetModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        FQuery = FSite.Query(QStringLiteral("qryItems"),
                             QStringLiteral("SELECT UniqueKey, Name, Code, Active FROM Items ORDER BY Name"));
        FQuery->Open();
        FModel.SetDataSet(FQuery.get());
    }

    // Shows the model in the view, as a grid of the program does.
    void ShowView() {
        BindTableView(FView, FModel);
        FView.resize(400, 300);
        FView.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&FView));
    }

    void ClickRow(int row) {
        const QRect cell = FView.visualRect(FModel.index(row, ColName));
        QTest::mouseClick(FView.viewport(), Qt::LeftButton, {}, cell.center());
    }

    int ViewRow() const { return FView.currentIndex().row(); }
    QString Key() const { return FQuery->FieldByName(QStringLiteral("UniqueKey")).AsString(); }

    TTestSite FSite;
    std::unique_ptr<TQvMSQuery> FQuery;
    TQvDataSetModel FModel;
    QTableView FView;
};

TEST_F(DataSetModelTest, ShowsFieldsAsColumnsAndRecordsAsRows) {
    FModel.SetCaption(QStringLiteral("name"), QStringLiteral("Item name"));
    ASSERT_EQ(FModel.rowCount(), 4);
    ASSERT_EQ(FModel.columnCount(), 4);
    EXPECT_EQ(FModel.headerData(ColKey, Qt::Horizontal).toString(), QStringLiteral("UniqueKey"));
    EXPECT_EQ(FModel.headerData(ColName, Qt::Horizontal).toString(), QStringLiteral("Item name"));
    EXPECT_EQ(FModel.index(0, ColName).data().toString(), QStringLiteral("alpha"));
    EXPECT_EQ(FModel.index(3, ColCode).data().toInt(), 4);

    // Boolean fields show as check boxes, without text.
    EXPECT_FALSE(FModel.index(0, ColActive).data().isValid());
    EXPECT_EQ(FModel.index(0, ColActive).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(FModel.index(1, ColActive).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_FALSE(FModel.index(1, ColActive).flags() & Qt::ItemIsUserCheckable);

    // A closed or forward-only dataset shows nothing.
    FQuery->Close();
    EXPECT_EQ(FModel.rowCount(), 0);
    EXPECT_EQ(FModel.columnCount(), 0);
    FQuery->SetUniDirectional(true);
    FQuery->Open();
    EXPECT_EQ(FModel.rowCount(), 0);
    EXPECT_FALSE(FModel.index(0, ColName).data().isValid());

    // A dataset that goes away leaves an empty model.
    FQuery->Close();
    FQuery->SetUniDirectional(false);
    FQuery->Open();
    ASSERT_EQ(FModel.rowCount(), 4);
    FQuery.reset();
    EXPECT_EQ(FModel.DataSet(), nullptr);
    EXPECT_EQ(FModel.rowCount(), 0);
}

TEST_F(DataSetModelTest, ViewAndDataSetMoveTogether) {
    ShowView();
    EXPECT_EQ(ViewRow(), 0);
    int moves = 0;
    QObject::connect(FQuery.get(), &TDataSet::CurrentChanged, [&moves] { ++moves; });

    ClickRow(2);
    EXPECT_EQ(FQuery->RecNo(), 2);
    EXPECT_EQ(Key(), QStringLiteral("K3"));
    EXPECT_EQ(moves, 1);

    ASSERT_TRUE(FQuery->Locate(QStringLiteral("Name"), QStringLiteral("bravo"), {true, false}));
    EXPECT_EQ(ViewRow(), 1);
    EXPECT_TRUE(FView.selectionModel()->isRowSelected(1, {}));
    FQuery->Last();
    EXPECT_EQ(ViewRow(), 3);
    EXPECT_EQ(moves, 3);

    // Reopening starts on the first row, in the view too.
    FQuery->Close();
    FQuery->Open();
    EXPECT_EQ(ViewRow(), 0);
}

TEST_F(DataSetModelTest, RowsFollowInsertsAndDeletes) {
    ShowView();
    FQuery->SetRecNo(1);
    FQuery->Delete();
    EXPECT_EQ(FModel.rowCount(), 3);
    EXPECT_EQ(FModel.index(1, ColName).data().toString(), QStringLiteral("Charlie"));
    // The view's own reaction to the removal leaves the dataset's cursor where it was put.
    EXPECT_EQ(Key(), QStringLiteral("K3"));
    EXPECT_EQ(ViewRow(), 1);
    EXPECT_TRUE(FView.selectionModel()->isRowSelected(1));

    FQuery->Append();
    FQuery->FieldByName(QStringLiteral("UniqueKey")).SetValue(QStringLiteral("K5"));
    FQuery->FieldByName(QStringLiteral("Name")).SetValue(QStringLiteral("Echo"));
    FQuery->Post();
    EXPECT_EQ(FModel.rowCount(), 4);
    EXPECT_EQ(FModel.index(3, ColName).data().toString(), QStringLiteral("Echo"));
    EXPECT_EQ(ViewRow(), 3);
}

TEST_F(DataSetModelTest, DisabledControlsHoldTheViewUntilEnabled) {
    ShowView();
    FQuery->DisableControls();
    FQuery->Last();
    FQuery->Append();
    FQuery->FieldByName(QStringLiteral("UniqueKey")).SetValue(QStringLiteral("K5"));
    FQuery->FieldByName(QStringLiteral("Name")).SetValue(QStringLiteral("Echo"));
    FQuery->Post();
    EXPECT_EQ(ViewRow(), 0);
    EXPECT_EQ(FModel.rowCount(), 4);

    FQuery->EnableControls();
    EXPECT_EQ(FModel.rowCount(), 5);
    EXPECT_EQ(ViewRow(), 4);
    EXPECT_EQ(FModel.index(4, ColName).data().toString(), QStringLiteral("Echo"));
}

TEST_F(DataSetModelTest, CheckableColumnTogglesTheRowsField) {
    ShowView();
    FModel.SetCheckable(QStringLiteral("ACTIVE"), true);
    const QModelIndex cell = FModel.index(2, ColActive);  // Charlie, not active
    ASSERT_TRUE(cell.flags() & Qt::ItemIsUserCheckable);

    // The view's delegate sets the new state as a Qt::CheckState.
    ASSERT_TRUE(FModel.setData(cell, QVariant::fromValue(Qt::Checked), Qt::CheckStateRole));
    EXPECT_EQ(FQuery->State(), TDataSetState::Browse);
    EXPECT_EQ(FQuery->RecNo(), 2);
    EXPECT_EQ(ViewRow(), 2);
    EXPECT_EQ(cell.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(FSite.Value(QStringLiteral("SELECT Active FROM Items WHERE UniqueKey = 'K3'")).toInt(), 1);

    ASSERT_TRUE(FModel.setData(cell, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(FSite.Value(QStringLiteral("SELECT Active FROM Items WHERE UniqueKey = 'K3'")).toInt(), 0);

    // Other columns stay read-only.
    EXPECT_FALSE(FModel.setData(FModel.index(2, ColName), QStringLiteral("x")));
    EXPECT_FALSE(FModel.setData(FModel.index(2, ColCode), Qt::Checked, Qt::CheckStateRole));
}

TEST_F(DataSetModelTest, FailedToggleIsUndoneAndReported) {
    ShowView();
    FModel.SetCheckable(QStringLiteral("Active"), true);
    QString reported;
    QObject::connect(&FModel, &TQvDataSetModel::DataSetError,
                     [&reported](const EQvError& error) { reported = error.Message(); });
    FSite.Connection.ExecSQL(QStringLiteral("DELETE FROM Items WHERE UniqueKey = 'K3'"));

    EXPECT_FALSE(FModel.setData(FModel.index(2, ColActive), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(reported.contains(QStringLiteral("Record not found or changed by another user")))
        << reported.toStdString();
    EXPECT_EQ(FQuery->State(), TDataSetState::Browse);
    EXPECT_EQ(FModel.index(2, ColActive).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

TEST_F(DataSetModelTest, ViewReturnsToTheRowTheDataSetCouldNotLeave) {
    ShowView();
    QString reported;
    QObject::connect(&FModel, &TQvDataSetModel::DataSetError,
                     [&reported](const EQvError& error) { reported = error.Message(); });
    FQuery->Edit();
    FQuery->FieldByName(QStringLiteral("Code")).SetValue(9);
    // Someone else deletes the row being edited: posting it fails, so the dataset cannot move.
    FSite.Connection.ExecSQL(QStringLiteral("DELETE FROM Items WHERE UniqueKey = 'K2'"));

    ClickRow(2);
    EXPECT_FALSE(reported.isEmpty());
    EXPECT_EQ(FQuery->RecNo(), 0);
    EXPECT_TRUE(QTest::qWaitFor([this] { return ViewRow() == 0; }));
    FQuery->Cancel();
}

}  // namespace
