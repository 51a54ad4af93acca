-- The mobile terminals' database: reports filed from patrol cars and the paging tables.

CREATE TABLE MobileFieldReport (
    ReportNo     VARCHAR(15) NOT NULL,
    MNINo        VARCHAR(15),
    ReportTime   DATETIME,
    UnitNo       VARCHAR(10),
    Narrative    VARCHAR(255),
    UniqueKey    VARCHAR(22) NOT NULL
);
CREATE INDEX MobileFieldReport_MNINo ON MobileFieldReport (MNINo);
CREATE UNIQUE INDEX MobileFieldReport_UniqueKey ON MobileFieldReport (UniqueKey);

CREATE TABLE PAGE_GTW (
    GATEWAY     VARCHAR(40) NOT NULL,
    Address     VARCHAR(100),
    UniqueKey   VARCHAR(22) NOT NULL
);
CREATE UNIQUE INDEX PAGE_GTW_UniqueKey ON PAGE_GTW (UniqueKey);

CREATE TABLE PAGE_TXQ (
    GATEWAY     VARCHAR(40),
    Recipient   VARCHAR(40),
    Message     VARCHAR(255),
    QueuedTime  DATETIME,
    UniqueKey   VARCHAR(22) NOT NULL
);
CREATE UNIQUE INDEX PAGE_TXQ_UniqueKey ON PAGE_TXQ (UniqueKey);
