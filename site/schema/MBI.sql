-- The master business index: businesses and the rows that hang on them.

CREATE TABLE MBI (
    ECSOBID         VARCHAR(15) NOT NULL,
    Business        VARCHAR(50),
    HouseNu         VARCHAR(6),
    Quad            VARCHAR(2),
    Street          VARCHAR(30),
    HouseSu         VARCHAR(5),
    City            VARCHAR(18),
    [State]         VARCHAR(2),
    Zip             VARCHAR(5),
    PHONE1          VARCHAR(13),
    PHONE2          VARCHAR(13),
    DECALNO         VARCHAR(10),
    Active          BIT NOT NULL DEFAULT 1,
    FK_BusinessType VARCHAR(22),
    [BEGIN]         DATETIME,
    [END]           DATETIME,
    Created         DATETIME,
    UniqueKey       VARCHAR(22) NOT NULL
);
CREATE UNIQUE INDEX MBI_ECSOBID ON MBI (ECSOBID);
CREATE UNIQUE INDEX MBI_UniqueKey ON MBI (UniqueKey);
CREATE INDEX MBI_Business ON MBI (Business);
CREATE INDEX MBI_Street ON MBI (Street, City);
CREATE INDEX MBI_PHONE1 ON MBI (PHONE1);
-- The duplicates query joins businesses on these expressions, written as the embedded
-- backend's translation of ISNULL(m1.Business, '') = ISNULL(m2.Business, '') reads them.
CREATE INDEX MBI_Duplicates ON MBI (
    IFNULL(Business, '') COLLATE CI_AS, IFNULL(HouseNu, '') COLLATE CI_AS, IFNULL(Street, '') COLLATE CI_AS,
    IFNULL(Quad, '') COLLATE CI_AS, IFNULL(HouseSU, '') COLLATE CI_AS, IFNULL(City, '') COLLATE CI_AS,
    IFNULL([State], '') COLLATE CI_AS, IFNULL(Zip, '') COLLATE CI_AS);

-- Persons to call about a business (owner, manager, key holder).
CREATE TABLE MBI_CONTACT (
    ECSOBID     VARCHAR(15) NOT NULL,
    MNINo       VARCHAR(15),
    ContactType VARCHAR(20),
    Phone       VARCHAR(13),
    UniqueKey   VARCHAR(22) NOT NULL
);
CREATE INDEX MBI_CONTACT_ECSOBID ON MBI_CONTACT (ECSOBID);
CREATE INDEX MBI_CONTACT_MNINo ON MBI_CONTACT (MNINo);
CREATE UNIQUE INDEX MBI_CONTACT_UniqueKey ON MBI_CONTACT (UniqueKey);

CREATE TABLE MBI_ALARM (
    ECSOBID       VARCHAR(15) NOT NULL,
    PermitNo      VARCHAR(15),
    AlarmCompany  VARCHAR(50),
    IssueDate     DATETIME,
    ExpireDate    DATETIME,
    UniqueKey     VARCHAR(22) NOT NULL
);
CREATE INDEX MBI_ALARM_ECSOBID ON MBI_ALARM (ECSOBID);
CREATE UNIQUE INDEX MBI_ALARM_UniqueKey ON MBI_ALARM (UniqueKey);
