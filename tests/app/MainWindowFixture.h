#pragma once
// The main window on a copy of the small generated site, as the start-up makes it: the shell
// with scripted dialogs, the data modules, and the record types that a test registers. The
// operating-system account logs in as WINUSER unless a test switches that off.

#include "ScriptedShellUI.h"

#include "app/Shell.h"
#include "app/ZudApplication.h"
#include "app/ZudAruvu.h"
#include "app/fmMerge.h"
#include "merge/MergeData.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SiteFixture.h"

#include <QAction>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

class MainWindowFixture : public ::testing::Test {
protected:
    ~MainWindowFixture() override;

    static TZudApplication& Application();
    // Makes the window and shows it active, which logs in.
    TfrmMerge& Open();
    // Lets the event loop go idle once, where the window looks at its enabling rules.
    static void Idle();

    template <typename TWidget = QWidget>
    TWidget& Child(const char* name) const {
        auto* child = FWindow->findChild<TWidget*>(QLatin1String(name));
        if (!child)
            throw std::runtime_error(std::string("no ") + name);
        return *child;
    }
    QAction& Action(const char* name) const { return Child<QAction>(name); }
    // Runs an action as its menu item or button does, once the loop has looked at its rule.
    void Trigger(const char* name) const;
    // Presses a key where the focus is, then lets the loop go idle.
    void Press(QKeyCombination key) const;

    TMergeUI& CurrentAdapter() const { return *FWindow->CurrentAdapter(); }
    TMergeData& Data() const { return CurrentAdapter().MergeData(); }
    // Makes the row of the dataset with the key value the current row of its grid view.
    static void GoTo(QTableView& view, const QString& keyField, const QString& value);
    // Adds the search rows of the numbers to the selection with Enter in the search grid.
    void Select(const QStringList& numbers) const;

    // The planted groups of duplicates of a record type ("MNI", "MVI", ...).
    std::vector<QStringList> PlantedGroups(const QString& recordType) const;
    // The log rows: error code, message, main record, duplicate, user.
    std::vector<QStringList> LogRows() const;

    std::unique_ptr<TTestSite> FSite = TTestSite::Shared().Copy();
    TScriptedShellUI FUi;
    TMergeUIRegistry FRegistry;
    std::unique_ptr<TShell> FShell;
    TDataModules FModules;
    std::unique_ptr<TfrmMerge> FWindow;
};
