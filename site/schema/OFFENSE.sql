-- Offense reports and who and what they involve.

CREATE TABLE OffenseReport (
    ReportNo     VARCHAR(15) NOT NULL,
    ReportDate   DATETIME,
    OffenseCode  VARCHAR(10),
    Description  VARCHAR(100),
    Location     VARCHAR(60),
    Agency       VARCHAR(4),
    OfficerPerNo VARCHAR(10),
    UniqueKey    VARCHAR(22) NOT NULL
);
CREATE UNIQUE INDEX OffenseReport_ReportNo ON OffenseReport (ReportNo);
CREATE UNIQUE INDEX OffenseReport_UniqueKey ON OffenseReport (UniqueKey);

CREATE TABLE OffensePerson (
    ReportNo  VARCHAR(15) NOT NULL,
    MNINo     VARCHAR(15),
    Role      VARCHAR(10),
    UniqueKey VARCHAR(22) NOT NULL
);
CREATE INDEX OffensePerson_ReportNo ON OffensePerson (ReportNo);
CREATE INDEX OffensePerson_MNINo ON OffensePerson (MNINo);
CREATE UNIQUE INDEX OffensePerson_UniqueKey ON OffensePerson (UniqueKey);

CREATE TABLE OffenseArrest (
    ArrestNo   VARCHAR(15) NOT NULL,
    ReportNo   VARCHAR(15),
    MNINo      VARCHAR(15),
    ArrestDate DATETIME,
    Charge     VARCHAR(60),
    UniqueKey  VARCHAR(22) NOT NULL
);
CREATE INDEX OffenseArrest_ReportNo ON OffenseArrest (ReportNo);
CREATE INDEX OffenseArrest_MNINo ON OffenseArrest (MNINo);
CREATE UNIQUE INDEX OffenseArrest_UniqueKey ON OffenseArrest (UniqueKey);

CREATE TABLE OffenseProperty (
    ReportNo        VARCHAR(15) NOT NULL,
    OwnerMNINo      VARCHAR(15),
    ItemDescription VARCHAR(60),
    SerialNumber    VARCHAR(30),
    [Value]         MONEY,
    UniqueKey       VARCHAR(22) NOT NULL
);
CREATE INDEX OffenseProperty_ReportNo ON OffenseProperty (ReportNo);
CREATE INDEX OffenseProperty_OwnerMNINo ON OffenseProperty (OwnerMNINo);
CREATE UNIQUE INDEX OffenseProperty_UniqueKey ON OffenseProperty (UniqueKey);

CREATE TABLE OffenseBusiness (
    ReportNo  VARCHAR(15) NOT NULL,
    MBINo     VARCHAR(15),
    Role      VARCHAR(10),
    UniqueKey VARCHAR(22) NOT NULL
);
CREATE INDEX OffenseBusiness_ReportNo ON OffenseBusiness (ReportNo);
CREATE INDEX OffenseBusiness_MBINo ON OffenseBusiness (MBINo);
CREATE UNIQUE INDEX OffenseBusiness_UniqueKey ON OffenseBusiness (UniqueKey);

CREATE TABLE OffenseVehicle (
    ReportNo  VARCHAR(15) NOT NULL,
    MVINo     VARCHAR(15),
    Role      VARCHAR(10),
    UniqueKey VARCHAR(22) NOT NULL
);
CREATE INDEX OffenseVehicle_ReportNo ON OffenseVehicle (ReportNo);
CREATE INDEX OffenseVehicle_MVINo ON OffenseVehicle (MVINo);
CREATE UNIQUE INDEX OffenseVehicle_UniqueKey ON OffenseVehicle (UniqueKey);

CREATE TABLE OffenseVessel (
    ReportNo  VARCHAR(15) NOT NULL,
    MHINo     VARCHAR(15),
    Role      VARCHAR(10),
    UniqueKey VARCHAR(22) NOT NULL
);
CREATE INDEX OffenseVessel_ReportNo ON OffenseVessel (ReportNo);
CREATE INDEX OffenseVessel_MHINo ON OffenseVessel (MHINo);
CREATE UNIQUE INDEX OffenseVessel_UniqueKey ON OffenseVessel (UniqueKey);

CREATE TABLE CfgSolvabilityQuestions (
    Question  VARCHAR(100) NOT NULL,
    SortOrder INT,
    UniqueKey VARCHAR(22) NOT NULL
);
CREATE UNIQUE INDEX CfgSolvabilityQuestions_UniqueKey ON CfgSolvabilityQuestions (UniqueKey);
