// The merge process on a real embedded site: find/replace under record locks, the record
// merge, the merge log, failures isolated group by group, cancellation and progress.

#include "data/QvErrors.h"
#include "merge/MergeErrors.h"
#include "tests/merge/MergeTestSite.h"
#include "tests/support/LockingChild.h"
#include "tests/support/TestDatabases.h"

#include <QRegularExpression>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;

// P1 is the main record, P2 its duplicate; P3 is someone else.
const char* const People = R"(
INSERT INTO MNI VALUES
  ('P1', 'P1', 'SMITH', '', NULL, 0, 0, '', 'kP1'),
  ('P2', 'P2', 'SMITH', 'X', 25751.0, 5, 1, 'note', 'kP2'),
  ('P3', 'P3', 'JONES', 'Y', NULL, 9, 0, 'other', 'kP3');
)";
const char* const References = R"(
INSERT INTO CADPERS VALUES ('C1', 'P2', NULL, 'kC1'), ('C2', 'P2', 'P2', 'kC2'), ('C3', 'P3', 'P2', 'kC3'),
  ('C4', 'P1', NULL, 'kC4');
INSERT INTO CADNOTE VALUES ('P2', 'kN1');
)";

class MergeProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        FSite.Run(QStringLiteral("MNI"), QString::fromUtf8(People));
        FSite.Run(QStringLiteral("CAD"), QString::fromUtf8(References));
        FSite.Run(QStringLiteral("OFFENSE"),
                  QStringLiteral("INSERT INTO OFFPERS VALUES ('R1', 'P2', 'kR1');"));
    }

    std::unique_ptr<TTestMerge> NewMerge() {
        auto merge = std::make_unique<TTestMerge>(FSite);
        merge->UserName = QStringLiteral("jdoe");
        merge->Hooks.HandleException = [this](std::exception_ptr error) {
            FHandled.append(ErrorMessage(error));
        };
        merge->Hooks.ShowMessage = [this](const QString& text) { FShown.append(text); };
        merge->OnProgress = [this](int, int, const QString& msg) { FCaptions.append(msg); };
        merge->LoadMergeTables();
        return merge;
    }

    QStringList Numbers() const {
        return FSite.Column(QStringLiteral("MNI"), QStringLiteral("SELECT ECSOID FROM MNI ORDER BY ECSOID"));
    }

    TMergeTestSite FSite;
    QStringList FHandled;
    QStringList FShown;
    QStringList FCaptions;
};

TEST_F(MergeProcessTest, ASelectionOfTwoRewritesEveryReferenceUnderLocksLogsOneRowAndDeletesTheDuplicate) {
    auto merge = NewMerge();
    SelectAll(*merge, QStringLiteral("P1"));
    merge->MergeData().RemoveFromSelection(QStringLiteral("ECSOID"), QStringLiteral("P3"));
    merge->LoadMerge();
    EXPECT_EQ(merge->MainRecord(), QStringLiteral("P1"));
    EXPECT_EQ(merge->MergeSelectionSet(), QStringLiteral("('P2')"));
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    merge->PerformMerge();

    // Every configured field now names the main record; the unconfigured ones do not.
    EXPECT_EQ(
        FSite.Column(QStringLiteral("CAD"), QStringLiteral("SELECT ECSOID FROM CADPERS ORDER BY CALLNO")),
        QStringList({"P1", "P1", "P3", "P1"}));
    EXPECT_EQ(FSite.Column(QStringLiteral("CAD"),
                           QStringLiteral("SELECT WITNESS_ECSOID FROM CADPERS ORDER BY CALLNO")),
              QStringList({"", "P1", "P1", ""}));
    EXPECT_EQ(FSite.Value(QStringLiteral("OFFENSE"), QStringLiteral("SELECT MNINO FROM OFFPERS")).toString(),
              QStringLiteral("P1"));
    EXPECT_EQ(FSite.Value(QStringLiteral("CAD"), QStringLiteral("SELECT ECSOID FROM CADNOTE")).toString(),
              QStringLiteral("P2"));

    // Each changed row was locked while it changed, and no lock is left.
    EXPECT_EQ(FSite.UpdatesSeen(false), 0);
    EXPECT_EQ(FSite.UpdatesSeen(true), 4 + 1 + 1 + 1)
        << "CADPERS rows, OFFPERS row, main row edit, duplicate delete";
    EXPECT_TRUE(FSite.LockTables().isEmpty());

    // The main row took the duplicate's values where its own were missing.
    EXPECT_EQ(Numbers(), QStringList({"P1", "P3"}));
    EXPECT_EQ(FSite.Value(QStringLiteral("MNI"), QStringLiteral("SELECT FNAME FROM MNI WHERE ECSOID = 'P1'"))
                  .toString(),
              QStringLiteral("X"));
    EXPECT_EQ(FSite.Value(QStringLiteral("MNI"), QStringLiteral("SELECT WEIGHT FROM MNI WHERE ECSOID = 'P1'"))
                  .toInt(),
              0);
    EXPECT_TRUE(
        FSite.Value(QStringLiteral("MNI"), QStringLiteral("SELECT JUVENILE FROM MNI WHERE ECSOID = 'P1'"))
            .toBool());
    EXPECT_EQ(FSite.Value(QStringLiteral("MNI"), QStringLiteral("SELECT DOB FROM MNI WHERE ECSOID = 'P1'"))
                  .toDateTime()
                  .date(),
              QDate(1970, 7, 4));
    EXPECT_EQ(FSite.Value(QStringLiteral("MNI"), QStringLiteral("SELECT NOTES FROM MNI WHERE ECSOID = 'P1'"))
                  .toString(),
              QString())
        << "an empty national text is not a missing value";

    const std::vector<TLogRow> log = FSite.LogRows();
    ASSERT_EQ(log.size(), 1u);
    const TLogRow& row = log[0];
    EXPECT_GE(row.LogDate, before);
    EXPECT_EQ(row.UserName, QStringLiteral("jdoe"));
    EXPECT_EQ(row.ErrCode, 0);
    EXPECT_EQ(row.ErrMessage, QString());
    EXPECT_EQ(row.CallStack, QString());
    EXPECT_EQ(row.ModuleName + row.TableName + row.FieldName, QString());
    EXPECT_EQ(row.ReportNo, QStringLiteral("P1"));
    EXPECT_EQ(row.OldReportNo, QStringLiteral("P2"));
    EXPECT_EQ(row.CurrentDatabase, QStringLiteral("MNI"));
    EXPECT_EQ(row.Comment, QStringLiteral("<MergeComment LName=\"SMITH\" FName=\"X\"/>"));
    EXPECT_EQ(row.UniqueKey.size(), 22);

    EXPECT_EQ(merge->MergeData().SelectionDataSet().RecordCount(), 0);
    EXPECT_FALSE(merge->MergeData().IsMainSelected());
    EXPECT_EQ(merge->MergeData().GroupCount(), 0);
    EXPECT_TRUE(FHandled.isEmpty());
    EXPECT_THAT(FCaptions, ElementsAre("Caching log data", "Find/Replace ECSOID", "Find/Replace CAD",
                                       "Find/Replace OFFENSE", "Merge record", "Write Log Record",
                                       "Delete old record", "Done"));
}

TEST_F(MergeProcessTest, ALockHeldByAnotherProgramFailsItsGroupOnlyAndTheFailureRowSaysWhere) {
    FSite.Run(QStringLiteral("MNI"),
              QStringLiteral("INSERT INTO MNI VALUES ('P4', 'P4', 'JONES', '', NULL, 0, 0, '', 'kP4');"));
    FSite.Run(QStringLiteral("CAD"), QStringLiteral("INSERT INTO CADPERS VALUES ('C5', 'P4', NULL, 'kC5');"));
    auto merge = NewMerge();
    SelectAll(*merge, QString());
    TLockingChild holder([this] { return FSite.Databases.Connect(QStringLiteral("CAD")); },
                         QStringLiteral("CADPERS"), QStringLiteral("kC5"), -1);
    ASSERT_EQ(holder.Result(), 'W');

    try {
        merge->PerformAutoMerge(true);
        FAIL() << "the lock was not reported";
    } catch (const EMNIMergeError& error) {
        EXPECT_TRUE(error.Message().startsWith(
            QStringLiteral("The following errors have been encountered during merge:\r\n\r\nThe requested "
                           "lock could not be granted.\r\n\r\n"
                           "The record is already being edited.")))
            << error.what();
        EXPECT_TRUE(error.Message().endsWith(QStringLiteral("Table Name: CADPERS"))) << error.what();
    }

    EXPECT_EQ(Numbers(), QStringList({"P1", "P3", "P4"})) << "JONES stays whole, SMITH is merged";
    EXPECT_EQ(
        FSite.Value(QStringLiteral("CAD"), QStringLiteral("SELECT ECSOID FROM CADPERS WHERE CALLNO = 'C5'"))
            .toString(),
        QStringLiteral("P4"));
    const std::vector<TLogRow> log = FSite.LogRows();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].ErrCode, 1);
    EXPECT_TRUE(log[0].ErrMessage.startsWith(QStringLiteral("The requested lock could not be granted.")))
        << log[0].ErrMessage.toStdString();
    EXPECT_EQ(QStringList({log[0].ModuleName, log[0].TableName, log[0].FieldName, log[0].ReportNo,
                           log[0].OldReportNo}),
              QStringList({"CAD", "CADPERS", "ECSOID", "P3", "P4"}));
    EXPECT_EQ(log[1].ErrCode, 0);
    EXPECT_EQ(log[1].ReportNo + u'<' + log[1].OldReportNo, QStringLiteral("P1<P2"));
    EXPECT_EQ(log[1].ModuleName, QString()) << "the failure of the earlier group is not carried over";
    EXPECT_EQ(FSite.LockTables(), QStringList({"##LOCK-CAD.CADPERS.kC5"}))
        << "only the other program's lock is left";
    EXPECT_EQ(merge->MergeData().SelectionRows(QStringLiteral("ECSOID")).size(), 2u)
        << "P3 and P4 stay selected";
    EXPECT_TRUE(FHandled.isEmpty()) << "an expected error is no crash";
    EXPECT_FALSE(merge->AutoMerge());
}

TEST_F(MergeProcessTest, ADuplicateIsMergedUnderTheLocksOfBothMasterRowsOrNotAtAll) {
    const QStringList cadBefore =
        FSite.Column(QStringLiteral("CAD"), QStringLiteral("SELECT ECSOID FROM CADPERS ORDER BY CALLNO"));
    const auto mergeP2 = [this] {
        auto merge = NewMerge();
        SelectAll(*merge, QStringLiteral("P1"));
        merge->MergeData().RemoveFromSelection(QStringLiteral("ECSOID"), QStringLiteral("P3"));
        merge->LoadMerge();
        QString collected;
        try {
            merge->PerformMerge();
        } catch (const EMNIMergeError& error) {
            collected = error.Message();
        }
        return collected;
    };
    const auto expectUntouched = [&] {
        EXPECT_EQ(Numbers(), QStringList({"P1", "P2", "P3"}));
        EXPECT_EQ(
            FSite.Column(QStringLiteral("CAD"), QStringLiteral("SELECT ECSOID FROM CADPERS ORDER BY CALLNO")),
            cadBefore);
        EXPECT_EQ(
            FSite.Value(QStringLiteral("OFFENSE"), QStringLiteral("SELECT MNINO FROM OFFPERS")).toString(),
            QStringLiteral("P2"));
        for (const TLogRow& row : FSite.LogRows())
            EXPECT_EQ(row.ErrCode, 1) << "no success row";
    };

    // Either master row locked elsewhere: the duplicate fails before anything of it is read.
    for (const char* key : {"kP1", "kP2"}) {
        TLockingChild holder([this] { return FSite.Databases.Connect(QStringLiteral("MNI")); },
                             QStringLiteral("MNI"), QString::fromLatin1(key), -1);
        ASSERT_EQ(holder.Result(), 'W');
        EXPECT_TRUE(mergeP2().contains(QStringLiteral("The requested lock could not be granted.")));
        EXPECT_EQ(FCaptions.filter(QStringLiteral("Find/Replace")), QStringList()) << key;
        expectUntouched();
        FCaptions.clear();
    }

    // A failure of the second module, after the first one's references were rewritten, takes
    // back all of the duplicate's changes.
    FSite.Run(QStringLiteral("OFFENSE"),
              QStringLiteral("CREATE TRIGGER OFFPERS_REFUSED BEFORE UPDATE ON OFFPERS BEGIN"
                             "  SELECT RAISE(ABORT, 'offense reports are sealed'); END;"));
    QStringList locksDuringTheMerge;
    auto merge = NewMerge();
    merge->OnBeforeFindReplace = [&](const QString&) { locksDuringTheMerge = FSite.LockTables(); };
    SelectAll(*merge, QStringLiteral("P1"));
    merge->MergeData().RemoveFromSelection(QStringLiteral("ECSOID"), QStringLiteral("P3"));
    merge->LoadMerge();
    merge->PerformMerge();
    EXPECT_EQ(locksDuringTheMerge, QStringList({"##LOCK-MNI.MNI.kP1", "##LOCK-MNI.MNI.kP2"}));
    ASSERT_EQ(FHandled.size(), 1);
    EXPECT_TRUE(FHandled[0].contains(QStringLiteral("offense reports are sealed")));
    EXPECT_TRUE(FCaptions.contains(QStringLiteral("Find/Replace OFFENSE")));
    expectUntouched();
    EXPECT_TRUE(FSite.LockTables().isEmpty());
    EXPECT_FALSE(merge->MergeData().dbMerge().InTransaction());
}

TEST_F(MergeProcessTest, ARecordIsNeverMergedIntoItselfNorAGoneDuplicateIntoAnother) {
    for (const auto& [group, refused] : std::vector<std::pair<QStringList, QString>>{
             {{"P1", "P1"}, "Record P1 cannot be merged into itself."},
             {{"P1", "p1"}, "Record p1 cannot be merged into itself."},
             {{"P1", "P9"}, "Cannot find record: P9"}}) {
        FHandled.clear();
        auto merge = NewMerge();
        auto groups = std::make_shared<TGroupList>();
        groups->Add(group);
        merge->MergeGroups(groups, true);
        EXPECT_EQ(FHandled, QStringList{refused});
    }
    EXPECT_EQ(Numbers(), QStringList({"P1", "P2", "P3"}));
    EXPECT_EQ(
        FSite.Column(QStringLiteral("CAD"), QStringLiteral("SELECT ECSOID FROM CADPERS ORDER BY CALLNO")),
        QStringList({"P2", "P2", "P3", "P1"}));
    for (const TLogRow& row : FSite.LogRows())
        EXPECT_EQ(row.ErrCode, 1);
}

TEST_F(MergeProcessTest, AnUnexpectedErrorEndsTheRunWithAFailureRowReleasesTheLocksAndGoesToTheHandler) {
    // The update of a locked row fails in the database: the run ends there.
    FSite.Run(QStringLiteral("MNI"),
              QStringLiteral("INSERT INTO MNI VALUES ('P4', 'P4', 'JONES', '', NULL, 0, 0, '', 'kP4');"));
    FSite.Run(
        QStringLiteral("CAD"),
        QStringLiteral("INSERT INTO CADPERS VALUES ('C5', 'P4', NULL, 'kC5');"
                       "CREATE TRIGGER CADPERS_REFUSED BEFORE UPDATE ON CADPERS WHEN NEW.ECSOID = 'P3' BEGIN"
                       "  SELECT RAISE(ABORT, 'disk on fire'); END;"));
    auto merge = NewMerge();

    merge->PerformAutoMerge(true);

    ASSERT_EQ(FHandled.size(), 1);
    EXPECT_TRUE(FHandled[0].contains(QStringLiteral("disk on fire"))) << FHandled[0].toStdString();
    EXPECT_TRUE(FSite.LockTables().isEmpty());
    EXPECT_EQ(Numbers(), QStringList({"P1", "P2", "P3", "P4"})) << "the run ended before the SMITH group";
    std::vector<TLogRow> log = FSite.LogRows();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].ErrCode, 1);
    EXPECT_EQ(log[0].ErrMessage, FHandled[0]);
    EXPECT_EQ(QStringList({log[0].ModuleName, log[0].TableName, log[0].FieldName, log[0].ReportNo,
                           log[0].OldReportNo}),
              QStringList({"CAD", "CADPERS", "ECSOID", "P3", "P4"}));
    // The call stack keeps its heading and closing lines and only the program's own frames.
    const QStringList stack = log[0].CallStack.split(QStringLiteral("\r\n"));
    ASSERT_GE(stack.size(), 5);
    EXPECT_EQ(stack[0], QStringLiteral("Call stack:"));
    for (const QString& frame : stack.mid(3, stack.size() - 4))
        EXPECT_EQ(frame.split(u'|').value(2).trimmed(), QStringLiteral("test_merge")) << frame.toStdString();
    EXPECT_FALSE(merge->AutoMerge());

    // An error of no kind the program knows is handled alike.
    FSite.Run(QStringLiteral("CAD"), QStringLiteral("DROP TRIGGER CADPERS_REFUSED;"));
    merge->OnBeforeFindReplace = [](const QString&) { throw std::runtime_error("out of paper"); };
    merge->PerformAutoMerge(true);
    EXPECT_EQ(FHandled.value(1), QStringLiteral("out of paper"));
    log = FSite.LogRows();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].ErrMessage, QStringLiteral("out of paper"));
    EXPECT_TRUE(log[1].CallStack.startsWith(QStringLiteral("Call stack:\r\n")));
}

TEST_F(MergeProcessTest, AMissingMainRecordOrNoMainRecordStopsBeforeAnyReferenceIsRewritten) {
    auto merge = NewMerge();
    SelectAll(*merge, QStringLiteral("P1"));
    merge->LoadMerge();
    FSite.Databases.Connect(QStringLiteral("MNI"))
        ->ExecSQL(QStringLiteral("DELETE FROM MNI WHERE ECSOID = 'P1'"));

    merge->PerformMerge();

    EXPECT_EQ(FHandled, QStringList({"Cannot find record: P1"}));
    EXPECT_EQ(
        FSite.Column(QStringLiteral("CAD"), QStringLiteral("SELECT ECSOID FROM CADPERS ORDER BY CALLNO")),
        QStringList({"P2", "P2", "P3", "P1"}));
    ASSERT_EQ(FSite.LogRows().size(), 1u);
    EXPECT_EQ(FSite.LogRows()[0].ErrMessage, QStringLiteral("Cannot find record: P1"));

    // Without a main record nothing is merged into an empty number.
    merge->MergeData().ClearSelection();
    merge->MergeData().AddAllToSelection();
    merge->LoadMerge();
    EXPECT_THROW(
        try { merge->PerformMerge(); } catch (const EMNIMergeError& error) {
            EXPECT_EQ(error.Message(), QStringLiteral("Please select a main record."));
            throw;
        },
        EMNIMergeError);
    EXPECT_EQ(Numbers(), QStringList({"P2", "P3"}));
    EXPECT_EQ(FSite.LogRows().size(), 2u);
}

TEST_F(MergeProcessTest, StopDuringTheThirdOfFiveGroupsMergesThreeAndReportsTheCancellation) {
    FSite.Run(
        QStringLiteral("MNI"),
        QStringLiteral(
            "INSERT INTO MNI VALUES ('A1', 'A1', 'AA', '', NULL, 0, 0, '', 'kA1'), ('A2', 'A2', 'AA', '', "
            "NULL, 0, 0, '', 'kA2'),"
            "  ('B1', 'B1', 'BB', '', NULL, 0, 0, '', 'kB1'), ('B2', 'B2', 'BB', '', NULL, 0, 0, '', 'kB2'),"
            "  ('C1', 'C1', 'CC', '', NULL, 0, 0, '', 'kC1'), ('C2', 'C2', 'CC', '', NULL, 0, 0, '', 'kC2'),"
            "  ('D1', 'D1', 'DD', '', NULL, 0, 0, '', 'kD1'), ('D2', 'D2', 'DD', '', NULL, 0, 0, '', "
            "'kD2');"));
    auto merge = NewMerge();
    int groupsDone = 0;
    merge->Hooks.ProcessMessages = [&] {
        if (++groupsDone == 3)
            merge->Canceled = true;
    };

    try {
        merge->PerformAutoMerge(true);
        FAIL() << "the cancellation was not reported";
    } catch (const EMNIMergeError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("The following errors have been encountered during "
                                                  "merge:\r\n\r\nMerge process canceled by user."));
    }

    EXPECT_EQ(Numbers(), QStringList({"A1", "B1", "C1", "D1", "D2", "P1", "P2", "P3"}));
    const std::vector<TLogRow> log = FSite.LogRows();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[2].OldReportNo, QStringLiteral("C2"));
    EXPECT_EQ(log[3].ErrCode, 1);
    EXPECT_EQ(log[3].ErrMessage, QStringLiteral("Merge process canceled by user."));
    EXPECT_EQ(FCaptions.first(), QStringLiteral("Finding Duplicates"));
    EXPECT_EQ(FCaptions.count(QStringLiteral("Find/Replace CAD")), 3);
    EXPECT_TRUE(FHandled.isEmpty());
    EXPECT_FALSE(merge->AutoMerge());

    // The next run starts afresh: no more groups than DD and SMITH, and nothing cancels it.
    merge->Hooks.ProcessMessages = [] {};
    merge->PerformAutoMerge(true);
    EXPECT_EQ(Numbers(), QStringList({"A1", "B1", "C1", "D1", "P1", "P3"}));
    merge->PerformAutoMerge(true);
    EXPECT_EQ(FShown, QStringList({"No records were found that needed to be merged."}));
}

// The merge reads ConnectLib once for each group, not for every connection it makes.
TEST_F(MergeProcessTest, AConnectionStringChangedInConnectLibTakesEffectFromTheNextGroupOn) {
    FSite.Run(QStringLiteral("MNI"),
              QStringLiteral("INSERT INTO MNI VALUES ('A1', 'A1', 'AA', '', NULL, 0, 0, '', "
                             "'kA1'), ('A2', 'A2', 'AA', '', NULL, 0, 0, '', 'kA2');"));
    const auto pointOffenseTo = [this](const QString& database) {
        FSite.Run(QStringLiteral("Cfg"),
                  QStringLiteral("UPDATE ConnectLib SET ConnString = 'Provider=SQLite;Data "
                                 "Source=../db;Initial Catalog=%1' WHERE ProgramID = 'OFFENSE'")
                      .arg(database));
    };
    auto merge = NewMerge();
    merge->Hooks.ProcessMessages = [&] { pointOffenseTo(QStringLiteral("NOWHERE")); };
    merge->PerformAutoMerge(true);
    EXPECT_EQ(FHandled.size(), 1) << FHandled.join(u'|').toStdString();
    EXPECT_EQ(Numbers(), QStringList({"A1", "P1", "P2", "P3"})) << "the first group merged, the second not";
    const std::vector<TLogRow> log = FSite.LogRows();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].ErrCode, 1);
    EXPECT_EQ(log[1].ModuleName, QStringLiteral("OFFENSE"));

    pointOffenseTo(QStringLiteral("OFFENSE"));
    merge->Hooks.ProcessMessages = [] {};
    merge->PerformAutoMerge(true);
    EXPECT_EQ(Numbers(), QStringList({"A1", "P1", "P3"}));
}

TEST_F(MergeProcessTest, TheContextInfoMarkerIsASiteSettingOfOneExactForm) {
    FSite.WriteSiteFile(QStringLiteral("[Merge]\nContextInfo=0x1234; DROP TABLE MNI"));
    auto merge = std::make_unique<TTestMerge>(FSite);
    const QString rejected = QStringLiteral(
        "The site setting ContextInfo in section [Merge] must be \"0x\" followed by 32 hexadecimal digits.");
    try {
        merge->LoadMergeTables();
        FAIL() << "a malformed marker was taken";
    } catch (const EQvError& error) {
        EXPECT_EQ(error.Message(), rejected);
    }
    try {
        merge->FindReplace(QStringLiteral("P2"), QStringLiteral("P1"));
        FAIL() << "a malformed marker was sent";
    } catch (const EQvError& error) {
        EXPECT_EQ(error.Message(), rejected);
    }
    EXPECT_EQ(FSite.Value(QStringLiteral("OFFENSE"), QStringLiteral("SELECT MNINO FROM OFFPERS")).toString(),
              QStringLiteral("P2"));

    FSite.WriteSiteFile(QStringLiteral("[Merge]\nContextInfo=0x0123456789ABCDEF0123456789abcdef"));
    merge = NewMerge();
    SelectAll(*merge, QStringLiteral("P1"));
    merge->MergeData().RemoveFromSelection(QStringLiteral("ECSOID"), QStringLiteral("P3"));
    merge->LoadMerge();
    merge->PerformMerge();
    EXPECT_EQ(Numbers(), QStringList({"P1", "P3"}));
}

}  // namespace
