#pragma once
// The master configuration module: the connections to the records system's configuration,
// employee, dispatch, offense and mobile-web databases, the lookup tables that the search
// frames open, the facts and logo of the site's agency, next numbers, and a reader and
// writer of the shared settings (SHAREDINI). Message boxes go through the caller's IMessageUI.

#include "data/QvConfigInfo.h"
#include "data/QvMSAccess.h"
#include "data/QvSQLDatabase.h"

#include <QByteArray>
#include <QStringList>

class IMessageUI;
class TdtmAccess;

// The names the site gives its levels of geographic areas.
struct TGeoAreaNames {
    QString Primary;
    QString LawSub1, LawSub2, LawSub3;
    QString FireSub1, FireSub2, FireSub3;
    QString EmsSub1, EmsSub2, EmsSub3;
};

class TdtmMastCfg {
public:
    // Reads the site file found from the environment and runs the create step, whose database
    // errors propagate. access, when given, tells whose agency the agency facts are about.
    TdtmMastCfg(IMessageUI& ui, TdtmAccess* access,
                TSiteEnvironment environment = TSiteEnvironment::System());
    TdtmMastCfg(const TdtmMastCfg&) = delete;
    TdtmMastCfg& operator=(const TdtmMastCfg&) = delete;

    // Shared settings; database errors of the readers propagate.
    QString SharedIniReadString(const QString& section, const QString& ident, const QString& defaultValue);
    // A text that is not an integer gives defaultValue.
    int SharedIniReadInteger(const QString& section, const QString& ident, int defaultValue);
    // "True"/"False" in any case or a number (0 is false); other text fails with EConvertError.
    bool SharedIniReadBool(const QString& section, const QString& ident, bool defaultValue);
    bool SharedIniCheckIfExist(const QString& group, const QString& id);
    // Updates the row or inserts it; an error is shown, not passed on.
    void SharedIniWriteString(const QString& group, const QString& id, const QString& value);

    // The next number of a series (of the site's agency when agency is empty). Never fails:
    // "ERRORERRORERROR" stands for every failure, with a message when the procedure refused.
    QString GetNextNumber(const QString& numberType, const QString& agency);
    // The agency's server key, or the site's agency's when agencyAbbrev is empty; fails with
    // EQvError when the agency does not exist.
    QString GetServerKey(const QString& agencyAbbrev);
    // One fact (NAME, ABBREV, CITY, PHONE, POPULATION, ...; any case) of the agency of the
    // logged-in user, of the station on a mobile station, else of the site. "XXXX" for an
    // unknown key and for every failure.
    QString GetPrimaryAgencyInfo(const QString& key);
    QString GetAgencyName() { return GetPrimaryAgencyInfo(QStringLiteral("NAME")); }
    // The site's agency's logo (JPEG bytes), loaded once; empty when there is none.
    QByteArray GetLogoAsJpeg();
    // The name of the employee's division; empty when the employee has none.
    QString GetEmployeeDivision(const QString& perNo);
    // Ten digits, seven digits or "555-1234" as "(904)555-1234"; anything else unchanged.
    QString FormatPhoneNumber(const QString& text) const;

    int JuvenileSuspectAge() const { return FJuvenileSuspectAge; }
    int JuvenileVictimAge() const { return FJuvenileVictimAge; }
    int JuvenileAge() const { return FJuvenileAge; }
    // Empty on a mobile station.
    const QString& DefaultAreaCode() const { return FDefaultAreaCode; }
    // Empty on a mobile station.
    const TGeoAreaNames& AreaNames() const { return FAreaNames; }
    // The captions of the three levels of law areas ("ZONE", "DIST", "GRID" on a mobile station).
    const QStringList& LawLevelLabels() const { return FLawLevelLabels; }

    TQvConfigInfo& QvConfigInfo() { return FConfigInfo; }
    TQvSQLDatabase& dbCFG() { return FdbCFG; }
    TQvSQLDatabase& dbCAD() { return FdbCAD; }
    TQvSQLDatabase& dbEmpMast() { return FdbEmpMast; }

    // Lookups of the search frames. A row inserted into any table gets a new unique key.
    TQvMSTable& tblCFGRACE() { return FtblCFGRACE; }
    TQvMSTable& tblCFGGEND() { return FtblCFGGEND; }
    TQvMSTable& tblCFGSTATE() { return FtblCFGSTATE; }
    TQvMSTable& tblVehClr() { return FtblVehClr; }
    TQvMSTable& tblCFGINTEL() { return FtblCFGINTEL; }
    // Business types; the macro Where narrows them.
    TQvMSQuery& qryCfgBusinessType() { return FqryCfgBusinessType; }
    TQvMSTable& tblCFGAGNCY() { return FtblCFGAGNCY; }
    TQvMSQuery& tblCFGLOGO() { return FtblCFGLOGO; }
    TQvMSTable& tblAREACODE() { return FtblAREACODE; }
    TQvMSTable& tblCFG_CAD() { return FtblCFG_CAD; }

private:
    void ReadJuvenileAges();
    void ReadDefaultAreaCode();
    void ReadGeoAreaNames();
    // The agency whose facts are asked for; empty for the site's own.
    QString ChosenAgency();

    IMessageUI& FUi;
    TdtmAccess* FAccess;
    TQvConfigInfo FConfigInfo;
    TQvSQLDatabase FdbCFG;
    TQvSQLDatabase FdbCAD;
    TQvSQLDatabase FdbEmpMast;
    TQvMSTable FtblCFGRACE;
    TQvMSTable FtblCFGGEND;
    TQvMSTable FtblCFGSTATE;
    TQvMSTable FtblVehClr;
    TQvMSTable FtblCFGINTEL;
    TQvMSQuery FqryCfgBusinessType;
    TQvMSTable FtblCFGAGNCY;
    TQvMSQuery FtblCFGLOGO;
    TQvMSTable FtblAREACODE;
    TQvMSTable FtblCFG_CAD;

    int FJuvenileSuspectAge = 0;
    int FJuvenileVictimAge = 0;
    int FJuvenileAge = 0;
    QString FDefaultAreaCode;
    TGeoAreaNames FAreaNames;
    QStringList FLawLevelLabels;
    QByteArray FPrimaryAgencyLogo;
};
