// Record locks: the dataset edit cycle, the lock registry, and contention between
// separate processes on the embedded backend.

#include "data/QvErrors.h"
#include "data/QvMSAccess.h"
#include "data/QvSQLDatabase.h"
#include "data/QvUniqueID.h"
#include "data/SystemFacts.h"
#include "data/embedded/SqliteConnection.h"
#include "tests/support/LockingChild.h"
#include "tests/support/TestDatabases.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

const char* const Schema = R"(
CREATE TABLE MNI_ADD (ECSOID VARCHAR(15) COLLATE NOCASE, Street VARCHAR(30), UniqueKey VARCHAR(22) COLLATE NOCASE);
INSERT INTO MNI_ADD VALUES ('P1', 'MAIN ST', 'key1'), ('P1', 'OAK AVE', 'key2'), ('P1', 'ELM RD', 'key3'),
  ('P2', 'PINE LN', 'key4');
CREATE TABLE Lookup (Code VARCHAR(5));
INSERT INTO Lookup VALUES ('A');
)";

class RecordLockTest : public ::testing::Test {
protected:
    void SetUp() override { FDatabases.Run(QStringLiteral("MNI"), QString::fromUtf8(Schema)); }

    // The names of the lock tables that exist now, as every process sees them.
    QStringList LockTables() const { return RecordLocksIn(FDatabases.Folder()); }

    std::unique_ptr<TQvMSQuery> OpenAddresses(TQvSQLDatabase& connection,
                                              const QString& condition = QStringLiteral("1 = 1")) {
        auto query = connection.CreateDataSet();
        query->SetSQLText(QStringLiteral("SELECT * FROM MNI_ADD WHERE ") + condition +
                          QStringLiteral(" ORDER BY UniqueKey"));
        query->Open();
        return query;
    }

    TLockingChild::TConnect ConnectMni() const {
        return [this] { return FDatabases.Connect(QStringLiteral("MNI")); };
    }

    TTestDatabases FDatabases;
};

TEST_F(RecordLockTest, EditHoldsTheRowLockUntilPostCancelOrClose) {
    auto connection = FDatabases.Connect(QStringLiteral("MNI"));
    auto addresses = OpenAddresses(*connection);

    addresses->Edit();
    EXPECT_EQ(addresses->LockTableName(), QStringLiteral("[tempdb].[dbo].[##LOCK-MNI.MNI_ADD.key1]"));
    EXPECT_EQ(LockTables(), QStringList({"##LOCK-MNI.MNI_ADD.key1"}));
    EXPECT_TRUE(addresses->IsLocked());
    addresses->FieldByName(QStringLiteral("Street")).SetValue(QStringLiteral("MAIN STREET"));
    addresses->Post();
    EXPECT_TRUE(LockTables().isEmpty());
    EXPECT_EQ(QueryValue(*connection, QStringLiteral("SELECT Street FROM MNI_ADD WHERE UniqueKey = 'key1'"))
                  .toString(),
              QStringLiteral("MAIN STREET"));

    addresses->Edit();
    addresses->Cancel();
    EXPECT_TRUE(LockTables().isEmpty());
    addresses->Edit();
    addresses->Close();
    EXPECT_TRUE(LockTables().isEmpty());

    addresses->Open();
    addresses->Append();
    addresses->FieldByName(QStringLiteral("UniqueKey")).SetValue(QStringLiteral("key9"));
    EXPECT_TRUE(LockTables().isEmpty()) << "inserting takes no lock";
    addresses->Post();
    EXPECT_TRUE(LockTables().isEmpty());

    EXPECT_FALSE(addresses->IsLocked());
    EXPECT_TRUE(LockTables().isEmpty()) << "asking leaves no lock behind";
    addresses->Delete();
    EXPECT_TRUE(LockTables().isEmpty());
    EXPECT_EQ(QueryValue(*connection, QStringLiteral("SELECT COUNT(*) FROM MNI_ADD WHERE UniqueKey = 'key9'"))
                  .toInt(),
              0);
}

// A schema change of tempdb would make every connection to it prepare its statements afresh.
TEST_F(RecordLockTest, LocksComeAndGoWithoutChangingTempdbsSchema) {
    auto connection = FDatabases.Connect(QStringLiteral("MNI"));
    auto addresses = OpenAddresses(*connection);
    addresses->Edit();
    addresses->Cancel();
    const auto schemaVersion = [this] {
        TSqliteConnection tempdb(QDir(FDatabases.Folder()).filePath(QStringLiteral("tempdb.sqlite")), false);
        TSqliteStatement version(tempdb, QStringLiteral("PRAGMA schema_version"));
        version.Step();
        return version.Value(0).toLongLong();
    };
    const qint64 before = schemaVersion();
    auto other = FDatabases.Connect(QStringLiteral("MNI"));
    auto others = OpenAddresses(*other);
    for (int row = 0; row < 3; ++row, addresses->Next(), others->Next()) {
        addresses->Edit();
        EXPECT_THROW(others->Edit(), EQvDBLockError);
        addresses->Cancel();
        others->Edit();
        others->Cancel();
    }
    EXPECT_EQ(schemaVersion(), before);
    EXPECT_TRUE(LockTables().isEmpty());
}

TEST_F(RecordLockTest, ARowEditedElsewhereCannotBeEditedAndTheMessageNamesTheHolder) {
    auto mine = FDatabases.Connect(QStringLiteral("MNI"));
    auto theirs = FDatabases.Connect(QStringLiteral("MNI"));
    auto holder = OpenAddresses(*theirs);
    holder->Edit();

    auto addresses = OpenAddresses(*mine);
    EXPECT_TRUE(addresses->IsLocked());
    try {
        addresses->Edit();
        FAIL() << "the row was edited twice";
    } catch (const EQvDBLockError& error) {
        const QRegularExpression message(
            QStringLiteral(
                "^The requested lock could not be granted\\.\r\n\r\nThe record is already being edited\\.\r\n"
                "     User Name: %1\r\n     Computer Name: %2\r\n     Program Name: %3\r\n     Time Locked: "
                ".+\r\n"
                "     Table Name: MNI_ADD$")
                .arg(QRegularExpression::escape(OsUserName().left(30)),
                     QRegularExpression::escape(ComputerName().left(30)),
                     QRegularExpression::escape(ProgramFileName().left(30))));
        EXPECT_TRUE(message.match(error.Message()).hasMatch()) << error.what();
        EXPECT_EQ(error.UniqueKey, QStringLiteral("key1"));
    }
    EXPECT_EQ(addresses->State(), TDataSetState::Browse);
    EXPECT_TRUE(addresses->LockTableName().isEmpty());

    // A second LockRecord of a key this program holds fails the same way.
    EXPECT_TRUE(mine->LockRecord(QStringLiteral("MNI..MNI_ADD"), QStringLiteral("key2")));
    EXPECT_THROW(mine->LockRecord(QStringLiteral("MNI..MNI_ADD"), QStringLiteral("key2")), EQvDBLockError);
    EXPECT_FALSE(mine->LockRecord(QStringLiteral("MNI..MNI_ADD"), QStringLiteral("nokey")));
    EXPECT_TRUE(mine->UnlockRecord(QString(), QStringLiteral("KEY2")))
        << "keys compare without regard to case";
    EXPECT_FALSE(mine->UnlockRecord(QString(), QStringLiteral("key2")));
}

TEST_F(RecordLockTest, LockRecordsIsAllOrNothing) {
    auto mine = FDatabases.Connect(QStringLiteral("MNI"));
    auto theirs = FDatabases.Connect(QStringLiteral("MNI"));
    ASSERT_TRUE(theirs->LockRecord(QStringLiteral("MNI_ADD"), QStringLiteral("key2")));

    QStringList keys{QStringLiteral("stale")};
    EXPECT_THROW(mine->LockRecords(QStringLiteral("MNI..MNI_ADD"), QStringLiteral("ECSOID = 'P1'"), &keys),
                 EQvDBLockError);
    EXPECT_TRUE(keys.isEmpty());
    EXPECT_EQ(LockTables(), QStringList({"##LOCK-MNI.MNI_ADD.key2"}));

    theirs->UnlockRecord(QStringLiteral("MNI_ADD"), QStringLiteral("key2"));
    mine->LockRecords(QStringLiteral("MNI..MNI_ADD"), QStringLiteral("ECSOID = 'P1'"), &keys);
    EXPECT_EQ(keys, QStringList({"key1", "key2", "key3"}));
    EXPECT_EQ(LockTables().size(), 3);
    mine->UnlockRecords(QStringLiteral("MNI..MNI_ADD"), keys);
    EXPECT_TRUE(LockTables().isEmpty());

    // Locks still held when a connection goes are released with it.
    mine->LockRecords(QStringLiteral("MNI_ADD"), QStringLiteral("ECSOID = 'P2'"), &keys);
    mine.reset();
    EXPECT_TRUE(LockTables().isEmpty());
}

TEST_F(RecordLockTest, DatasetsWithoutKeyOrWithLocksOffEditFreely) {
    auto connection = FDatabases.Connect(QStringLiteral("MNI"));
    TQvMSTable lookup;
    lookup.SetConnection(connection.get());
    lookup.SetTableName(QStringLiteral("Lookup"));
    lookup.Open();
    EXPECT_FALSE(lookup.IsLocked());
    lookup.Edit();
    EXPECT_TRUE(lookup.LockTableName().isEmpty());
    lookup.Cancel();

    auto addresses = OpenAddresses(*connection);
    addresses->SetRecordLocksMake(false);
    addresses->Edit();
    EXPECT_TRUE(LockTables().isEmpty());
}

TEST(UniqueKeyTest, KeysHave22CharactersOfTheAlphabet) {
    EXPECT_EQ(UniqueKeyFromGuid(QUuid()), QString(22, u'0'));
    EXPECT_EQ(UniqueKeyFromGuid(QUuid(QStringLiteral("{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"))),
              QStringLiteral("3|") + QString(20, u'|'));
    const QRegularExpression shape(QStringLiteral("^[0-3][0-9A-Za-z{|]{21}$"));
    for (int i = 0; i < 200; ++i)
        EXPECT_TRUE(shape.match(NewUniqueKey()).hasMatch());
}

// ---- separate processes ----

TEST_F(RecordLockTest, OfTwoRacingProcessesExactlyOneWins) {
    for (int race = 0; race < 100; ++race) {
        int start[2];
        ASSERT_EQ(::pipe(start), 0);
        TLockingChild first(ConnectMni(), QStringLiteral("MNI_ADD"), QStringLiteral("key1"), start[0]);
        TLockingChild second(ConnectMni(), QStringLiteral("MNI_ADD"), QStringLiteral("key1"), start[0]);
        ::close(start[0]);
        ASSERT_EQ(::write(start[1], "gg", 2), 2);
        ::close(start[1]);
        const QString results =
            QString(QChar::fromLatin1(first.Result())) + QChar::fromLatin1(second.Result());
        first.Release();
        second.Release();
        ASSERT_TRUE(results == u"WL" || results == u"LW") << "race " << race << ": " << results.toStdString();
    }
    EXPECT_TRUE(LockTables().isEmpty()) << "winners leave no lock behind when they end";
}

TEST_F(RecordLockTest, AProcessKilledWhileHoldingALockDoesNotBlock) {
    TLockingChild holder(ConnectMni(), QStringLiteral("MNI_ADD"), QStringLiteral("key3"), -1);
    ASSERT_EQ(holder.Result(), 'W');
    auto connection = FDatabases.Connect(QStringLiteral("MNI"));
    EXPECT_THROW(connection->LockRecord(QStringLiteral("MNI_ADD"), QStringLiteral("key3")), EQvDBLockError);

    holder.Kill();
    EXPECT_EQ(LockTables(), QStringList({"##LOCK-MNI.MNI_ADD.key3"}))
        << "a killed process cannot drop its table";
    EXPECT_TRUE(connection->LockRecord(QStringLiteral("MNI_ADD"), QStringLiteral("key3")));
    connection->UnlockRecord(QString(), QStringLiteral("key3"));
    EXPECT_TRUE(LockTables().isEmpty());

    // Nor does it stay when nobody asks for that lock again: the next program to open tempdb drops it.
    TLockingChild another(ConnectMni(), QStringLiteral("MNI_ADD"), QStringLiteral("key2"), -1);
    ASSERT_EQ(another.Result(), 'W');
    another.Kill();
    FDatabases.Run(QStringLiteral("CAD"),
                   QStringLiteral("CREATE TABLE Calls (UniqueKey TEXT); INSERT INTO Calls VALUES ('c1')"));
    auto cad = FDatabases.Connect(QStringLiteral("CAD"));
    ASSERT_TRUE(cad->LockRecord(QStringLiteral("Calls"), QStringLiteral("c1")));
    EXPECT_EQ(LockTables(), QStringList({"##LOCK-CAD.Calls.c1"}));
}

// Only a lock table that exists means a held lock; a failing tempdb is the database's failure,
// with its own message naming the file.
TEST_F(RecordLockTest, AMissingOrDamagedTempdbIsReportedAsItselfNeverAsALock) {
    const QString tempdb = QDir(FDatabases.Folder()).filePath(QStringLiteral("tempdb.sqlite"));
    for (const auto& [damage, message] : std::vector<std::pair<QByteArray, QString>>{
             {{}, QStringLiteral("Cannot open the database file '%1'").arg(tempdb)},
             {QByteArray(8192, 'x'), QStringLiteral("The database file '%1' is damaged").arg(tempdb)}}) {
        QFile::remove(tempdb);
        if (!damage.isEmpty()) {
            QFile file(tempdb);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(damage);
        }
        auto connection = FDatabases.Connect(QStringLiteral("MNI"));
        auto addresses = OpenAddresses(*connection);
        try {
            addresses->Edit();
            FAIL() << "the row was edited without a lock";
        } catch (const EQvDBLockError& error) {
            FAIL() << "reported as a lock: " << error.what();
        } catch (const EDatabaseError& error) {
            EXPECT_TRUE(error.Message().startsWith(message)) << error.what();
        }
        EXPECT_EQ(addresses->State(), TDataSetState::Browse);
    }
}

}  // namespace
