// The business, vehicle and vessel search frames with real widgets on a generated site: what
// their controls make of the search and which records it finds, and the searches by number
// that opening a record runs.

#include "data/dmMastCfg.h"
#include "search/LookupChoicesDataModule.h"
#include "search/ui/NullableEditors.h"
#include "search/ui/faMBISearch.h"
#include "search/ui/faVehicleSearch.h"
#include "search/ui/faVesselSearch.h"
#include "tests/data/ScriptedLoginUI.h"
#include "tests/search/SearchTestSite.h"
#include "tests/support/Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A filled control and what it makes of the search.
struct TControlCase {
    const char* Name;
    int Page;
    std::function<void()> Fill;
    QString Condition;
    // The records the same condition finds, written by hand.
    QString HandWritten;
};

class RecordSearchFramesTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    static const TTestSite& Site() { return TTestSite::Shared(); }
    TSearchContext Context() {
        return TSearchContext{FUi, FMastCfg, nullptr,
                              [] { return QDateTime(QDate(2024, 6, 30), QTime(12, 0)); }};
    }
    // Shows the frame on its search dataset, statement "SELECT key FROM table".
    void Show(TfraVAZSearch& frame, TSearchConnection& connection, const QString& key, const QString& table) {
        FFrame = &frame;
        FKey = key;
        FTable = table;
        FConnection = &connection;
        FSearch = connection.SearchQuery(QStringLiteral("SELECT %1 FROM %2").arg(key, table));
        frame.InitializeDataset(FSearch.get());
        frame.resize(900, 170);
        frame.show();
        frame.activateWindow();
        ASSERT_TRUE(WaitForActive(frame));
    }
    template <typename TWidget>
    TWidget* Control(const char* name) const {
        auto* widget = FFrame->findChild<TWidget*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    void Type(const char* name, const QString& text) {
        QWidget* widget = Control<QWidget>(name);
        widget->setFocus();
        QTest::keyClicks(widget, text);
    }
    void Choose(const char* name, const QString& value) {
        auto* lookup = Control<QComboBox>(name);
        lookup->setCurrentIndex(lookup->findData(value));
        ASSERT_GE(lookup->currentIndex(), 0) << value.toStdString();
        Q_EMIT lookup->activated(lookup->currentIndex());
    }
    QString Value(const QString& sql) { return FConnection->Column(sql).value(0); }
    QString Condition() const { return FSearch->SQL().value(2); }
    QStringList Found() const {
        QStringList found;
        for (FSearch->First(); !FSearch->Eof(); FSearch->Next())
            found.append(FSearch->Fields(0).AsString());
        found.sort();
        return found;
    }
    void Check(const std::vector<TControlCase>& cases) {
        for (const TControlCase& c : cases) {
            SCOPED_TRACE(c.Name);
            FFrame->actClearAllExecute();
            FFrame->pcSearch()->setCurrentIndex(c.Page);
            c.Fill();
            FFrame->actApplyExecute();
            EXPECT_EQ(Condition(), c.Condition);
            QStringList expected = FConnection->Column(
                QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(FKey, FTable, c.HandWritten));
            expected.sort();
            EXPECT_FALSE(expected.isEmpty()) << "the site has records to find";
            EXPECT_EQ(Found(), expected);
        }
        EXPECT_TRUE(FUi.Messages.isEmpty()) << FUi.Messages.join(u'\n').toStdString();
    }

    TScriptedLoginUI FUi;
    TdtmMastCfg FMastCfg{FUi, nullptr, Site().Environment()};
    TLookupChoicesData FLookups{FMastCfg.QvConfigInfo()};
    TSearchConnection FBusinesses{Site().Environment(), QStringLiteral("MBI")};
    TSearchConnection FVAZ{Site().Environment(), QStringLiteral("VAZ")};
    TfraVAZSearch* FFrame = nullptr;
    TSearchConnection* FConnection = nullptr;
    std::unique_ptr<TQvMSQuery> FSearch;
    QString FKey;
    QString FTable;
};

TEST_F(RecordSearchFramesTest, BusinessFrame) {
    TfraMBISearch frame(Context());
    Show(frame, FBusinesses, QStringLiteral("ECSOBID"), QStringLiteral("MBI"));
    using enum TfraMBISearch::TPage;
    const QString owned =
        Value(QStringLiteral("SELECT TOP 1 Business FROM MBI WHERE Business LIKE '%''%' ORDER BY UniqueKey"));
    const QString possessive = owned.left(owned.indexOf(u'\'') + 2);
    const QString name = Value(QStringLiteral("SELECT TOP 1 Business FROM MBI ORDER BY UniqueKey"));
    const QString type =
        Value(QStringLiteral("SELECT TOP 1 FK_BusinessType FROM MBI WHERE FK_BusinessType <> '' "
                             "ORDER BY UniqueKey"));
    const QString street = Value(QStringLiteral("SELECT TOP 1 Street FROM MBI ORDER BY UniqueKey")).left(4);
    const QString phone =
        Value(QStringLiteral("SELECT TOP 1 PHONE1 FROM MBI WHERE PHONE1 <> '' ORDER BY UniqueKey"));
    Check({
        {"a name with a quote", BusinessPage, [&] { Type("edtBusiness", possessive.toLower()); },
         QStringLiteral("((BUSINESS LIKE '%1%'))")
             .arg(QString(possessive).replace(u'\'', QStringLiteral("''"))),
         QStringLiteral("Business LIKE '%1%'").arg(QString(possessive).replace(u'\'', QStringLiteral("''")))},
        {"a name by its sound", BusinessPage,
         [&] {
             Type("edtBusiness", name);
             Control<QCheckBox>("ckUseSoundex")->click();
         },
         QStringLiteral("((SOUNDEX(BUSINESS) = SOUNDEX('%1')))").arg(name),
         QStringLiteral("SOUNDEX(Business) = SOUNDEX('%1')").arg(name)},
        {"out of business, compared with the quoted value 0", BusinessPage,
         [&] { Choose("cbActive", QStringLiteral("0")); }, QStringLiteral("((Active = '0'))"),
         QStringLiteral("Active = 0")},
        {"business type", BusinessPage, [&] { Choose("cbBusinessType", type); },
         QStringLiteral("((FK_BusinessType = '%1'))").arg(type),
         QStringLiteral("FK_BusinessType = '%1'").arg(type)},
        {"street and state", AddressPage,
         [&] {
             Type("edtStreet", street);
             Choose("cbState", QStringLiteral("FL"));
         },
         QStringLiteral("((STREET LIKE '%1%') AND (STATE LIKE 'FL%'))").arg(street),
         QStringLiteral("Street LIKE '%1%' AND State = 'FL'").arg(street)},
        {"phone", AddressPage, [&] { Type("edtPhone", phone); },
         QStringLiteral("((PHONE1 LIKE '%1%'))").arg(phone), QStringLiteral("PHONE1 LIKE '%1%'").arg(phone)},
    });

    const QString number = Value(QStringLiteral("SELECT TOP 1 ECSOBID FROM MBI ORDER BY UniqueKey"));
    frame.pcSearch()->setCurrentIndex(AddressPage);
    EXPECT_TRUE(frame.SearchForMBINumber(number));
    EXPECT_EQ(Found(), QStringList{number});
    EXPECT_EQ(frame.pcSearch()->currentIndex(), BusinessPage);
    EXPECT_EQ(Control<QLineEdit>("edtMBINumber")->text(), number);
    EXPECT_TRUE(frame.SearchForBusinessName(name));
    EXPECT_EQ(Condition(), QStringLiteral("((BUSINESS LIKE '%1%'))").arg(name));
    EXPECT_FALSE(frame.SearchForMBINumber(QStringLiteral("NOSUCHNUMBER")));
}

TEST_F(RecordSearchFramesTest, VehicleFrame) {
    TfraVehicleSearch frame(Context(), FLookups);
    Show(frame, FVAZ, QStringLiteral("MVINo"), QStringLiteral("MasterIndexes.Vehicle"));
    const QStringList vehicle = FVAZ.Row(QStringLiteral(
        "SELECT TOP 1 RegistrationTag, Make, Model, [Year], VehicleType, Color FROM MasterIndexes.Vehicle "
        "JOIN MasterIndexes.VehicleColor ON VehicleKey = Vehicle.UniqueKey WHERE [Year] > 0 ORDER BY "
        "Vehicle.UniqueKey"));
    ASSERT_EQ(vehicle.size(), 6);
    const QString tag = vehicle[0].left(3);
    const QString& make = vehicle[1];
    const QString& model = vehicle[2];
    Check({
        {"state and tag", 0,
         [&] {
             Choose("cbState", QStringLiteral("FL"));
             Type("edtTag", tag);
         },
         QStringLiteral("((RegistrationState = 'FL') AND (RegistrationTag LIKE '%1%'))").arg(tag),
         QStringLiteral("RegistrationState = 'FL' AND RegistrationTag LIKE '%1%'").arg(tag)},
        {"make typed and model chosen from the make's models", 0,
         [&] {
             Type("cbMake", make.toLower());
             auto* models = Control<QComboBox>("cbModel");
             models->setFocus();
             EXPECT_EQ(models->count(), FLookups.VehicleModelChoices().RecordCount())
                 << "the models of the make";
             models->setCurrentIndex(models->findData(model));
             EXPECT_GE(models->currentIndex(), 0);
         },
         QStringLiteral("((Make = '%1') AND (Model = '%2'))").arg(make, model),
         QStringLiteral("Make = '%1' AND Model = '%2'").arg(make, model)},
        {"year, colour and type", 0,
         [&] {
             Type("spnYear", vehicle[3]);
             Choose("cbColor", vehicle[5]);
             Choose("cbVehicleType", vehicle[4]);
         },
         QStringLiteral(
             "((Year LIKE '%1%') AND (/*MasterIndexes.VehicleColor*/UniqueKey = ANY (SELECT VehicleKey FROM "
             "MasterIndexes.VehicleColor WHERE ((Color = '%2')))) AND (VehicleType = '%3'))")
             .arg(vehicle[3], vehicle[5], vehicle[4]),
         QStringLiteral("[Year] = %1 AND VehicleType = '%3' AND UniqueKey IN (SELECT VehicleKey FROM "
                        "MasterIndexes.VehicleColor WHERE Color = '%2')")
             .arg(vehicle[3], vehicle[5], vehicle[4])},
    });

    // A make the list does not know stands for itself; no colour, no sub-query.
    frame.actClearAllExecute();
    Type("cbMake", QStringLiteral("zztop"));
    frame.actApplyExecute();
    EXPECT_EQ(Condition(), QStringLiteral("((Make = 'ZZTOP'))"));
    EXPECT_EQ(FSearch->RecordCount(), 0);

    // The year goes up to the year after the current one.
    auto* year = Control<TNullableSpinBox>("spnYear");
    year->setFocus();
    EXPECT_EQ(year->maximum(), 2025);

    const QString number =
        Value(QStringLiteral("SELECT TOP 1 MVINo FROM MasterIndexes.Vehicle ORDER BY UniqueKey"));
    EXPECT_TRUE(frame.Search(number));
    EXPECT_EQ(Found(), QStringList{number});
}

TEST_F(RecordSearchFramesTest, VesselFrame) {
    TfraVesselSearch frame(Context(), FLookups);
    Show(frame, FVAZ, QStringLiteral("MHINo"), QStringLiteral("MasterIndexes.Vessel"));
    const QString hin =
        Value(QStringLiteral("SELECT TOP 1 HIN FROM MasterIndexes.Vessel WHERE HIN <> '' ORDER BY UniqueKey"))
            .left(3);
    const QString registration =
        Value(QStringLiteral("SELECT TOP 1 RegistrationNumber FROM MasterIndexes.Vessel "
                             "WHERE RegistrationNumber <> '' ORDER BY UniqueKey"))
            .left(4);
    const QStringList vessel = FVAZ.Row(QStringLiteral(
        "SELECT TOP 1 Make, Model, VesselType, Color FROM MasterIndexes.Vessel ORDER BY UniqueKey"));
    ASSERT_EQ(vessel.size(), 4);
    const QString& make = vessel[0];
    const QString& model = vessel[1];
    Check({
        {"hull identification and registration", 0,
         [&] {
             Type("edtHIN", hin);
             Type("edtRegistrationNumber", registration);
         },
         QStringLiteral("((RegistrationNumber LIKE '%1%') AND (HIN LIKE '%2%'))").arg(registration, hin),
         QStringLiteral("RegistrationNumber LIKE '%1%' AND HIN LIKE '%2%'").arg(registration, hin)},
        {"make, and a model of that make", 0,
         [&] {
             Choose("cbMake", make);
             Choose("cbModel", model);
         },
         QStringLiteral("((Make = '%1') AND (Model = '%2'))").arg(make, model),
         QStringLiteral("Make = '%1' AND Model = '%2'").arg(make, model)},
        {"type and colour by their descriptions", 0,
         [&] {
             Choose("cbVesselType", vessel[2]);
             Choose("cbColor", vessel[3]);
         },
         QStringLiteral("((VesselType = '%1') AND (Color = '%2'))").arg(vessel[2], vessel[3]),
         QStringLiteral("VesselType = '%1' AND Color = '%2'").arg(vessel[2], vessel[3])},
    });
    EXPECT_EQ(Control<QComboBox>("cbModel")->count(), FLookups.VesselModelChoices().RecordCount())
        << "the models offered are the chosen make's";

    const QString number =
        Value(QStringLiteral("SELECT TOP 1 MHINo FROM MasterIndexes.Vessel ORDER BY UniqueKey"));
    EXPECT_TRUE(frame.Search(number));
    EXPECT_EQ(Found(), QStringList{number});
}

}  // namespace
