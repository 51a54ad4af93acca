// The merge data: the selection and its main record, and the field lists.

#include "merge/MergeData.h"
#include "tests/merge/MergeTestSite.h"

#include <gtest/gtest.h>

namespace {

class MergeDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        FSite.Run(QStringLiteral("MNI"),
                  QStringLiteral("INSERT INTO MNI VALUES ('A', 'A', 'ADAMS', '', NULL, 0, 0, '', 'kA'), "
                                 "('B', 'B', 'BAKER', '', NULL, 0, 0, '', 'kB'),"
                                 "  ('C', 'C', 'CLARK', '', NULL, 0, 0, '', 'kC');"));
        FMerge = std::make_unique<TTestMerge>(FSite);
        Data().OpenSearch(QStringLiteral("SELECT ECSOID, LNAME, UNIQUEKEY FROM MNI"),
                          QStringLiteral("1=1 ORDER BY ECSOID"));
    }

    TMergeData& Data() { return FMerge->MergeData(); }
    TQvVirtualTable& Selection() { return Data().SelectionDataSet(); }

    // The selection as "number:main" items, in table order.
    QStringList Rows() {
        QStringList rows;
        for (const TSelectionRow& row : Data().SelectionRows(QStringLiteral("ECSOID")))
            rows.append(row.RecordNo + (row.Main ? QStringLiteral("*") : QString()));
        return rows;
    }

    void MarkMain(const QString& number) {
        ASSERT_TRUE(Selection().Locate(QStringLiteral("ECSOID"), number));
        Selection().Edit();
        Selection().FieldByName(QStringLiteral("Main")).SetValue(true);
        Data().UpdateMainRecord();
    }

    TMergeTestSite FSite;
    std::unique_ptr<TTestMerge> FMerge;
};

TEST_F(MergeDataTest, RowsAreSelectedOnceAndAddingAllKeepsTheSearchRow) {
    Data().SearchDataSet().SetRecNo(1);
    Data().AddToSelection();
    Data().AddToSelection();
    EXPECT_EQ(Rows(), QStringList({"B"}));
    EXPECT_EQ(Selection().FieldByName(QStringLiteral("LNAME")).AsString(), QStringLiteral("BAKER"));
    EXPECT_TRUE(Selection().FieldByName(QStringLiteral("Main")).IsNull());

    Data().AddAllToSelection();
    EXPECT_EQ(Rows(), QStringList({"B", "A", "C"}));
    EXPECT_EQ(Data().SearchDataSet().RecNo(), 1);
    EXPECT_EQ(Selection().RecNo(), 0);
    EXPECT_FALSE(Data().GetMainSelected());
}

TEST_F(MergeDataTest, OnlyTheLastMarkedRowIsMainAndRemovingItClearsTheMark) {
    Data().AddAllToSelection();
    EXPECT_FALSE(Data().CanMerge());
    MarkMain(QStringLiteral("A"));
    MarkMain(QStringLiteral("B"));
    EXPECT_EQ(Rows(), QStringList({"A", "B*", "C"}));
    EXPECT_TRUE(Data().IsMainSelected());
    EXPECT_TRUE(Data().GetMainSelected());
    EXPECT_TRUE(Data().CanMerge());

    // Deleting another row keeps the main record; deleting the main record clears it.
    Data().RemoveFromSelection(QStringLiteral("ECSOID"), QStringLiteral("C"));
    EXPECT_TRUE(Data().IsMainSelected());
    ASSERT_TRUE(Selection().Locate(QStringLiteral("ECSOID"), QStringLiteral("B")));
    Data().DeleteFromSelection();
    EXPECT_EQ(Rows(), QStringList({"A"}));
    EXPECT_FALSE(Data().IsMainSelected());
    EXPECT_FALSE(Data().CanMerge());

    // A main record alone cannot be merged; clearing the selection clears the mark.
    MarkMain(QStringLiteral("A"));
    EXPECT_FALSE(Data().CanMerge());
    Data().ClearSelection();
    EXPECT_EQ(Rows(), QStringList());
    EXPECT_FALSE(Data().IsMainSelected());
}

TEST_F(MergeDataTest, RefreshingTheSelectionTakesTheSearchValuesAndKeepsTheMainMark) {
    Data().AddAllToSelection();
    MarkMain(QStringLiteral("C"));
    FSite.Databases.Connect(QStringLiteral("MNI"))
        ->ExecSQL(QStringLiteral("UPDATE MNI SET LNAME = 'CLARKE' WHERE ECSOID = 'C'"));
    Data().SearchDataSet().Refresh();
    Data().RefreshSelection();
    ASSERT_TRUE(Selection().Locate(QStringLiteral("ECSOID"), QStringLiteral("C")));
    EXPECT_EQ(Selection().FieldByName(QStringLiteral("LNAME")).AsString(), QStringLiteral("CLARKE"));
    EXPECT_EQ(Rows(), QStringList({"A", "B", "C*"}));
}

TEST(MergeFieldListsTest, TheKeyIsACompareFieldOnceAndNamesCompareWithoutCase) {
    TMergeTestSite site;
    TMergeData data(site.Environment());
    data.SetDatabaseFieldName(QStringLiteral("MVINo"));
    for (const char* field : {"RegistrationTag", "RegistrationState", "Make", "Model", "Year"})
        data.Compare(QString::fromLatin1(field));
    data.SetDatabaseFieldName(QStringLiteral("MVINo"));
    EXPECT_EQ(data.CompareFieldCount(), 6);
    EXPECT_EQ(data.KeyFieldIndex(), 0);
    EXPECT_EQ(data.KeyFieldName(), QStringLiteral("MVINo"));

    data.Include({QStringLiteral("VIN"), QStringLiteral("VIN")});
    data.Include({QStringLiteral("MVINo"), QStringLiteral("MVI Number")});
    EXPECT_EQ(data.IncludeFieldList().IndexOfField(QStringLiteral("mvino")), 1);
    EXPECT_EQ(data.IncludeFieldList().Items(1).FieldAlias(), QStringLiteral("MVI Number"));
    EXPECT_EQ(data.IncludeFieldList().IndexOfField(QStringLiteral("Make")), -1);

    data.Ignore(QStringLiteral("UniqueKey"));
    EXPECT_TRUE(data.CanIgnore(QStringLiteral("UNIQUEKEY")));
    EXPECT_FALSE(data.CanIgnore(QStringLiteral("Make")));
}

}  // namespace
