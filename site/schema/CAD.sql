-- Computer-aided dispatch: calls for service and who and what was involved, premise
-- contacts, and the geography the dispatchers work with.

CREATE TABLE CallForService (
    CallNo      VARCHAR(15) NOT NULL,
    CallTime    DATETIME,
    Nature      VARCHAR(40),
    Location    VARCHAR(60),
    Disposition VARCHAR(20),
    UniqueKey   VARCHAR(22) NOT NULL
);
CREATE UNIQUE INDEX CallForService_CallNo ON CallForService (CallNo);
CREATE UNIQUE INDEX CallForService_UniqueKey ON CallForService (UniqueKey);

CREATE TABLE CallPerson (
    CallNo    VARCHAR(15) NOT NULL,
    MNINo     VARCHAR(15),
    Role      VARCHAR(15),
    UniqueKey VARCHAR(22) NOT NULL
);
CREATE INDEX CallPerson_CallNo ON CallPerson (CallNo);
CREATE INDEX CallPerson_MNINo ON CallPerson (MNINo);
CREATE UNIQUE INDEX CallPerson_UniqueKey ON CallPerson (UniqueKey);

CREATE TABLE CallBusiness (
    CallNo    VARCHAR(15) NOT NULL,
    MBINo     VARCHAR(15),
    UniqueKey VARCHAR(22) NOT NULL
);
CREATE INDEX CallBusiness_CallNo ON CallBusiness (CallNo);
CREATE INDEX CallBusiness_MBINo ON CallBusiness (MBINo);
CREATE UNIQUE INDEX CallBusiness_UniqueKey ON CallBusiness (UniqueKey);

CREATE TABLE CallVehicle (
    CallNo    VARCHAR(15) NOT NULL,
    MVINo     VARCHAR(15),
    UniqueKey VARCHAR(22) NOT NULL
);
CREATE INDEX CallVehicle_CallNo ON CallVehicle (CallNo);
CREATE INDEX CallVehicle_MVINo ON CallVehicle (MVINo);
CREATE UNIQUE INDEX CallVehicle_UniqueKey ON CallVehicle (UniqueKey);

CREATE TABLE CallVessel (
    CallNo    VARCHAR(15) NOT NULL,
    MHINo     VARCHAR(15),
    UniqueKey VARCHAR(22) NOT NULL
);
CREATE INDEX CallVessel_CallNo ON CallVessel (CallNo);
CREATE INDEX CallVessel_MHINo ON CallVessel (MHINo);
CREATE UNIQUE INDEX CallVessel_UniqueKey ON CallVessel (UniqueKey);

-- Persons to call about a premise after hours.
CREATE TABLE PremiseContact (
    Address     VARCHAR(60),
    MNINo       VARCHAR(15),
    ContactType VARCHAR(20),
    Phone       VARCHAR(13),
    UniqueKey   VARCHAR(22) NOT NULL
);
CREATE INDEX PremiseContact_MNINo ON PremiseContact (MNINo);
CREATE UNIQUE INDEX PremiseContact_UniqueKey ON PremiseContact (UniqueKey);

-- The names the site gives its levels of geographic areas; one row.
CREATE TABLE CfgGeoAreaNames (
    GEO_PRIMARY_NAME  VARCHAR(20),
    GEO_LAW_SUB1_NAME VARCHAR(20),
    GEO_LAW_SUB2_NAME VARCHAR(20),
    GEO_LAW_SUB3_NAME VARCHAR(20),
    GEO_FIRE_SUB1_NAME VARCHAR(20),
    GEO_FIRE_SUB2_NAME VARCHAR(20),
    GEO_FIRE_SUB3_NAME VARCHAR(20),
    GEO_EMS_SUB1_NAME VARCHAR(20),
    GEO_EMS_SUB2_NAME VARCHAR(20),
    GEO_EMS_SUB3_NAME VARCHAR(20),
    UniqueKey         VARCHAR(22) NOT NULL
);
CREATE UNIQUE INDEX CfgGeoAreaNames_UniqueKey ON CfgGeoAreaNames (UniqueKey);

CREATE VIEW vwqv_CfgGeoAreaNames AS
SELECT GEO_PRIMARY_NAME, GEO_LAW_SUB1_NAME, GEO_LAW_SUB2_NAME, GEO_LAW_SUB3_NAME,
       GEO_FIRE_SUB1_NAME, GEO_FIRE_SUB2_NAME, GEO_FIRE_SUB3_NAME,
       GEO_EMS_SUB1_NAME, GEO_EMS_SUB2_NAME, GEO_EMS_SUB3_NAME, UniqueKey
FROM CfgGeoAreaNames;

CREATE TABLE CFG_PGEO (
    GEO_PRIMARY_AREA VARCHAR(10) NOT NULL,
    DESCRIPT         VARCHAR(40),
    UniqueKey        VARCHAR(22) NOT NULL
);
CREATE UNIQUE INDEX CFG_PGEO_UniqueKey ON CFG_PGEO (UniqueKey);

CREATE TABLE CADGEO (
    STREET           VARCHAR(30) NOT NULL,
    LOW_HOUSENU      INT,
    HIGH_HOUSENU     INT,
    CITY             VARCHAR(18),
    ZIP              VARCHAR(5),
    GEO_PRIMARY_AREA VARCHAR(10),
    UniqueKey        VARCHAR(22) NOT NULL
);
CREATE INDEX CADGEO_STREET ON CADGEO (STREET);
CREATE UNIQUE INDEX CADGEO_UniqueKey ON CADGEO (UniqueKey);
