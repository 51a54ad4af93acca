// The licence reader's settings of the workstation in the shared settings of a generated
// site: read into the scan dialog, and written back only when the user changed them.

#include "data/SystemFacts.h"
#include "data/dmMastCfg.h"
#include "licence/ui/DriverLicenseScanSettings.h"
#include "tests/data/ScriptedLoginUI.h"
#include "tests/licence_ui/ScanDialogUser.h"
#include "tests/licence_ui/SerialPair.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SiteFixture.h"

#include <gtest/gtest.h>

namespace {

class DriverLicenseScanSettingsTest : public testing::Test {
protected:
    void SetUp() override {
        FSite = TTestSite::Shared().Copy();
        FMastCfg = std::make_unique<TdtmMastCfg>(FUi, nullptr, FSite->Environment());
    }

    // The settings of the group, each as "key=value".
    QStringList Stored() const {
        QStringList settings;
        for (const QStringList& row : FSite->Rows(
                 QStringLiteral("Cfg"), QStringLiteral("SELECT VariableId, VariableValue FROM SHAREDINI "
                                                       "WHERE VariableGroup = 'DriverLicenseScan' "
                                                       "ORDER BY VariableId")))
            settings.append(row.join(u'='));
        return settings;
    }
    void Store(const QString& setting, const QString& value) const {
        FSite->Run(
            QStringLiteral("Cfg"),
            QStringLiteral("INSERT INTO SHAREDINI (VariableGroup, VariableId, VariableValue, UniqueKey) "
                           "VALUES ('DriverLicenseScan', '%1 (%2)', '%3', '%1')")
                .arg(setting, ComputerName(), value));
    }
    static QString Setting(const QString& setting, const QString& value) {
        return QStringLiteral("%1 (%2)=%3").arg(setting, ComputerName(), value);
    }

    // Runs the scan, doing in the dialog what the user does.
    bool RunScan(const std::function<void(TfrmDriverLicenseScan&)>& user) {
        const auto answer = WhenScanDialog(user);
        return ScanDriverLicense(FUi, *FMastCfg, FInfo, nullptr);
    }

    std::unique_ptr<TTestSite> FSite;
    TScriptedLoginUI FUi;
    std::unique_ptr<TdtmMastCfg> FMastCfg;
    TQvDriverLicenseInfo FInfo;
};

TEST_F(DriverLicenseScanSettingsTest, WhatTheUserChangesIsWrittenAlsoWhenTheScanIsCancelled) {
    TSerialPair pair(3);
    EXPECT_FALSE(RunScan([](TfrmDriverLicenseScan& dialog) { dialog.SetComPort(3); }));
    EXPECT_EQ(Stored(), QStringList{Setting("ComPort", "3")});

    EXPECT_FALSE(RunScan([](TfrmDriverLicenseScan& dialog) {
        EXPECT_EQ(dialog.ComPort(), 3);
        EXPECT_FALSE(dialog.ComEnabled());
        dialog.SetComEnabled(true);
    }));
    EXPECT_EQ(Stored(), QStringList({Setting("ComEnabled", "True"), Setting("ComPort", "3")}));

    // An accepted scan hands its licence over; the port was open from the start.
    EXPECT_TRUE(RunScan([&pair](TfrmDriverLicenseScan& dialog) {
        EXPECT_TRUE(dialog.ComEnabled());
        pair.Send(
            "%GAATLANTA^DOE$JOHN$^1 MAIN ST^?;636010123456789=150819700704=?"
            "%0130301-1234 C RESTRICTNSENDR1510180BROBLU?");
        AcceptShownScan(dialog);
    }));
    EXPECT_EQ(FInfo.LastName, QStringLiteral("DOE"));
    EXPECT_EQ(FInfo.DLNo, QStringLiteral("123456789"));
    EXPECT_EQ(Stored(), QStringList({Setting("ComEnabled", "True"), Setting("ComPort", "3")}));
}

TEST_F(DriverLicenseScanSettingsTest, SettingsTheUserLeavesAloneAreNotWritten) {
    TSerialPair pair(3);
    const struct {
        const char* Name;
        QString Port, Enabled;
        int ComPort;
        bool ComEnabled;
    } cases[] = {
        {"the port open", QStringLiteral(" 03"), QStringLiteral("true"), 3, true},
        {"garbage", QStringLiteral("abc"), QStringLiteral("maybe"), 0, false},
        {"a port that is gone", QStringLiteral("5"), QStringLiteral("True"), 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FSite->Run(QStringLiteral("Cfg"),
                   QStringLiteral("DELETE FROM SHAREDINI WHERE VariableGroup = 'DriverLicenseScan'"));
        Store(QStringLiteral("ComPort"), c.Port);
        Store(QStringLiteral("ComEnabled"), c.Enabled);
        EXPECT_FALSE(RunScan([&c](TfrmDriverLicenseScan& dialog) {
            EXPECT_EQ(dialog.ComPort(), c.ComPort);
            EXPECT_EQ(dialog.ComEnabled(), c.ComEnabled);
        }));
        EXPECT_EQ(Stored(), QStringList({Setting("ComEnabled", c.Enabled), Setting("ComPort", c.Port)}));
    }
    EXPECT_TRUE(FUi.Messages.isEmpty()) << FUi.Messages.join(u'\n').toStdString();
}

TEST_F(DriverLicenseScanSettingsTest, KeysNameTheComputerOrUnknown) {
    EXPECT_EQ(TDriverLicenseScanSettings(*FMastCfg, QStringLiteral("WS-12")).Key(QStringLiteral("ComPort")),
              QStringLiteral("ComPort (WS-12)"));
    EXPECT_EQ(TDriverLicenseScanSettings(*FMastCfg, QString()).Key(QStringLiteral("ComEnabled")),
              QStringLiteral("ComEnabled (unknown)"));
}

}  // namespace
