// The saved-search list on a generated site: names given on saving, renaming and its refusal,
// deleting, opening, and the lists of each user and record type.

#include "data/dmAccess.h"
#include "search/ui/faSavedSearches.h"
#include "tests/data/ScriptedLoginUI.h"
#include "tests/search/SearchTestSite.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <gmock/gmock.h>

namespace {

const QString DuplicateNameText = QStringLiteral(
    "Error: A search with the name you specified already exists.\r\nSpecify a different search name.");

class SavedSearchesFrameTest : public ::testing::Test {
protected:
    SavedSearchesFrameTest() {
        FAccess.Login(QStringLiteral("TEST"), true);  // the account's user, WINUSER
        FFrame.SetProgramName(QStringLiteral("MNIMerge"));
        FFrame.OnOpenSearch = [this](const QString& state) { FOpened.append(state); };
        FFrame.resize(160, 300);
        FFrame.show();
    }

    QStringList Names() const {
        QStringList names;
        for (int i = 0; i < List().count(); ++i)
            names.append(List().item(i)->text());
        return names;
    }
    QListWidget& List() const { return *FFrame.lvSavedSearches(); }
    void SelectName(const QString& name) const {
        const auto found = List().findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        List().setCurrentItem(found.front());
    }
    // Renames the selected search in place, as the user types it.
    void Rename(const QString& name) const {
        FFrame.actRename()->trigger();
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->setText(name);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();  // the list takes the name once the key is handled
    }
    // What the table holds for a user's list of a program name.
    QStringList Stored(const QString& programName, const QString& perNo) const {
        QStringList names;
        for (const QStringList& row :
             FSite->Rows(QStringLiteral("EmpMast"),
                         QStringLiteral("SELECT SearchName FROM SavedSearches WHERE ProgramName = '%1' AND "
                                        "PerNo = '%2' ORDER BY SearchName")
                             .arg(programName, perNo)))
            names.append(row.front());
        return names;
    }

    const std::unique_ptr<TTestSite> FSite = TTestSite::Shared().Copy();
    TScriptedLoginUI FUi;
    TdtmAccess FAccess{FUi, FSite->Environment()};
    TfraSavedSearches FFrame{FUi, &FAccess};
    QStringList FOpened;
};

TEST_F(SavedSearchesFrameTest, SavingNamesTheSearchWithTheSmallestFreeNumber) {
    EXPECT_EQ(FFrame.PerNo(), QStringLiteral("00003"));
    FFrame.SaveSearch(QStringLiteral("00first"), QStringLiteral("NAME SEARCH"));
    // The new name is open for editing; the user keeps it.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("Search 1"));
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();
    FFrame.SaveSearch(QStringLiteral("00second"), QStringLiteral("NAME SEARCH"));
    EXPECT_EQ(Names(), (QStringList{"Search 1", "Search 2"}));

    SelectName(QStringLiteral("Search 1"));
    FFrame.actDelete()->trigger();
    EXPECT_EQ(Stored(QStringLiteral("MNIMerge"), QStringLiteral("00003")), QStringList{"Search 2"});
    FFrame.SaveSearch(QStringLiteral("00third"), QStringLiteral("NAME SEARCH"));
    EXPECT_EQ(Names(), (QStringList{"Search 1", "Search 2"}));
    EXPECT_TRUE(FUi.Messages.isEmpty()) << FUi.Messages.join(u'|').toStdString();

    // The tip is the summary in a fixed-pitch font.
    EXPECT_TRUE(
        List().item(0)->toolTip().startsWith(QStringLiteral("<pre style=\"font-family: 'Courier New'")));
    EXPECT_TRUE(List().item(0)->toolTip().contains(QStringLiteral("NAME SEARCH")));
}

TEST_F(SavedSearchesFrameTest, SavingReadsTheListAgainSoThatTwoWorkstationsOfOneUserNeverShareAName) {
    ASSERT_TRUE(Names().isEmpty());
    TfraSavedSearches elsewhere{FUi, &FAccess};  // the same user at another workstation
    elsewhere.SetProgramName(QStringLiteral("MNIMerge"));
    elsewhere.SaveSearch(QStringLiteral("00elsewhere"), {});

    FFrame.SaveSearch(QStringLiteral("00here"), {});
    EXPECT_EQ(Stored(QStringLiteral("MNIMerge"), QStringLiteral("00003")),
              (QStringList{"Search 1", "Search 2"}));
    EXPECT_EQ(Names(), (QStringList{"Search 1", "Search 2"}));
}

TEST_F(SavedSearchesFrameTest, ANameAnotherSearchHasIsRefusedWhateverItsCase) {
    FFrame.SaveSearch(QStringLiteral("00first"), {});
    FFrame.SaveSearch(QStringLiteral("00second"), {});
    SelectName(QStringLiteral("Search 2"));
    Rename(QStringLiteral("search 1"));
    EXPECT_EQ(FUi.Messages, QStringList{DuplicateNameText});
    EXPECT_EQ(Names(), (QStringList{"Search 1", "Search 2"}));

    SelectName(QStringLiteral("Search 2"));
    Rename(QStringLiteral("Bennett's burglaries"));
    EXPECT_EQ(Names(), (QStringList{"Bennett's burglaries", "Search 1"}));
    EXPECT_EQ(Stored(QStringLiteral("MNIMerge"), QStringLiteral("00003")),
              (QStringList{"Bennett's burglaries", "Search 1"}));
    EXPECT_EQ(FUi.Messages.size(), 1);

    // Opening gives the renamed search's own string.
    SelectName(QStringLiteral("Bennett's burglaries"));
    QTest::keyClick(&List(), Qt::Key_Return);
    EXPECT_EQ(FOpened, QStringList{"00second"});
}

TEST_F(SavedSearchesFrameTest, EachUserAndRecordTypeHasItsOwnList) {
    FFrame.SaveSearch(QStringLiteral("00person"), {});
    FFrame.SetProgramName(QStringLiteral("MBIMerge"));
    EXPECT_TRUE(Names().isEmpty());
    FFrame.SaveSearch(QStringLiteral("00business"), {});

    FAccess.SetUserName(QStringLiteral("ADMIN"), true);
    EXPECT_EQ(FFrame.PerNo(), QStringLiteral("00001"));
    EXPECT_TRUE(Names().isEmpty());
    FFrame.SetProgramName(QStringLiteral("MNIMerge"));
    EXPECT_TRUE(Names().isEmpty());

    FAccess.SetUserName(QStringLiteral("WINUSER"), true);
    EXPECT_EQ(Names(), QStringList{"Search 1"});
    FFrame.actOpen()->trigger();
    List().setCurrentRow(0);
    FFrame.actOpen()->trigger();
    EXPECT_EQ(FOpened, QStringList{"00person"});
}

TEST_F(SavedSearchesFrameTest, DeletingTakesOnlyTheChosenSearchEvenWhenItWentMeanwhile) {
    FFrame.SaveSearch(QStringLiteral("00a"), {});
    FFrame.SaveSearch(QStringLiteral("00b"), {});
    SelectName(QStringLiteral("Search 1"));
    // Another workstation deletes "Search 1" of this user.
    FSite->Run(QStringLiteral("EmpMast"),
               QStringLiteral("DELETE FROM SavedSearches WHERE SearchName = 'Search 1'"));
    FFrame.actDelete()->trigger();
    EXPECT_EQ(Names(), QStringList{"Search 2"});
    EXPECT_EQ(Stored(QStringLiteral("MNIMerge"), QStringLiteral("00003")), QStringList{"Search 2"});
}

}  // namespace
