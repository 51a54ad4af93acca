// Groups of duplicates, showing and paging through them, and the engine's small rules:
// SQL list literals, the base field-merge rule and the trimming of call stacks.

#include "merge/Merge.h"
#include "tests/merge/MergeTestSite.h"

#include <gtest/gtest.h>

namespace {

class DuplicateGroupsTest : public ::testing::Test {
protected:
    void SetUp() override {
        FSite.Run(QStringLiteral("MNI"),
                  QStringLiteral("CREATE TABLE DUPROWS (SEQ INT, ECSOID VARCHAR(15) COLLATE NOCASE, LNAME "
                                 "VARCHAR(30) COLLATE NOCASE);"
                                 "INSERT INTO MNI VALUES ('A1', 'A1', 'AA', '', NULL, 0, 0, '', 'kA1'), "
                                 "('A2', 'A2', 'AA', '', NULL, 0, 0, '', 'kA2'),"
                                 "  ('B1', 'B1', 'BB', '', NULL, 0, 0, '', 'kB1'), ('B2', 'B2', 'bb', '', "
                                 "NULL, 0, 0, '', 'kB2'),"
                                 "  ('C1', 'C1', 'CC', '', NULL, 0, 0, '', 'kC1'), ('C2', 'C2', 'CC', '', "
                                 "NULL, 0, 0, '', 'kC2'),"
                                 "  ('X1', 'X1', 'XX', '', NULL, 0, 0, '', 'kX1');"));
        FMerge = std::make_unique<TTestMerge>(FSite);
    }

    QStringList Groups() {
        QStringList groups;
        for (int i = 0; i < FMerge->MergeData().GroupCount(); ++i)
            groups.append(FMerge->MergeData().GetGroup(i).join(u','));
        return groups;
    }

    QStringList SearchRows() {
        TQvMSQuery& search = FMerge->MergeData().SearchDataSet();
        QStringList rows;
        if (!search.Active())
            return rows;
        for (search.First(); !search.Eof(); search.Next())
            rows.append(search.FieldByName(QStringLiteral("ECSOID")).AsString());
        return rows;
    }

    TMergeTestSite FSite;
    std::unique_ptr<TTestMerge> FMerge;
};

TEST_F(DuplicateGroupsTest, RowsOfEqualCompareValuesInARowFormAGroupAndARepeatedRowIsSkipped) {
    FMerge->FDuplicatesSelectClause = QStringLiteral("SELECT ECSOID, LNAME FROM DUPROWS");
    FMerge->FDuplicatesOrderClause = QStringLiteral("ORDER BY SEQ");
    const struct {
        const char* Rows;  // (ECSOID, LNAME) in query order
        QStringList Groups;
    } cases[] = {
        {"('A1', 'Smith'), ('A2', 'Smith'), ('A3', 'Jones'), ('A4', 'Jones'), ('A5', 'Brown')",
         {"A1,A2", "A3,A4", "A5"}},
        {"('A1', 'Smith'), ('A1', 'Smith'), ('A2', 'Smith'), ('A2', 'Smith'), ('A3', 'Jones')",
         {"A1,A2", "A3"}},
        {"('A1', NULL), ('A2', NULL), ('A3', 'X'), ('A4', 'x'), ('A5', NULL)", {"A1,A2", "A3,A4", "A5"}},
        {"('A1', 'Smith')", {"A1"}},
        {"", {}},
    };
    for (const auto& example : cases) {
        FSite.Run(QStringLiteral("MNI"), QStringLiteral("DELETE FROM DUPROWS;"));
        const QStringList rows =
            QString::fromLatin1(example.Rows).split(QStringLiteral("), ("), Qt::SkipEmptyParts);
        for (int i = 0; i < rows.size(); ++i) {
            QString row = rows[i];
            row.remove(u'(').remove(u')');
            FSite.Run(QStringLiteral("MNI"),
                      QStringLiteral("INSERT INTO DUPROWS VALUES (%1, %2);").arg(i).arg(row));
        }
        FMerge->FindGroupsOfDuplicates(true);
        EXPECT_EQ(Groups(), example.Groups) << example.Rows;
    }
}

TEST_F(DuplicateGroupsTest, GroupsAreShownOneAtATimeAndPagingWrapsAround) {
    FMerge->FindGroupsOfDuplicates(true);
    EXPECT_EQ(Groups(), QStringList({"A1,A2", "B1,B2", "C1,C2"}));

    FMerge->ShowGroup(2);
    EXPECT_EQ(SearchRows(), QStringList({"C1", "C2"}));
    FMerge->FindNextGroupOfDuplicates();
    EXPECT_EQ(FMerge->MergeData().GroupIndex, 0);
    EXPECT_EQ(SearchRows(), QStringList({"A1", "A2"}));
    FMerge->FindPreviousGroupOfDuplicates();
    EXPECT_EQ(FMerge->MergeData().GroupIndex, 2);
    FMerge->ShowGroup(9);
    EXPECT_EQ(FMerge->MergeData().GroupIndex, 2);

    // From the row on show, the record type's start condition leaves out the groups before it.
    FMerge->ShowGroup(1);
    FMerge->FindGroupsOfDuplicates(false);
    EXPECT_EQ(Groups(), QStringList({"B1,B2", "C1,C2"}));
    FMerge->FindGroupsOfDuplicates(true);
    EXPECT_EQ(Groups().size(), 3);

    FMerge->MergeData().ClearGroups();
    FMerge->FindFirstGroupOfDuplicates();
    EXPECT_EQ(FMerge->MergeData().GroupIndex, -1);
    EXPECT_FALSE(FMerge->MergeData().SearchDataSet().Active());
    FMerge->FindGroupsOfDuplicates(false);
    EXPECT_EQ(Groups().size(), 3) << "with nothing on show there is no start condition";
}

TEST(MergeRulesTest, ARecordTypeWithoutADuplicatesQueryDoesNotValidate) {
    TMergeTestSite site;
    TTestMerge merge(site);
    EXPECT_NO_THROW(merge.Validate());
    merge.FDuplicatesSelectClause.clear();
    try {
        merge.Validate();
        FAIL() << "validated without a duplicates query";
    } catch (const EQvError& error) {
        EXPECT_EQ(error.Message(),
                  QStringLiteral(
                      "TMerge descendant must assign a value to FDuplicatesSelectClause in constructor."));
    }
}

TEST(MergeRulesTest, StringListToSetQuotesEveryEntry) {
    EXPECT_EQ(TMerge::StringListToSet({}), QStringLiteral("('')"));
    EXPECT_EQ(TMerge::StringListToSet({"A", "B"}), QStringLiteral("('A', 'B')"));
    EXPECT_EQ(TMerge::StringListToSet({"O'Brien"}), QStringLiteral("('O''Brien')"));
}

TEST(MergeRulesTest, TheBaseRuleTakesTheDuplicatesValueOnlyWhereTheMainValueIsMissing) {
    TMergeTestSite site;
    TTestMerge merge(site);
    const QDateTime date(QDate(1970, 7, 4), QTime(0, 0));
    const struct {
        TFieldValue Main, Dup;
        bool Default, Expected;
    } cases[] = {
        {{QStringLiteral("A"), TFieldType::String}, {QStringLiteral("B"), TFieldType::String}, true, true},
        {{QStringLiteral("A"), TFieldType::String}, {QStringLiteral("A"), TFieldType::String}, false, false},
        {{QStringLiteral(""), TFieldType::String}, {QVariant(), TFieldType::String}, false, false},
        {{QVariant(), TFieldType::Integer}, {5, TFieldType::Integer}, false, true},
        {{QStringLiteral(""), TFieldType::String}, {QStringLiteral("X"), TFieldType::String}, false, true},
        {{QStringLiteral("Y"), TFieldType::String}, {QStringLiteral("X"), TFieldType::String}, false, false},
        {{QStringLiteral(""), TFieldType::WideString},
         {QStringLiteral("X"), TFieldType::WideString},
         false,
         false},
        {{QStringLiteral(""), TFieldType::Unknown}, {QStringLiteral("X"), TFieldType::Unknown}, false, true},
        {{false, TFieldType::Boolean}, {true, TFieldType::Boolean}, false, true},
        {{true, TFieldType::Boolean}, {false, TFieldType::Boolean}, false, false},
        {{0, TFieldType::Integer}, {5, TFieldType::Integer}, false, false},
        {{date, TFieldType::DateTime}, {date.addDays(1), TFieldType::DateTime}, false, false},
    };
    for (const auto& example : cases) {
        EXPECT_EQ(
            merge.UseDuplicateValue(QStringLiteral("FIELD"), example.Main, example.Dup, example.Default),
            example.Expected)
            << example.Main.Value.toString().toStdString() << " <- "
            << example.Dup.Value.toString().toStdString();
    }
}

TEST(MergeRulesTest, TrimCallStackKeepsTheProgramsOwnFramesBetweenHeadingAndClosingLines) {
    const QString rule = QStringLiteral("|----|----|----|----|----|");
    QStringList lines = {QStringLiteral("Call stack:"),
                         QStringLiteral("|Address|Module|Unit|Procedure|Line|"),
                         rule,
                         QStringLiteral("|0x1| test_merge |Merge.cpp|f|10|"),
                         QStringLiteral("|0x2|libc.so.6|libc.c|g|0|"),
                         QStringLiteral("|0x3|TEST_MERGE|thememgr.pas|h|1|"),
                         QStringLiteral("|0x4|Test_Merge|Other.cpp|k|2|"),
                         rule};
    TMerge::TrimCallStack(lines);
    EXPECT_EQ(lines,
              QStringList({"Call stack:", "|Address|Module|Unit|Procedure|Line|", rule,
                           "|0x1| test_merge |Merge.cpp|f|10|", "|0x4|Test_Merge|Other.cpp|k|2|", rule}));

    QStringList heading = {QStringLiteral("Call stack:"), QStringLiteral("|x|y|z|"), rule};
    TMerge::TrimCallStack(heading);
    EXPECT_EQ(heading.size(), 3);
}

}  // namespace
