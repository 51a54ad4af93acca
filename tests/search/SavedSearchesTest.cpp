// The saved searches' table on a generated site: names, and the rows of one list.

#include "search/SavedSearches.h"
#include "tests/search/SearchTestSite.h"

#include <gmock/gmock.h>

namespace {

TEST(SavedSearchNameTest, TheSmallestFreeNumberWhateverTheCase) {
    const struct {
        QStringList Names;
        const char* Next;
    } cases[] = {{{}, "Search 1"},
                 {{"Search 1"}, "Search 2"},
                 {{"Search 1", "Search 3"}, "Search 2"},
                 {{"SEARCH 1", "search 2"}, "Search 3"},
                 {{"Search 2", "Search 1x", "My search"}, "Search 1"}};
    for (const auto& test : cases)
        EXPECT_EQ(NextSearchName(test.Names), QLatin1String(test.Next))
            << test.Names.join(u',').toStdString();
}

class SavedSearchTableTest : public ::testing::Test {
protected:
    std::vector<QStringList> Stored() const {
        return FSite->Rows(QStringLiteral("EmpMast"),
                           QStringLiteral("SELECT ProgramName, PerNo, SearchName, SearchState, SearchSummary "
                                          "FROM SavedSearches ORDER BY SearchName"));
    }
    static QStringList Names(const std::vector<TSavedSearchTable::TRow>& rows) {
        QStringList names;
        for (const auto& row : rows)
            names.append(row.SearchName);
        return names;
    }

    const std::unique_ptr<TTestSite> FSite = TTestSite::Shared().Copy();
    TSearchConnection FConnection{FSite->Environment(), QStringLiteral("EmpMast")};
    TSavedSearchTable FTable;
};

TEST_F(SavedSearchTableTest, RowsAreAddedRenamedAndDeletedInTheirOwnList) {
    FTable.SetConnection(&FConnection.Database());
    EXPECT_TRUE(FTable.Open(QStringLiteral("MNIMerge"), QStringLiteral("00001")).empty());
    const TQvSavedSearch mine(QStringLiteral("00\u0002LName\u001fValue=O'NEIL\u0003"),
                              QStringLiteral("NAME SEARCH\r\n="));
    FTable.Append(QStringLiteral("Search 1"), mine);
    FTable.Append(QStringLiteral("Search 2"), TQvSavedSearch(QStringLiteral("10"), {}));
    FTable.Open(QStringLiteral("MBIMerge"), QStringLiteral("00001"));
    FTable.Append(QStringLiteral("Search 1"), TQvSavedSearch(QStringLiteral("00"), {}));
    FTable.Open(QStringLiteral("MNIMerge"), QStringLiteral("00003"));
    FTable.Append(QStringLiteral("Search 1"), TQvSavedSearch(QStringLiteral("00"), {}));

    const auto rows = FTable.Open(QStringLiteral("MNIMerge"), QStringLiteral("00001"));
    EXPECT_EQ(Names(rows), (QStringList{"Search 1", "Search 2"}));
    EXPECT_EQ(rows[0].Search.StateStr(), mine.StateStr());
    EXPECT_EQ(rows[0].Search.Summary(), mine.Summary());
    EXPECT_EQ(rows[0].Search.UniqueKey(), mine.UniqueKey());
    EXPECT_EQ(mine.UniqueKey().size(), 22);

    FTable.Rename(mine.UniqueKey(), QStringLiteral("Bennett's"));
    FTable.Delete(rows[1].Search.UniqueKey());
    // A row that went meanwhile is left alone.
    FTable.Rename(QStringLiteral("NOSUCHKEY"), QStringLiteral("x"));
    FTable.Delete(QStringLiteral("NOSUCHKEY"));
    EXPECT_EQ(Names(FTable.Open(QStringLiteral("MNIMerge"), QStringLiteral("00001"))),
              QStringList{"Bennett's"});
    EXPECT_EQ(Stored().size(), 3u);
    EXPECT_EQ(Stored().front(),
              (QStringList{"MNIMerge", "00001", "Bennett's", mine.StateStr(), mine.Summary()}));
}

}  // namespace
