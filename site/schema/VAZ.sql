-- The records suite's own database: the merge log, special tracking and the records of
-- warrants, field interviews, citations, trespass warnings, tows and marine inspections.

-- Written by position: the thirteen values of one merge log row, in this order.
CREATE TABLE ZudAruvuLog (
    LogDate         DATETIME NOT NULL,
    UserName        VARCHAR(30),
    ErrCode         INT NOT NULL DEFAULT 0,
    ErrMessage      TEXT,
    CallStack       TEXT,
    ModuleName      VARCHAR(128),
    TableName       VARCHAR(128),
    FieldName       VARCHAR(128),
    ReportNo        VARCHAR(15),
    OldReportNo     VARCHAR(15),
    CurrentDatabase VARCHAR(128),
    Comment         TEXT,
    UniqueKey       VARCHAR(22) NOT NULL
);
CREATE INDEX ZudAruvuLog_LogDate ON ZudAruvuLog (LogDate);
CREATE INDEX ZudAruvuLog_ReportNo ON ZudAruvuLog (ReportNo);
CREATE INDEX ZudAruvuLog_OldReportNo ON ZudAruvuLog (OldReportNo);
CREATE UNIQUE INDEX ZudAruvuLog_UniqueKey ON ZudAruvuLog (UniqueKey);

-- Registered offenders and other persons under special tracking. The four choice columns
-- hold UniqueKeys of Cfg..CfgSpecialTrackingChoices.
CREATE TABLE SpecialTracking (
    MNINo                  VARCHAR(15) NOT NULL,
    TrackingType           VARCHAR(22),
    MonitoringStatus       VARCHAR(22),
    ConvictionType         VARCHAR(22),
    OffenderTier           VARCHAR(22),
    RegistrationDate       DATETIME,
    OccupancyDate          DATETIME,
    FeesPaid               BIT NOT NULL DEFAULT 0,
    AgencyCaseOfficerPerNo VARCHAR(10),
    Comments               VARCHAR(255),
    UniqueKey              VARCHAR(22) NOT NULL
);
CREATE INDEX SpecialTracking_MNINo ON SpecialTracking (MNINo);
CREATE UNIQUE INDEX SpecialTracking_UniqueKey ON SpecialTracking (UniqueKey);

CREATE TABLE SpecialTrackingAlert (
    FK_SpecialTracking VARCHAR(22) NOT NULL,
    AlertType          VARCHAR(30),
    AlertDueDate       DATETIME,
    Completed          BIT NOT NULL DEFAULT 0,
    UniqueKey          VARCHAR(22) NOT NULL
);
CREATE INDEX SpecialTrackingAlert_FK_SpecialTracking ON SpecialTrackingAlert (FK_SpecialTracking);
CREATE UNIQUE INDEX SpecialTrackingAlert_UniqueKey ON SpecialTrackingAlert (UniqueKey);

CREATE TABLE Warrant (
    WarrantNo   VARCHAR(15) NOT NULL,
    MNINo       VARCHAR(15),
    IssueDate   DATETIME,
    Offense     VARCHAR(60),
    Status      VARCHAR(10),
    UniqueKey   VARCHAR(22) NOT NULL
);
CREATE INDEX Warrant_MNINo ON Warrant (MNINo);
CREATE UNIQUE INDEX Warrant_UniqueKey ON Warrant (UniqueKey);

CREATE TABLE FieldInterview (
    FINo          VARCHAR(15) NOT NULL,
    MNINo         VARCHAR(15),
    InterviewDate DATETIME,
    Location      VARCHAR(60),
    OfficerPerNo  VARCHAR(10),
    UniqueKey     VARCHAR(22) NOT NULL
);
CREATE INDEX FieldInterview_MNINo ON FieldInterview (MNINo);
CREATE UNIQUE INDEX FieldInterview_UniqueKey ON FieldInterview (UniqueKey);

CREATE TABLE Citation (
    CitationNo   VARCHAR(15) NOT NULL,
    MNINo        VARCHAR(15),
    MVINo        VARCHAR(15),
    CitationDate DATETIME,
    Violation    VARCHAR(60),
    UniqueKey    VARCHAR(22) NOT NULL
);
CREATE INDEX Citation_MNINo ON Citation (MNINo);
CREATE INDEX Citation_MVINo ON Citation (MVINo);
CREATE UNIQUE INDEX Citation_UniqueKey ON Citation (UniqueKey);

-- Trespass warnings: a person warned off a business's premises.
CREATE TABLE Trespass (
    TrespassNo  VARCHAR(15) NOT NULL,
    MNINo       VARCHAR(15),
    MBINo       VARCHAR(15),
    IssueDate   DATETIME,
    ExpireDate  DATETIME,
    UniqueKey   VARCHAR(22) NOT NULL
);
CREATE INDEX Trespass_MNINo ON Trespass (MNINo);
CREATE INDEX Trespass_MBINo ON Trespass (MBINo);
CREATE UNIQUE INDEX Trespass_UniqueKey ON Trespass (UniqueKey);

CREATE TABLE Tow (
    TowNo      VARCHAR(15) NOT NULL,
    MVINo      VARCHAR(15),
    TowDate    DATETIME,
    Reason     VARCHAR(40),
    UniqueKey  VARCHAR(22) NOT NULL
);
CREATE INDEX Tow_MVINo ON Tow (MVINo);
CREATE UNIQUE INDEX Tow_UniqueKey ON Tow (UniqueKey);

CREATE TABLE MarineInspection (
    InspectionNo   VARCHAR(15) NOT NULL,
    MHINo          VARCHAR(15),
    InspectionDate DATETIME,
    Result         VARCHAR(20),
    UniqueKey      VARCHAR(22) NOT NULL
);
CREATE INDEX MarineInspection_MHINo ON MarineInspection (MHINo);
CREATE UNIQUE INDEX MarineInspection_UniqueKey ON MarineInspection (UniqueKey);
