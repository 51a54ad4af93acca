#include "data/dmMastCfg.h"

#include "data/LoginUI.h"
#include "data/QvErrors.h"
#include "data/QvUniqueID.h"
#include "data/dmAccess.h"
#include "data/dmSharedINI.h"

#include <QCoreApplication>

#include <functional>
#include <map>

namespace {

const QString SharedIniSql = QStringLiteral(
    "SELECT /* 000046-000000 */\n"
    "/* TdtmMastCfg.qrySharedIni to be used only by TdtmMastCfg.SharedIni functions */\n"
    "  VariableValue\n"
    "FROM\n"
    "  SHAREDINI\n"
    "WHERE\n"
    "  VariableGroup = :VariableGroup AND\n"
    "  VariableId = :VariableId");
const QString BusinessTypeSql =
    QStringLiteral("SELECT * FROM CfgBusinessType WITH (NOLOCK)\n&Where\nORDER BY Description");
const QString PrimaryLogoSql = QStringLiteral(
    "SELECT * FROM CFGLOGO WHERE AGENCY IN (SELECT UNIQUEKEY FROM CFGAGNCY WHERE [PRIMARY] = 1)");
const QString AgencyServerKeySql =
    QStringLiteral("SELECT TOP 1 ServerKey FROM CfgAgncy WHERE Org_Abbrev = :AgencyAbbrev");
const QString PrimaryServerKeySql =
    QStringLiteral("SELECT TOP 1 ServerKey FROM CfgAgncy WHERE [Primary] = 1");
const QString EmployeeDivisionSql =
    QStringLiteral("SELECT DIVISION FROM EMPMAST (READUNCOMMITTED) WHERE PERNO = :PERNO");
const QString DivisionNameSql = QStringLiteral(
    "SELECT DIVISION FROM CFGDivisions (READUNCOMMITTED) WHERE UNIQUEKEY = :DIVISIONFOREIGNKEY");

const QString NextNumberFailed = QStringLiteral("ERRORERRORERROR");
const QString UnknownAgencyFact = QStringLiteral("XXXX");
const QString PopulationKey = QStringLiteral("POPULATION");
constexpr int DefaultJuvenileAge = 18;

// The CFGAGNCY column behind each key of GetPrimaryAgencyInfo.
const std::map<QString, QString>& AgencyColumns() {
    static const std::map<QString, QString> columns = {{"NAME", "ORG"},
                                                       {"ABBREV", "ORG_ABBREV"},
                                                       {"ORGCOUNTY", "ORG_COUNTY"},
                                                       {"ORGSTATE", "ORG_STATE"},
                                                       {"ORG_STATEA", "ORG_STATEA"},
                                                       {"BOSS", "ORG_HEAD"},
                                                       {"BOSS_TITLE", "ORG_TITLE"},
                                                       {"STREET", "ORG_ADD"},
                                                       {"CITY", "ORG_CITY"},
                                                       {"STATE", "ORG_STATEA"},
                                                       {"ZIP", "ORG_ZIP"},
                                                       {"MSTREET", "ORG_MADD"},
                                                       {"MCITY", "ORG_MCITY"},
                                                       {"MSTATE", "ORG_MSTATE"},
                                                       {"MZIP", "ORG_MZIP"},
                                                       {"PHONE", "ORG_PHONE"},
                                                       {"ORI", "ORI"},
                                                       {"UNIQUEKEY", "UNIQUEKEY"},
                                                       {PopulationKey, "Pop_Served"}};
    return columns;
}

// Moves to the first row that satisfies the predicate; false when there is none.
bool LocateRow(TDataSet& dataSet, const std::function<bool()>& matches) {
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        if (matches())
            return true;
    }
    return false;
}

void GiveNewRowsAKey(TDataSet& dataSet) {
    dataSet.AfterInsert = [](TDataSet& inserted) {
        inserted.FieldByName(QStringLiteral("UniqueKey")).SetValue(NewUniqueKey());
    };
}

}  // namespace

TdtmMastCfg::TdtmMastCfg(IMessageUI& ui, TdtmAccess* access, TSiteEnvironment environment)
    : FUi(ui), FAccess(access), FConfigInfo(std::move(environment)) {
    for (auto [connection, program] :
         {std::pair{&FdbCFG, "CFG"}, std::pair{&FdbCAD, "CAD"}, std::pair{&FdbEmpMast, "EMPMAST"}}) {
        connection->SetQvConfigInfo(&FConfigInfo);
        connection->SetProgramName(QString::fromLatin1(program));
    }
    const auto table = [](TQvMSTable& dataSet, TQvSQLDatabase& connection, const char* name,
                          const char* tableName) {
        dataSet.Name = QString::fromLatin1(name);
        dataSet.SetConnection(&connection);
        dataSet.SetTableName(QString::fromLatin1(tableName));
        GiveNewRowsAKey(dataSet);
    };
    table(FtblCFGRACE, FdbCFG, "tblCFGRACE", "CFGRACE");
    table(FtblCFGGEND, FdbCFG, "tblCFGGEND", "CFGGEND");
    table(FtblCFGSTATE, FdbCFG, "tblCFGSTATE", "CFGSTATE");
    table(FtblVehClr, FdbCFG, "tblVehClr", "VEHCLR");
    table(FtblCFGINTEL, FdbCFG, "tblCFGINTEL", "CFGINTEL");
    table(FtblCFGAGNCY, FdbCFG, "tblCFGAGNCY", "CFGAGNCY");
    table(FtblAREACODE, FdbCFG, "tblAREACODE", "AREACODE");
    table(FtblCFG_CAD, FdbCAD, "tblCFG_CAD", "vwqv_CfgGeoAreaNames");
    FqryCfgBusinessType.Name = QStringLiteral("qryCfgBusinessType");
    FqryCfgBusinessType.SetConnection(&FdbCFG);
    FqryCfgBusinessType.SetSQLText(BusinessTypeSql);
    FtblCFGLOGO.Name = QStringLiteral("tblCFGLOGO");
    FtblCFGLOGO.SetConnection(&FdbCFG);
    FtblCFGLOGO.SetSQLText(PrimaryLogoSql);
    GiveNewRowsAKey(FtblCFGLOGO);

    ReadJuvenileAges();
    FtblCFGSTATE.SetOrderFields(QStringLiteral("CODE"));
    FtblVehClr.SetOrderFields(QStringLiteral("DESCRIPT"));
    FtblCFGAGNCY.SetOrderFields(QStringLiteral("\"PRIMARY\", ORG_ABBREV"));
    if (!FConfigInfo.IsMobile()) {
        ReadDefaultAreaCode();
        ReadGeoAreaNames();
    } else {
        FLawLevelLabels = {QStringLiteral("ZONE"), QStringLiteral("DIST"), QStringLiteral("GRID")};
    }
}

void TdtmMastCfg::ReadJuvenileAges() {
    const QString group = QStringLiteral("JuvenileAges");
    FJuvenileSuspectAge = SharedIniReadInteger(group, QStringLiteral("S"), DefaultJuvenileAge);
    FJuvenileVictimAge = SharedIniReadInteger(group, QStringLiteral("V"), DefaultJuvenileAge);
    FJuvenileAge = SharedIniReadInteger(group, QStringLiteral("General"), DefaultJuvenileAge);
}

void TdtmMastCfg::ReadDefaultAreaCode() {
    FtblAREACODE.Open();
    FDefaultAreaCode =
        FtblAREACODE.IsEmpty() ? QString() : FtblAREACODE.FieldByName(QStringLiteral("AREACODE")).AsString();
    FtblAREACODE.Close();
}

void TdtmMastCfg::ReadGeoAreaNames() {
    FtblCFG_CAD.Open();
    const auto name = [this](const char* field) {
        return FtblCFG_CAD.IsEmpty() ? QString()
                                     : FtblCFG_CAD.FieldByName(QString::fromLatin1(field)).AsString();
    };
    FAreaNames = {name("GEO_PRIMARY_NAME"),   name("GEO_LAW_SUB1_NAME"),  name("GEO_LAW_SUB2_NAME"),
                  name("GEO_LAW_SUB3_NAME"),  name("GEO_FIRE_SUB1_NAME"), name("GEO_FIRE_SUB2_NAME"),
                  name("GEO_FIRE_SUB3_NAME"), name("GEO_EMS_SUB1_NAME"),  name("GEO_EMS_SUB2_NAME"),
                  name("GEO_EMS_SUB3_NAME")};
    FLawLevelLabels = {FAreaNames.Primary, FAreaNames.LawSub1, FAreaNames.LawSub2};
    FtblCFG_CAD.Close();
}

// ---- shared settings ----

QString TdtmMastCfg::SharedIniReadString(const QString& section, const QString& ident,
                                         const QString& defaultValue) {
    const auto row = OpenQuery(FdbCFG, SharedIniSql, {section, ident});
    return row->IsEmpty() ? defaultValue : row->FieldByName(QStringLiteral("VariableValue")).AsString();
}

int TdtmMastCfg::SharedIniReadInteger(const QString& section, const QString& ident, int defaultValue) {
    bool ok = false;
    const int value = SharedIniReadString(section, ident, QString::number(defaultValue)).trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

bool TdtmMastCfg::SharedIniReadBool(const QString& section, const QString& ident, bool defaultValue) {
    return TextToBoolean(
        SharedIniReadString(section, ident, defaultValue ? QStringLiteral("-1") : QStringLiteral("0")));
}

bool TdtmMastCfg::SharedIniCheckIfExist(const QString& group, const QString& id) {
    return !OpenQuery(FdbCFG, SharedIniSql, {group, id})->IsEmpty();
}

void TdtmMastCfg::SharedIniWriteString(const QString& group, const QString& id, const QString& value) {
    try {
        WriteSharedIniRow(FdbCFG, SharedIniCheckIfExist(group, id), group, id, value);
    } catch (const std::exception& error) {
        ShowSharedIniError(FUi, error, QStringLiteral("TdtmMastCfg.SharedIniWriteString"));
    }
}

// ---- numbers and keys ----

QString TdtmMastCfg::GetNextNumber(const QString& numberType, const QString& agency) {
    try {
        const QString numberAgency =
            agency.isEmpty() ? GetPrimaryAgencyInfo(QStringLiteral("ABBREV")) : agency;
        const QString serverKey = FConfigInfo.ServerKey();
        TQvMSStoredProc nextNumber;
        nextNumber.Name = QStringLiteral("qvsp_GetNextNum");
        nextNumber.SetConnection(&FdbCFG);
        nextNumber.SetStoredProcName(QStringLiteral("qvsp_GetNextNumber;1"));
        TParams& params = nextNumber.Params();
        params.Add(QStringLiteral("RETURN_VALUE"), {}, TFieldType::Integer, TParamDirection::Result);
        params.Add(QStringLiteral("NumberType"), numberType, TFieldType::String, TParamDirection::Input, 3);
        params.Add(QStringLiteral("Agency"), numberAgency, TFieldType::String, TParamDirection::Input, 4);
        params.Add(QStringLiteral("ServerKey"), serverKey, TFieldType::String, TParamDirection::Input, 22);
        params.Add(QStringLiteral("NextNumber"), QString(), TFieldType::String, TParamDirection::InputOutput,
                   15);
        nextNumber.ExecProc();
        const int code = nextNumber.ParamByName(QStringLiteral("RETURN_VALUE")).Value.toInt();
        const QString number = nextNumber.ParamByName(QStringLiteral("NextNumber")).Value.toString();
        if (code == 0)
            return number.trimmed();
        FUi.ShowMessage(
            TMessageKind::Error,
            QStringLiteral("Could not obtain next number for ") + QCoreApplication::applicationName() +
                QStringLiteral(".  \r\nPlease contact your administrator with the following information:  "
                               "\r\nError returned by qvsp_GetNextNumber.  \r\nCode: ") +
                QString::number(code) + QStringLiteral("\r\nDescription: ") + number +
                QStringLiteral("\r\nNumber Type: ") + numberType + QStringLiteral("\r\nAgency: ") +
                numberAgency + QStringLiteral("\r\nServer Key: ") + serverKey);
        return NextNumberFailed;
    } catch (const std::exception&) {
        return NextNumberFailed;
    }
}

QString TdtmMastCfg::GetServerKey(const QString& agencyAbbrev) {
    if (agencyAbbrev.isEmpty())
        return QueryValue(FdbCFG, PrimaryServerKeySql).toString();
    const QVariant key = QueryValue(FdbCFG, AgencyServerKeySql, {agencyAbbrev});
    if (key.isNull())
        throw EQvError(QStringLiteral("Agency '%1' does not exist in table CfgAgncy.").arg(agencyAbbrev));
    return key.toString();
}

// ---- the agency ----

QString TdtmMastCfg::ChosenAgency() {
    if (FConfigInfo.IsMobile())
        return FConfigInfo.ReadString(QStringLiteral("USER_DATA"), QStringLiteral("Agency"), {}).trimmed();
    if (FAccess && !FAccess->UserName().isEmpty())
        return FAccess->GetUserPrimaryAgency(FAccess->UserName()).trimmed();
    return {};
}

QString TdtmMastCfg::GetPrimaryAgencyInfo(const QString& key) {
    try {
        const auto column = AgencyColumns().find(key.toUpper());
        if (column == AgencyColumns().end())
            return UnknownAgencyFact;
        if (FtblCFGAGNCY.Active())
            FtblCFGAGNCY.Refresh();
        else
            FtblCFGAGNCY.Open();
        const QString agency = ChosenAgency();
        const bool found = LocateRow(FtblCFGAGNCY, [&] {
            return agency.isEmpty() ? FtblCFGAGNCY.FieldByName(QStringLiteral("PRIMARY")).AsBoolean()
                                    : FtblCFGAGNCY.FieldByName(QStringLiteral("ORG_ABBREV"))
                                              .AsString()
                                              .compare(agency, Qt::CaseInsensitive) == 0;
        });
        if (!found)
            return UnknownAgencyFact;
        const TField& field = FtblCFGAGNCY.FieldByName(column->second);
        return column->first == PopulationKey ? QString::number(field.AsLargeInt()) : field.AsString();
    } catch (const std::exception&) {
        return UnknownAgencyFact;
    }
}

QByteArray TdtmMastCfg::GetLogoAsJpeg() {
    if (!FPrimaryAgencyLogo.isEmpty())
        return FPrimaryAgencyLogo;
    const bool wasOpen = FtblCFGLOGO.Active();
    FtblCFGLOGO.Open();
    FtblCFGLOGO.First();
    if (!FtblCFGLOGO.IsEmpty())
        FPrimaryAgencyLogo = FtblCFGLOGO.FieldByName(QStringLiteral("AgencyLogo")).Value().toByteArray();
    if (!wasOpen)
        FtblCFGLOGO.Close();
    return FPrimaryAgencyLogo;
}

QString TdtmMastCfg::GetEmployeeDivision(const QString& perNo) {
    const QString division = QueryValue(FdbEmpMast, EmployeeDivisionSql, {perNo}).toString();
    if (division.isEmpty())
        return {};
    return QueryValue(FdbCFG, DivisionNameSql, {division}).toString();
}

QString TdtmMastCfg::FormatPhoneNumber(const QString& text) const {
    const bool dashed = text.contains(u'-');
    if (text.size() == 10 && !dashed)
        return u'(' + text.left(3) + u')' + text.mid(3, 3) + u'-' + text.mid(6, 4);
    if (text.size() == 7 && !dashed)
        return u'(' + FDefaultAreaCode + u')' + text.left(3) + u'-' + text.mid(3, 4);
    if (text.size() == 8 && dashed)
        return u'(' + FDefaultAreaCode + u')' + text.trimmed();
    return text;
}
