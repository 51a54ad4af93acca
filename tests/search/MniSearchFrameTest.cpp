// The person search frame with real widgets on a generated site: what each page's controls make
// of the search and which persons it finds, the fast search over names, aliases and nicknames,
// the search string, the intel flags, the special-tracking right, the searches a program runs,
// the search for a scanned licence's holder and the agency case officer chosen in the lookup.

#include "data/SqlText.h"
#include "data/StatementTrace.h"
#include "data/dmAccess.h"
#include "data/dmMastCfg.h"
#include "search/LookupChoicesDataModule.h"
#include "search/ui/NullableEditors.h"
#include "search/ui/faMniSearch.h"
#include "search/ui/faRelativeDateRangeFilterControl.h"
#include "search/ui/fmMniSearchIntelFlags.h"
#include "search/ui/fmSearchEmpMast.h"
#include "tests/data/ScriptedLoginUI.h"
#include "tests/licence_ui/ScanDialogUser.h"
#include "tests/search/SearchTestSite.h"
#include "tests/support/Widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const QChar STX = FilterState::GroupStart;
const QChar ETX = FilterState::GroupEnd;
const QChar US = FilterState::Separator;

// The shared site, copied once: logging in writes the login history.
const TTestSite& Site() {
    static const std::unique_ptr<TTestSite> copy = TTestSite::Shared().Copy();
    return *copy;
}

// Last names of persons added to a copy of the site: what typed text must find as text.
const QStringList AwkwardNames = {QStringLiteral("O'BRIEN"), QStringLiteral("ZZ[A"),
                                  QStringLiteral("ZZ_A"),    QStringLiteral("ZZAA"),
                                  QStringLiteral("ЖУКОВ"),   QStringLiteral("MÜLLER")};

const TTestSite& SiteWithAwkwardNames() {
    static const std::unique_ptr<TTestSite> site = [] {
        auto copy = TTestSite::Shared().Copy();
        for (qsizetype i = 0; i < AwkwardNames.size(); ++i) {
            const QString number = QStringLiteral("'ZZ%1'").arg(i);
            copy->Run(
                QStringLiteral("MNI"),
                QStringLiteral("INSERT INTO MNI (ECSOID, MNINO, LNAME, UNIQUEKEY) VALUES (%1, %1, %2, %1)")
                    .arg(number, QuotedUnicodeStr(AwkwardNames[i])));
        }
        return copy;
    }();
    return *site;
}

class MniSearchFrameTest : public ::testing::Test {
protected:
    virtual const TTestSite& FrameSite() const { return Site(); }
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        FConnection = std::make_unique<TSearchConnection>(FrameSite().Environment(), QStringLiteral("MNI"));
        FSearch = FConnection->SearchQuery();
        FAccess = std::make_unique<TdtmAccess>(FUi, FrameSite().Environment());
        FAccess->SetUserName(QStringLiteral("ADMIN"), true);
        FMastCfg = std::make_unique<TdtmMastCfg>(FUi, FAccess.get(), FrameSite().Environment());
        FLookups = std::make_unique<TLookupChoicesData>(FMastCfg->QvConfigInfo());
        FFrame = NewFrame(FAccess.get());
        FFrame->resize(900, 170);
        FFrame->show();
        FFrame->activateWindow();
        ASSERT_TRUE(WaitForActive(*FFrame));
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    std::unique_ptr<TfraMniSearch> NewFrame(TdtmAccess* access) {
        auto frame = std::make_unique<TfraMniSearch>(
            TSearchContext{FUi, *FMastCfg, access,
                           [] { return QDateTime(QDate(2024, 6, 30), QTime(12, 0)); }},
            *FLookups);
        frame->InitializeDataset(FSearch.get());
        return frame;
    }
    template <typename TWidget>
    TWidget* Control(const char* name) const {
        auto* widget = FFrame->findChild<TWidget*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QLineEdit* Edit(const char* name) const { return Control<QLineEdit>(name); }
    // Types the text as keys that carry their characters, letters outside ASCII too.
    void Type(QWidget* widget, const QString& text) {
        widget->setFocus();
        for (const QChar character : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
            QApplication::sendEvent(widget, &press);
        }
    }
    void Choose(QComboBox* lookup, const QString& value) {
        lookup->setCurrentIndex(lookup->findData(value));
        ASSERT_GE(lookup->currentIndex(), 0) << value.toStdString();
        Q_EMIT lookup->activated(lookup->currentIndex());
    }
    void ChoosePage(int page) { FFrame->pcSearch()->setCurrentIndex(page); }
    QString Condition() const { return FSearch->SQL().value(2); }
    QString Value(const QString& sql) { return FConnection->Column(sql).value(0); }
    // The persons that a condition written by hand finds.
    QStringList Persons(const QString& condition, const QVariantList& values = {}) {
        return FConnection->Column(QStringLiteral("SELECT ECSOID FROM MNI WHERE ") + condition, values);
    }
    // A column of the rows found, sorted.
    QStringList Found(const QString& field = QStringLiteral("ECSOID")) const {
        QStringList found;
        for (FSearch->First(); !FSearch->Eof(); FSearch->Next())
            found.append(FSearch->FieldByName(field).AsString());
        found.sort();
        return found;
    }

    TScriptedLoginUI FUi;
    std::unique_ptr<TSearchConnection> FConnection;
    std::unique_ptr<TQvMSQuery> FSearch;
    std::unique_ptr<TdtmAccess> FAccess;
    std::unique_ptr<TdtmMastCfg> FMastCfg;
    std::unique_ptr<TLookupChoicesData> FLookups;
    std::unique_ptr<TfraMniSearch> FFrame;
};

struct TPageCase {
    const char* Name;
    int Page;
    std::function<void()> Fill;
    QString Condition;
    // The same persons by a condition written by hand, with "?" for the typed value.
    QString HandWritten;
    QString Value;
};

TEST_F(MniSearchFrameTest, EveryPageFindsWhatItsConditionWrittenByHandFinds) {
    using enum TfraMniSearch::TPage;
    const QString idNo =
        Value(QStringLiteral("SELECT TOP 1 IDNO FROM MNI WHERE IDNO <> '' ORDER BY UNIQUEKEY")).left(5);
    const QString ssn =
        Value(QStringLiteral("SELECT TOP 1 SSN FROM MNI_AKA WHERE SSN <> '' ORDER BY UNIQUEKEY")).left(6);
    const QString mniNo = Value(QStringLiteral("SELECT TOP 1 ECSOID FROM MNI ORDER BY UNIQUEKEY"));
    const QString idType = Value(QStringLiteral("SELECT TOP 1 TypeFKey FROM MNI_ID ORDER BY UniqueKey"));
    const QString street =
        Value(QStringLiteral("SELECT TOP 1 STREET FROM MNI_ADD ORDER BY UniqueKey")).left(4);
    const QString phone = Value(QStringLiteral("SELECT TOP 1 PHONE FROM MNI_PHONE ORDER BY UniqueKey"));
    const QString tag =
        Value(QStringLiteral("SELECT TOP 1 RegistrationTag FROM VAZ.MasterIndexes.VehiclePerson JOIN "
                             "VAZ.MasterIndexes.Vehicle "
                             "ON Vehicle.UniqueKey = VehicleKey ORDER BY VehiclePerson.UniqueKey"))
            .left(3);
    const QString employer =
        Value(QStringLiteral("SELECT TOP 1 Business FROM MNI_OCCU ORDER BY UNIQUEKEY")).left(4);
    const QString businessType =
        Value(QStringLiteral("SELECT TOP 1 FK_BusinessType FROM MNI_OCCU ORDER BY UNIQUEKEY"));
    const QString status =
        Value(QStringLiteral("SELECT TOP 1 MonitoringStatus FROM VAZ..SpecialTracking "
                             "WHERE MonitoringStatus <> '' AND FeesPaid = 1 ORDER BY UniqueKey"));
    const QString officer =
        Value(QStringLiteral("SELECT TOP 1 AgencyCaseOfficerPerNo FROM VAZ..SpecialTracking "
                             "ORDER BY UniqueKey"));
    const QString digits = QString(phone).remove(QRegularExpression(QStringLiteral("[^0-9]")));
    const QString aliasSsn =
        QStringLiteral("SSN LIKE ? OR ECSOID IN (SELECT ECSOID FROM MNI_AKA WHERE SSN LIKE ?)");

    const std::vector<TPageCase> cases = {
        {"DL/ID number", IdNumbersPage, [&] { Type(Edit("edtIDNo"), idNo.toLower()); },
         QStringLiteral("((IDNo LIKE '%1%'))").arg(idNo), QStringLiteral("IDNO LIKE ?"), idNo + u'%'},
        {"social security number, typed into its mask, also an alias's", IdNumbersPage,
         [&] { Type(Edit("medSSN"), QString(ssn).remove(u'-')); },
         QStringLiteral("((SSN LIKE '%1%') OR (/*MNI_AKA-SSN*/ECSOID = ANY (SELECT ECSOID FROM MNI_AKA WHERE "
                        "((/*MNI_AKA*/SSN LIKE '%1%')))))")
             .arg(ssn),
         aliasSsn, ssn + u'%'},
        {"MNI number", IdNumbersPage, [&] { Edit("edtMNINumber")->setText(mniNo); },
         QStringLiteral("((/*MNI*/ECSOID LIKE '%1%'))").arg(mniNo), QStringLiteral("ECSOID LIKE ?"),
         mniNo + u'%'},
        {"identifier type", IdNumbersPage, [&] { Choose(Control<QComboBox>("cbIDType"), idType); },
         QStringLiteral(
             "((/*MNI_ID*/MNINo = ANY (SELECT MNINo FROM MNI_ID WHERE ((LTRIM(RTRIM(TypeFKey)) = '%1')))))")
             .arg(idType),
         QStringLiteral("MNINO IN (SELECT MNINo FROM MNI_ID WHERE TypeFKey = ?)"), idType},
        {"sex, by the start of its code", DemographicsPage,
         [&] { Choose(Control<QComboBox>("cbSex"), QStringLiteral("F")); },
         QStringLiteral("((Sex LIKE 'F%'))"), QStringLiteral("SEX LIKE ?"), QStringLiteral("F%")},
        {"date of birth between two days",
         DemographicsPage,
         [&] {
             auto* range = Control<TfraRelativeDateRangeFilterControl>("fraDOB");
             range->FromDatePicker()->SetDate(QDate(1980, 1, 1));
             range->ToDatePicker()->SetDate(QDate(1989, 12, 31));
             Q_EMIT range->ToDatePicker()->CloseUp();
         },
         QStringLiteral("((DOB BETWEEN '1980-01-01T00:00:00.000' AND '1989-12-31T23:59:59.997'))"),
         QStringLiteral("DOB >= '1980-01-01T00:00:00.000' AND DOB < '1990-01-01T00:00:00.000'"),
         {}},
        {"street", AddressPage, [&] { Type(Edit("edtStreet"), street); },
         QStringLiteral(
             "((/*MNI_ADD*/ECSOID = ANY (SELECT ECSOID FROM MNI_ADD WHERE ((STREET LIKE '%1%')))))")
             .arg(street),
         QStringLiteral("ECSOID IN (SELECT ECSOID FROM MNI_ADD WHERE STREET LIKE ?)"), street + u'%'},
        {"phone number, written out on leaving", AddressPage, [&] { Type(Edit("edtPhone"), digits); },
         QStringLiteral(
             "((/*MNI_PHONE*/MNINO = ANY (SELECT MNINO FROM MNI_PHONE WHERE ((PHONE LIKE '%1%')))))")
             .arg(phone),
         QStringLiteral("MNINO IN (SELECT MNINO FROM MNI_PHONE WHERE PHONE LIKE ?)"), phone + u'%'},
        {"vehicle tag", VehiclePage, [&] { Type(Edit("edtVehicleTag"), tag); },
         QStringLiteral(
             "((/*MasterIndexes.Vehicle*/UniqueKey = ANY (SELECT PersonKey\r\nFROM "
             "VAZ.MasterIndexes.VehiclePerson\r\nJOIN VAZ.MasterIndexes.Vehicle\r\nON Vehicle.UniqueKey = "
             "VehicleKey\r\nWHERE ((RegistrationTag LIKE '%1%')))))")
             .arg(tag),
         QStringLiteral(
             "UNIQUEKEY IN (SELECT PersonKey FROM VAZ.MasterIndexes.VehiclePerson p JOIN "
             "VAZ.MasterIndexes.Vehicle v ON v.UniqueKey = p.VehicleKey WHERE RegistrationTag LIKE ?)"),
         tag + u'%'},
        {"vehicle make typed and colour chosen", VehiclePage,
         [&] {
             Type(Control<QComboBox>("cbVehicleMake"), QStringLiteral("dodg"));
             Choose(Control<QComboBox>("cbVehicleColor"), QStringLiteral("BLK"));
         },
         QStringLiteral(
             "((/*MasterIndexes.Vehicle*/UniqueKey = ANY (SELECT PersonKey\r\nFROM "
             "VAZ.MasterIndexes.VehiclePerson\r\nJOIN VAZ.MasterIndexes.Vehicle\r\nON Vehicle.UniqueKey = "
             "VehicleKey\r\nWHERE ((Make = 'DODG') AND (/*MasterIndexes.VehicleColor*/VehicleKey = ANY "
             "(SELECT VehicleKey FROM VAZ.MasterIndexes.VehicleColor WHERE ((Color = 'BLK'))))))))"),
         QStringLiteral(
             "UNIQUEKEY IN (SELECT PersonKey FROM VAZ.MasterIndexes.VehiclePerson p JOIN "
             "VAZ.MasterIndexes.Vehicle v ON v.UniqueKey = p.VehicleKey WHERE Make = ? AND p.VehicleKey IN "
             "(SELECT VehicleKey FROM VAZ.MasterIndexes.VehicleColor WHERE Color = 'BLK'))"),
         QStringLiteral("DODG")},
        {"employer typed and business type", OccupationPage,
         [&] {
             Type(Control<QComboBox>("cbOccupationBusiness"), employer);
             Choose(Control<QComboBox>("cbBusinessType"), businessType);
         },
         QStringLiteral(
             "((/*MNI_OCCU*/ECSOID = ANY (SELECT ECSOID FROM MNI_OCCU WHERE ((Business LIKE '%1%') AND "
             "(FK_BusinessType = '%2')))))")
             .arg(employer, businessType),
         QStringLiteral(
             "ECSOID IN (SELECT ECSOID FROM MNI_OCCU WHERE Business LIKE ? AND FK_BusinessType = '%1')")
             .arg(businessType),
         employer + u'%'},
        {"employed as of a day",
         OccupationPage,
         [&] {
             auto* day = Control<TNullableDateEdit>("dtEmployedOn");
             day->SetDate(QDate(2020, 3, 1));
             Q_EMIT day->CloseUp();
         },
         QStringLiteral(
             "((/*MNI_OCCU*/ECSOID = ANY (SELECT ECSOID FROM MNI_OCCU WHERE ((CFG.dbo.JustTheDate(IsNull("
             "[From], 0)) <= CFG.dbo.JustTheDate('2020-03-01T00:00:00.000') AND CFG.dbo.JustTheDate(IsNull("
             "[To], GetDate()) + 1) > CFG.dbo.JustTheDate('2020-03-01T00:00:00.000'))))))"),
         QStringLiteral(
             "ECSOID IN (SELECT ECSOID FROM MNI_OCCU WHERE ISNULL([From], 0) < '2020-03-02T00:00:00.000' "
             "AND ISNULL([To], GETDATE()) >= '2020-03-01T00:00:00.000')"),
         {}},
        {"monitoring status and fees paid", SpecialTrackingPage,
         [&] {
             Choose(Control<QComboBox>("cbMonitoringStatus"), status);
             Control<QCheckBox>("ckFeesPaid")->click();
         },
         QStringLiteral("((/*SpecialTracking*/MNINo = ANY (SELECT MNINo FROM VAZ..SpecialTracking WHERE "
                        "((/*MonitoringStatus*/MonitoringStatus = '%1') AND (/*FeesPaid*/FeesPaid = 1)))))")
             .arg(status),
         QStringLiteral(
             "MNINO IN (SELECT MNINo FROM VAZ..SpecialTracking WHERE MonitoringStatus = ? AND FeesPaid = 1)"),
         status},
        {"agency case officer", SpecialTrackingPage, [&] { FFrame->SetAgencyCaseOfficerPerNo(officer); },
         QStringLiteral("((/*SpecialTracking*/MNINo = ANY (SELECT MNINo FROM VAZ..SpecialTracking WHERE "
                        "((AgencyCaseOfficerPerNo = '%1')))))")
             .arg(officer),
         QStringLiteral("MNINO IN (SELECT MNINo FROM VAZ..SpecialTracking WHERE AgencyCaseOfficerPerNo = ?)"),
         officer},
    };
    for (const TPageCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FFrame->actClearAllExecute();
        ChoosePage(NamePage);
        ChoosePage(c.Page);
        c.Fill();
        FFrame->actApplyExecute();
        EXPECT_EQ(Condition(), c.Condition);
        QString handWritten = c.HandWritten;
        QVariantList values;
        for (qsizetype mark = handWritten.indexOf(u'?'); mark >= 0; mark = handWritten.indexOf(u'?', mark)) {
            const QString name = QStringLiteral(":V%1").arg(values.size());
            handWritten.replace(mark, 1, name);
            values.append(c.Value);
        }
        QStringList expected = Persons(handWritten, values);
        expected.sort();
        EXPECT_FALSE(expected.isEmpty()) << "the site has persons to find";
        EXPECT_EQ(Found(), expected);
    }
    EXPECT_TRUE(FUi.Messages.isEmpty()) << FUi.Messages.join(u'\n').toStdString();
}

TEST_F(MniSearchFrameTest, NamePageSearchesNamesAliasesAndNicknamesInOneUnion) {
    const QString prefix =
        Value(QStringLiteral("SELECT TOP 1 LNAME FROM MNI_AKA ORDER BY UNIQUEKEY")).left(3);
    const QString nickname =
        Value(QStringLiteral("SELECT TOP 1 STREETNAME FROM MNI_SNAM ORDER BY UNIQUEKEY"));
    const QStringList byName =
        Persons(QStringLiteral("LNAME LIKE :P OR ECSOID IN (SELECT ECSOID FROM MNI_AKA WHERE LNAME LIKE :P)"),
                {prefix + u'%'});
    Type(Edit("edtLName"), prefix);
    FFrame->actApplyExecute();
    EXPECT_EQ(FSearch->SQL().join(u'\n'), MniUnionSearchSql({.LastName = prefix}, 1000));
    EXPECT_EQ(FFrame->lblResultCount()->text(), QString::number(byName.size()));
    QStringList expected = byName;
    expected.sort();
    EXPECT_EQ(Found(), expected);

    Edit("edtLName")->clear();
    Type(Edit("edtNickname"), nickname);
    FFrame->actApplyExecute();
    EXPECT_EQ(FSearch->SQL().join(u'\n'), MniUnionSearchSql({.Nickname = nickname}, 1000));
    expected = Persons(QStringLiteral("ECSOID IN (SELECT ECSOID FROM MNI_SNAM WHERE STREETNAME LIKE :P)"),
                       {nickname + u'%'});
    expected.sort();
    EXPECT_EQ(Found(), expected);

    // In advanced mode the filters search, the alias sub-query joined with OR.
    Edit("edtNickname")->clear();
    Control<QCheckBox>("ckAdvancedSearchEnabled")->click();
    ChoosePage(TfraMniSearch::NamePage);
    Type(Edit("edtLName"), prefix);
    FFrame->actApplyExecute();
    EXPECT_EQ(Condition(),
              QStringLiteral("((LName LIKE '%1%') OR (/*MNI_AKA*/ECSOID = ANY (SELECT ECSOID FROM MNI_AKA "
                             "WHERE ((/*MNI_AKA*/LName LIKE '%1%')))))")
                  .arg(prefix));
    expected = byName;
    expected.sort();
    EXPECT_EQ(Found(), expected);

    // Without aliases the nickname cannot be typed and only own names count.
    Control<QCheckBox>("ckAdvancedSearchEnabled")->click();
    ChoosePage(TfraMniSearch::NamePage);
    Type(Edit("edtLName"), prefix);
    Control<QCheckBox>("ckIncludeAKAs")->click();
    EXPECT_FALSE(Edit("edtNickname")->isEnabled());
    FFrame->actApplyExecute();
    EXPECT_EQ(Condition(), QStringLiteral("((LName LIKE '%1%'))").arg(prefix));
    EXPECT_EQ(Found().size(), Persons(QStringLiteral("LNAME LIKE :P"), {prefix + u'%'}).size());

    // Clearing shows the empty search statement again.
    FFrame->ClearSearchResults();
    EXPECT_EQ(FSearch->SQL().value(2), QStringLiteral("1 = 2"));
    EXPECT_EQ(FSearch->RecordCount(), 0);
}

TEST_F(MniSearchFrameTest, SearchStringOfTheNamePage) {
    Type(Edit("edtLName"), QStringLiteral("SMI"));
    EXPECT_EQ(FFrame->SearchString(),
              QStringLiteral("00") + STX + QStringLiteral("LName") + US + QStringLiteral("Enabled=1") + US +
                  QStringLiteral("FieldString=SMI") + US + QStringLiteral("UseSoundex=0") + ETX + STX +
                  QStringLiteral("/*MNI_AKA*/ECSOID") + US + QStringLiteral("Enabled=1") + US +
                  QStringLiteral("SubQueryFilterList=") + STX + QStringLiteral("/*MNI_AKA*/LName") + US +
                  QStringLiteral("Enabled=1") + US + QStringLiteral("FieldString=SMI") + US +
                  QStringLiteral("UseSoundex=0") + ETX + ETX);
    EXPECT_TRUE(FFrame->SearchSummary().startsWith(QStringLiteral("NAME SEARCH\r\n")));
}

TEST_F(MniSearchFrameTest, SpecialTrackingShowsOnlyWithTheRight) {
    QTabWidget* pages = FFrame->pcSearch();
    EXPECT_TRUE(pages->isTabVisible(TfraMniSearch::SpecialTrackingPage)) << "ADMIN has full access";
    ChoosePage(TfraMniSearch::SpecialTrackingPage);
    FAccess->SetUserName(QStringLiteral("CLERK"), true);
    EXPECT_FALSE(pages->isTabVisible(TfraMniSearch::SpecialTrackingPage)) << "every login decides anew";
    EXPECT_EQ(pages->currentIndex(), TfraMniSearch::NamePage);
    FAccess->SetUserName(QStringLiteral("ADMIN"), true);
    EXPECT_TRUE(pages->isTabVisible(TfraMniSearch::SpecialTrackingPage));

    const auto withoutUser = NewFrame(nullptr);
    EXPECT_FALSE(withoutUser->pcSearch()->isTabVisible(TfraMniSearch::SpecialTrackingPage));
    EXPECT_FALSE(withoutUser->SpecialTrackingAllowed());
}

TEST_F(MniSearchFrameTest, IntelFlagsComeFromTheDialogAndCancelKeepsTheChoiceBefore) {
    TfrmMniSearchIntelFlags& dialog = FFrame->IntelFlagsDialog();
    EXPECT_EQ(dialog.CheckBox(QStringLiteral("I_OTHER01"))->text(), QStringLiteral("Known Drug Dealer"));
    EXPECT_TRUE(dialog.CheckBox(QStringLiteral("I_OTHER04"))->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.CheckBox(QStringLiteral("I_OTHER05"))->isVisibleTo(&dialog)) << "an empty caption";
    EXPECT_FALSE(dialog.CheckBox(QStringLiteral("I_OTHER12"))->isVisibleTo(&dialog)) << "no caption";
    EXPECT_EQ(dialog.CheckBox(QStringLiteral("I_ThreatToLawEnforcement"))->text(),
              QStringLiteral("Threat to Law Enforcment"));

    ChoosePage(TfraMniSearch::DemographicsPage);
    // Answers the dialog that the next click opens: checks the boxes, then OK or Cancel.
    const auto answer = [&](const QStringList& columns, bool ok) {
        QTimer::singleShot(0, &dialog, [&dialog, columns, ok] {
            for (const QString& column : columns)
                dialog.CheckBox(column)->setChecked(true);
            ok ? dialog.accept() : dialog.reject();
        });
    };
    answer({QStringLiteral("I_VIOLENT"), QStringLiteral("I_OTHER01")}, true);
    Control<QPushButton>("btnIntelFlags")->click();
    auto* list = Control<QListWidget>("lbIntelFlags");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Known Drug Dealer"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Violent"));

    answer({QStringLiteral("I_DECEASED")}, false);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton);
    EXPECT_EQ(list->count(), 2) << "Cancel leaves the flags as they were";
    EXPECT_FALSE(dialog.CheckBox(QStringLiteral("I_DECEASED"))->isChecked());
    EXPECT_TRUE(dialog.CheckBox(QStringLiteral("I_VIOLENT"))->isChecked());

    FFrame->actApplyExecute();
    EXPECT_EQ(Condition(), QStringLiteral("((I_VIOLENT = 1) AND (I_OTHER01 = 1))"));
    EXPECT_EQ(Found().size(), Persons(QStringLiteral("I_VIOLENT = 1 AND I_OTHER01 = 1")).size());
    EXPECT_EQ(FFrame->FilterList().GetSummary().count(QStringLiteral("(Intel Flag) ")), 2);

    FFrame->actClearAllExecute();
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(dialog.CheckBox(QStringLiteral("I_VIOLENT"))->isChecked());
}

TEST_F(MniSearchFrameTest, ProgramSearchesUseTheirValuesAndNoFlags) {
    // Boxes the user checked before take no part in a search a program runs.
    ChoosePage(TfraMniSearch::DemographicsPage);
    FFrame->IntelFlagsDialog().CheckBox(QStringLiteral("I_VIOLENT"))->setChecked(true);
    FFrame->FilterList().UpdateAllFromControls();

    const QString lastName = Value(QStringLiteral("SELECT TOP 1 LNAME FROM MNI ORDER BY UNIQUEKEY"));
    TQvMNI_Search search;
    search.LastName = lastName.toLower();
    search.IdState = QStringLiteral("ZZ");
    ASSERT_FALSE(FFrame->Search(search)) << "no person's licence is of state ZZ";
    EXPECT_EQ(Condition(),
              QStringLiteral("((LName LIKE '%1%') OR (/*MNI_AKA*/ECSOID = ANY (SELECT ECSOID FROM MNI_AKA "
                             "WHERE ((/*MNI_AKA*/LName LIKE '%1%'))))) AND ((IDState LIKE 'ZZ%'))")
                  .arg(lastName))
        << "a value no lookup offers still counts";
    EXPECT_TRUE(FFrame->AdvancedSearchEnabled());

    search.IdState.clear();
    search.IncludeAKAs = false;
    search.DOBFrom = QDateTime(QDate(1900, 1, 2), QTime());
    EXPECT_TRUE(FFrame->Search(search));
    EXPECT_EQ(Condition(),
              QStringLiteral("((LName LIKE '%1%')) AND ((DOB >= '1900-01-02T00:00:00.000'))").arg(lastName));
    EXPECT_EQ(Found().size(),
              Persons(QStringLiteral("LNAME LIKE :P AND DOB >= '1900-01-02T00:00:00.000'"), {lastName + u'%'})
                  .size());

    const QString number = Value(QStringLiteral("SELECT TOP 1 ECSOID FROM MNI ORDER BY UNIQUEKEY"));
    EXPECT_TRUE(FFrame->SearchForMniNumber(number));
    EXPECT_EQ(Condition(), QStringLiteral("((/*MNI*/ECSOID LIKE '%1%'))").arg(number));
    EXPECT_EQ(Found(), QStringList{number});
    EXPECT_EQ(FFrame->pcSearch()->currentIndex(), TfraMniSearch::IdNumbersPage);
    EXPECT_FALSE(FFrame->AdvancedSearchEnabled());
    EXPECT_FALSE(FFrame->SearchForMniNumber(QStringLiteral("NOSUCHNUMBER")));

    // Opening a record by its number needs no frame on the screen.
    const auto hidden = NewFrame(FAccess.get());
    EXPECT_TRUE(hidden->SearchForMniNumber(number));
    EXPECT_EQ(Found(), QStringList{number});
}

// The magnetic stripe of a Florida licence: the number's letter as two digits (B = 02), the
// digits beyond the 13 of the number field after the date of birth.
QString FloridaStripe(const QString& lastName, const QString& firstName, const QString& number) {
    const QString digits =
        QStringLiteral("%1").arg(number.front().unicode() - u'@', 2, 10, QChar(u'0')) + number.mid(1);
    return QStringLiteral("%FLMIAMI^") + lastName + u'$' + firstName +
           QStringLiteral("$^1 MAIN ST^?;636010") + digits.left(13) + QStringLiteral("=150819700704") +
           digits.mid(13) + QStringLiteral("=?%0133101-1234 C RESTRICTNSENDR1510180BROBLU?");
}

class MniSearchScanTest : public MniSearchFrameTest {
protected:
    // Clicks "Scan Driver License" and does in the scan dialog what the user does; the dialog is
    // cancelled when the user leaves it open. The statements sent meanwhile are recorded.
    void Scan(const std::function<void(TfrmDriverLicenseScan&)>& user) {
        const auto answer = WhenScanDialog(user);
        ChoosePage(TfraMniSearch::NamePage);
        const TStatementRecorder recorder;
        QTest::mouseClick(Control<QPushButton>("btnScanDriverLicense"), Qt::LeftButton);
        FSent = recorder.Statements();
    }
    // Swipes the card through a keyboard-wedge reader and accepts what the dialog shows.
    static void AcceptCard(TfrmDriverLicenseScan& dialog, const QString& stripe) {
        QTest::keyClicks(Child<QLineEdit>(dialog, "edScanInput"), stripe);
        AcceptShownScan(dialog);
    }
    // The conditions of the person searches that the scan sent, in order.
    QStringList SearchConditions() const {
        QStringList conditions;
        for (const QString& statement : FSent) {
            if (statement.contains(PersonSearchStatement.mid(6)))
                conditions.append(statement.mid(statement.indexOf(u"WHERE") + 5).trimmed());
        }
        return conditions;
    }
    QStringList Writes() const {
        return FSent.filter(QRegularExpression(QStringLiteral("^\\s*(INSERT|UPDATE|DELETE)\\b"),
                                               QRegularExpression::CaseInsensitiveOption));
    }

    QStringList FSent;
};

TEST_F(MniSearchScanTest, ALicenceFindsItsHolderByNumberElseByTheSoundOfTheName) {
    const QStringList holder = FConnection->Row(
        QStringLiteral("SELECT TOP 1 ECSOID, LNAME, FNAME, IDNO FROM MNI WHERE IDSTATE = 'FL' AND IDNO <> '' "
                       "AND LNAME <> '' AND FNAME <> '' ORDER BY UNIQUEKEY"));
    ASSERT_EQ(holder.size(), 4);
    const QString &ecsoid = holder[0], &lastName = holder[1], &firstName = holder[2], &number = holder[3];
    ASSERT_TRUE(number.front().isLetter()) << "a Florida number";
    const QString byNumber = QStringLiteral("((IDNo LIKE '%1%') AND (IDState LIKE 'FL%'))");
    // A trailing vowel changes no name's sound, but its start.
    const QString lastHeard = lastName + u'E', firstHeard = firstName + u'E';
    const QString bySound = QStringLiteral(
                                "((SOUNDEX(LName) = SOUNDEX('%1')) AND (SOUNDEX(FName) = SOUNDEX('%2')) OR "
                                "(/*MNI_AKA*/ECSOID = ANY (SELECT ECSOID FROM MNI_AKA WHERE "
                                "((SOUNDEX(/*MNI_AKA*/LName) = SOUNDEX('%1')) AND "
                                "(SOUNDEX(/*MNI_AKA*/FName) = SOUNDEX('%2'))))))")
                                .arg(lastHeard, firstHeard);
    const QString heardByHand = QStringLiteral(
        "SOUNDEX(LNAME) = SOUNDEX(:L) AND SOUNDEX(FNAME) = SOUNDEX(:F) OR ECSOID IN (SELECT ECSOID FROM "
        "MNI_AKA WHERE SOUNDEX(LNAME) = SOUNDEX(:L) AND SOUNDEX(FNAME) = SOUNDEX(:F))");
    const QString unknownNumber = QStringLiteral("Z999999999999");

    const struct {
        const char* Name;
        QString Stripe;
        QStringList Conditions;
        QStringList Found;
    } cases[] = {
        {"a number that someone has",
         FloridaStripe(lastHeard, firstHeard, number),
         {byNumber.arg(number)},
         Persons(QStringLiteral("IDNO LIKE :N AND IDSTATE LIKE 'FL%'"), {number + u'%'})},
        {"a number that nobody has",
         FloridaStripe(lastHeard, firstHeard, unknownNumber),
         {byNumber.arg(unknownNumber), bySound},
         Persons(heardByHand, {lastHeard, firstHeard})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Scan([&c](TfrmDriverLicenseScan& dialog) { AcceptCard(dialog, c.Stripe); });
        EXPECT_EQ(SearchConditions(), c.Conditions);
        QStringList expected = c.Found;
        expected.sort();
        EXPECT_TRUE(expected.contains(ecsoid));
        EXPECT_EQ(Found(), expected);
        EXPECT_TRUE(FFrame->LastSearchDLScanned());
        EXPECT_EQ(FFrame->DriverLicenseInfo().LastName, lastHeard);
        EXPECT_EQ(Writes(), QStringList()) << "the reader's settings were left alone";
    }
    EXPECT_TRUE(FUi.Messages.isEmpty()) << FUi.Messages.join(u'\n').toStdString();

    // Cancelling searches nothing; a search of the user's own forgets the licence.
    const QStringList found = Found();
    Scan([](TfrmDriverLicenseScan&) {});
    EXPECT_EQ(SearchConditions(), QStringList());
    EXPECT_EQ(Found(), found);
    Type(Edit("edtLName"), lastName);
    FFrame->actApplyExecute();
    EXPECT_FALSE(FFrame->LastSearchDLScanned());
    EXPECT_EQ(FFrame->DriverLicenseInfo(), TQvDriverLicenseInfo());

    // A card without a number or a name would find everybody.
    Scan([](TfrmDriverLicenseScan& dialog) {
        AcceptCard(dialog, QStringLiteral("%GAATLANTA^^1 MAIN ST^?;636010=150819700704=?") +
                               QStringLiteral("%0130301-1234 C RESTRICTNSENDR1510180BROBLU?"));
    });
    EXPECT_EQ(SearchConditions(), QStringList());
    EXPECT_EQ(FUi.Messages, QStringList{QStringLiteral("Information: The scanned license holds neither a "
                                                       "license number nor a name to search by.")});
}

class MniSearchOfficerTest : public MniSearchFrameTest {
protected:
    // Does what the user does in the employee lookup that open() opens, if it opens; the lookup
    // is cancelled when the user leaves it open. True when it opened.
    bool LookUp(const std::function<void()>& open, const std::function<void(TfrmSearchEmpMast&)>& user) {
        bool opened = false;
        const auto answer = WhenModal([&](QWidget& modal) {
            auto* dialog = qobject_cast<TfrmSearchEmpMast*>(&modal);
            ASSERT_TRUE(dialog);
            opened = true;
            ASSERT_TRUE(WaitForActive(*dialog));
            if (user)
                user(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        // A lookup that opens is modal: it has been answered once open() returns.
        open();
        return opened;
    }
    // Picks the employee's row and confirms it with Enter.
    static std::function<void(TfrmSearchEmpMast&)> Pick(const QString& perNo) {
        return [perNo](TfrmSearchEmpMast& dialog) {
            ASSERT_TRUE(dialog.qryEmpMast().Locate(QStringLiteral("PerNo"), perNo));
            QTest::keyClick(&dialog, Qt::Key_Return);
        };
    }
};

TEST_F(MniSearchOfficerTest, TheChosenOfficerIsAConditionOfTheNextSearchUntilRemoved) {
    const QStringList officer = FConnection->Row(
        QStringLiteral("SELECT TOP 1 PerNo, [Name] FROM EmpMast.dbo.EmpMast WHERE PerNo IN "
                       "(SELECT AgencyCaseOfficerPerNo FROM VAZ..SpecialTracking) ORDER BY PerNo"));
    ASSERT_EQ(officer.size(), 2);
    const QString &perNo = officer[0], &name = officer[1];
    ChoosePage(TfraMniSearch::SpecialTrackingPage);
    QLineEdit* edit = Edit("edtAgencyCaseOfficer");
    auto* button = Control<QPushButton>("btnAgencyCaseOfficer");
    ASSERT_TRUE(button->isVisible());

    ASSERT_TRUE(LookUp([&] { QTest::mouseClick(button, Qt::LeftButton); }, Pick(perNo)));
    EXPECT_EQ(FFrame->AgencyCaseOfficerPerNo(), perNo);
    EXPECT_EQ(edit->text(), name);
    FFrame->actApplyExecute();
    EXPECT_EQ(Condition(),
              QStringLiteral("((/*SpecialTracking*/MNINo = ANY (SELECT MNINo FROM VAZ..SpecialTracking "
                             "WHERE ((AgencyCaseOfficerPerNo = '%1')))))")
                  .arg(perNo));
    EXPECT_EQ(Found(), Persons(QStringLiteral("MNINO IN (SELECT MNINo FROM VAZ..SpecialTracking WHERE "
                                              "AgencyCaseOfficerPerNo = :P)"),
                               {perNo}));

    // Tab and the arrows move on; a key that would type opens the lookup, whose Remove row,
    // confirmed, takes the officer out of the search.
    edit->setFocus();
    EXPECT_FALSE(LookUp([&] { QTest::keyClick(edit, Qt::Key_Right); }, {}));
    EXPECT_FALSE(LookUp([&] { QTest::keyClick(edit, Qt::Key_Tab); }, {}));
    EXPECT_NE(QApplication::focusWidget(), edit);
    FUi.ConfirmAnswers = {true};
    EXPECT_TRUE(LookUp([&] { QTest::keyClick(edit, Qt::Key_X); }, Pick(QStringLiteral("<Remove>"))));
    EXPECT_EQ(FUi.Questions, QStringList{QStringLiteral("Remove Agency Case Officer?")});
    EXPECT_EQ(FFrame->AgencyCaseOfficerPerNo(), QString());
    EXPECT_EQ(edit->text(), QString());
    FFrame->actApplyExecute();
    EXPECT_FALSE(Condition().contains(QStringLiteral("AgencyCaseOfficerPerNo"))) << Condition().toStdString();

    // Cancel keeps the officer as it was.
    EXPECT_TRUE(LookUp([&] { QTest::mouseClick(button, Qt::LeftButton); }, {}));
    EXPECT_EQ(FFrame->AgencyCaseOfficerPerNo(), QString());
    EXPECT_TRUE(FUi.Messages.isEmpty()) << FUi.Messages.join(u'\n').toStdString();
}

}  // namespace

namespace {

class MniSearchTextTest : public MniSearchFrameTest {
protected:
    const TTestSite& FrameSite() const override { return SiteWithAwkwardNames(); }
};

TEST_F(MniSearchTextTest, TypedTextFindsWhatItSaysAndNeverChangesTheStatement) {
    const QString persons = Value(QStringLiteral("SELECT COUNT(*) FROM MNI"));
    const struct {
        const char* Typed;
        QStringList Found;
    } cases[] = {
        {"o'brien", {QStringLiteral("O'BRIEN")}},
        {"zz[", {QStringLiteral("ZZ[A")}},
        {"zz_a", {QStringLiteral("ZZ[A"), QStringLiteral("ZZAA"), QStringLiteral("ZZ_A")}},
        {"zz%a", {QStringLiteral("ZZ[A"), QStringLiteral("ZZAA"), QStringLiteral("ZZ_A")}},
        {"жуков", {QStringLiteral("ЖУКОВ")}},
        {"müller", {QStringLiteral("MÜLLER")}},
        {"x'; drop table mni; --", {}},
        {"zz/*", {}},
        {"zz--", {}},
    };
    for (const bool advanced : {false, true}) {
        if (advanced)
            Control<QCheckBox>("ckAdvancedSearchEnabled")->click();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.Typed) + (advanced ? " (filters)" : " (union)"));
            ChoosePage(TfraMniSearch::NamePage);
            Edit("edtLName")->clear();
            Type(Edit("edtLName"), QString::fromUtf8(c.Typed));
            FFrame->actApplyExecute();
            QStringList expected = c.Found;
            expected.sort();
            EXPECT_EQ(Found(QStringLiteral("LNAME")), expected);
        }
    }
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM MNI")), persons) << "nothing was changed";
    EXPECT_TRUE(FUi.Messages.isEmpty()) << FUi.Messages.join(u'\n').toStdString();

    // Text for SQL Server keeps letters outside ASCII as national text.
    Edit("edtLName")->clear();
    Type(Edit("edtLName"), QStringLiteral("жуков"));
    FFrame->actApplyExecute();
    EXPECT_TRUE(Condition().startsWith(QStringLiteral("((LName LIKE N'ЖУКОВ%')")));
}

}  // namespace
