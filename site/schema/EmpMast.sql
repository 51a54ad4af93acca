-- The employee database: employees, the users who log in, their login sessions and
-- history, and their saved searches.

CREATE TABLE EmpMast (
    PERNO         VARCHAR(10) NOT NULL,
    EMPID         VARCHAR(10),
    SSN           VARCHAR(11),
    LNAME         VARCHAR(20),
    FNAME         VARCHAR(15),
    MNAME         VARCHAR(15),
    [NAME]        VARCHAR(40),
    TITLE         VARCHAR(30),
    RANK          VARCHAR(20),
    UNIT          VARCHAR(40),
    CALLNO        VARCHAR(10),
    BADGE_NUMBER  VARCHAR(10),
    Office_No     VARCHAR(10),
    AGENCY        VARCHAR(4),
    PrimaryAgency VARCHAR(4),
    DIVISION      VARCHAR(22),
    HIDE          BIT NOT NULL DEFAULT 0,
    IsApparatus   BIT NOT NULL DEFAULT 0,
    UNIQUEKEY     VARCHAR(22) NOT NULL
);
CREATE UNIQUE INDEX EmpMast_PERNO ON EmpMast (PERNO);
CREATE INDEX EmpMast_CALLNO ON EmpMast (CALLNO);
CREATE INDEX EmpMast_NAME ON EmpMast ([NAME]);
CREATE UNIQUE INDEX EmpMast_UNIQUEKEY ON EmpMast (UNIQUEKEY);

-- Logins. Passwords are kept only as salted hashes of the upper-cased password
-- (fnqv_EncryptPassword); WindowsUserName is the operating-system account of a user who
-- may log in without a password when UseWindowsAuthentication is set.
CREATE TABLE Users (
    UserName                 VARCHAR(15) NOT NULL,
    PerNo                    VARCHAR(10) NOT NULL,
    WindowsUserName          VARCHAR(30),
    UseWindowsAuthentication BIT NOT NULL DEFAULT 0,
    EncryptedPassword        VARCHAR(128),
    PwdLastChanged           DATETIME,
    PwdChangeNow             BIT NOT NULL DEFAULT 0,
    Disabled                 BIT NOT NULL DEFAULT 0,
    UniqueKey                VARCHAR(22) NOT NULL
);
CREATE UNIQUE INDEX Users_UserName ON Users (UserName);
CREATE INDEX Users_WindowsUserName ON Users (WindowsUserName);
CREATE UNIQUE INDEX Users_UniqueKey ON Users (UniqueKey);

-- One row per login session opened by qvsp_Login or qvsp_WriteLoginHistory; UniqueKey is
-- the session key handed to the program. LogoutTime stays empty while it is open.
CREATE TABLE LoginSessions (
    UserName      VARCHAR(15) NOT NULL,
    ComputerName  VARCHAR(30),
    ModuleName    VARCHAR(128),
    ModuleVersion VARCHAR(128),
    LoginTime     DATETIME NOT NULL,
    LogoutTime    DATETIME,
    UniqueKey     VARCHAR(22) NOT NULL
);
CREATE INDEX LoginSessions_UserName ON LoginSessions (UserName);
CREATE UNIQUE INDEX LoginSessions_UniqueKey ON LoginSessions (UniqueKey);

-- Every login attempt, successful or not.
CREATE TABLE LoginHistory (
    UserName        VARCHAR(15),
    LoginTime       DATETIME NOT NULL,
    Success         BIT NOT NULL,
    PrimaryLogin    BIT NOT NULL DEFAULT 0,
    ComputerName    VARCHAR(30),
    ModuleName      VARCHAR(128),
    ModuleVersion   VARCHAR(128),
    Reason          VARCHAR(100),
    LoginSessionKey VARCHAR(22),
    UniqueKey       VARCHAR(22) NOT NULL
);
CREATE INDEX LoginHistory_UserName ON LoginHistory (UserName, LoginTime);
CREATE UNIQUE INDEX LoginHistory_UniqueKey ON LoginHistory (UniqueKey);

CREATE TABLE SavedSearches (
    ProgramName   VARCHAR(30) NOT NULL,
    PerNo         VARCHAR(10) NOT NULL,
    SearchName    VARCHAR(60) NOT NULL,
    SearchState   TEXT,
    SearchSummary TEXT,
    UniqueKey     VARCHAR(22) NOT NULL
);
CREATE INDEX SavedSearches_Owner ON SavedSearches (ProgramName, PerNo, SearchName);
CREATE UNIQUE INDEX SavedSearches_UniqueKey ON SavedSearches (UniqueKey);

CREATE TABLE CFG_EMPMAST_ID_TYPE (
    Description VARCHAR(40) NOT NULL,
    UniqueKey   VARCHAR(22) NOT NULL
);
CREATE UNIQUE INDEX CFG_EMPMAST_ID_TYPE_UniqueKey ON CFG_EMPMAST_ID_TYPE (UniqueKey);

CREATE TABLE CfgEmpMastHistType (
    Description VARCHAR(40) NOT NULL,
    UniqueKey   VARCHAR(22) NOT NULL
);
CREATE UNIQUE INDEX CfgEmpMastHistType_UniqueKey ON CfgEmpMastHistType (UniqueKey);

CREATE TABLE CfgEmpMastHistFields (
    FieldName   VARCHAR(40) NOT NULL,
    Description VARCHAR(60),
    UniqueKey   VARCHAR(22) NOT NULL
);
CREATE UNIQUE INDEX CfgEmpMastHistFields_UniqueKey ON CfgEmpMastHistFields (UniqueKey);
