-- The rows the statement corpus runs on, in T-SQL, on the site's schema (site/schema). Each
-- "-- database:" line names the database that the statements after it go to. The persons
-- hold what SQL Server compares in its own way: names that differ in case, in trailing blanks
-- and in accents; the businesses, vehicles and vessels have duplicates and blank columns.

-- database: Cfg
INSERT INTO ConnectLib (ProgramID, ConnString, UseInitial, UniqueKey) VALUES
 ('CFG', NULL, 1, 'c1'), ('MNI', 'Provider=SQLite;Data Source=db;Initial Catalog=MNI', 0, 'c2'), ('VAZ', NULL, 1, 'c3');
INSERT INTO CfgMergeFields (DatabaseName, TableName, FieldName, MergeType, Include, UniqueKey) VALUES
 ('OFFENSE', 'OffensePerson', 'MNINo', 'MNI', 1, 'm1'), ('MNI', 'MNI_AKA', 'ECSOID', 'MNI', 1, 'm2'),
 ('MNI', 'MNI_ADD', 'ECSOID', 'MNI', 0, 'm3'), ('VAZ', 'Citation', 'MVINo', 'MVI', 1, 'm4');
INSERT INTO SHAREDINI (VariableGroup, VariableId, VariableValue, UniqueKey) VALUES
 ('Biometrics', 'PerPersonThreshold', '70', 's1'), ('JuvenileAges', 'General', '18', 's2');
INSERT INTO CFGAGNCY (ORG_ABBREV, ORG, [PRIMARY], Pop_Served, ServerKey, UNIQUEKEY) VALUES
 ('ZCSO', 'Zarnow County Sheriff', 1, 250000, 'SK1', 'a1'), ('ZPD', 'Zarnow Police', 0, 40000, 'SK2', 'a2');
INSERT INTO CfgBusinessType (Description, [Enabled], UniqueKey) VALUES ('Retail', 1, 't1'), ('Closed', 0, 't2');

-- database: EmpMast
INSERT INTO Users (UserName, PerNo, PwdChangeNow, UniqueKey) VALUES ('ADMIN', '00001', 0, 'u1'), ('CLERK', '00002', 1, 'u2');
INSERT INTO EmpMast (PERNO, LNAME, FNAME, [NAME], UNIT, CALLNO, AGENCY, DIVISION, HIDE, IsApparatus, UNIQUEKEY) VALUES
 ('00001', 'DOE', 'JANE', 'DOE, JANE', 'PATROL', '  12 ', 'ZCSO', 'd1', 0, 0, 'e1'),
 ('00002', 'ROE', 'RICHARD', 'ROE, RICHARD', 'RECORDS', '13', 'ZCSO', NULL, 1, 0, 'e2'),
 ('00003', NULL, NULL, 'ENGINE 4', 'FIRE', 'E4', 'ZFD', NULL, 0, 1, 'e3');

-- database: UserAccess
INSERT INTO AccessV4 (PerNo, Suite, Module, Section, [Level], UNIQUEKEY) VALUES
 ('00001', 'VAZ', 'ZUDARUVU', 'MERGE', 'FA', 'x1'), ('00002', 'VAZ', 'ZUDARUVU', 'MERGE', 'XX', 'x2');

-- database: MNI
INSERT INTO MNI (ECSOID, MNINO, LNAME, FNAME, MNAME, RACE, SEX, DOB, SSN, APPROX_AGE, CREATED, UNIQUEKEY) VALUES
 ('P1', 'P1', 'SMITH', 'JOHN', 'A', 'W', 'M', '1980-05-17T00:00:00.000', '123-45-6789', NULL, '2020-01-01T08:00:00.000', 'k1'),
 ('P2', 'P2', 'smith', 'john', 'a', 'W', 'M', '1980-05-17T00:00:00.000', NULL, NULL, '2020-01-02T08:00:00.000', 'k2'),
 ('P3', 'P3', 'SMITH  ', 'JOHN', 'A', 'W', 'M', '1980-05-17T00:00:00.000', NULL, NULL, '2020-01-03T08:00:00.000', 'k3'),
 ('P4', 'P4', 'JONES', 'MARY', NULL, 'B', 'F', NULL, NULL, '40', '2020-01-04T08:00:00.000', 'k4'),
 ('P5', 'P5', 'O''BRIEN', 'ANN', NULL, 'W', 'F', '1975-01-02T00:00:00.000', NULL, NULL, '2020-01-05T08:00:00.000', 'k5'),
 ('P6', 'P6', 'O''BRIEN', 'ANN', NULL, 'W', 'F', '1975-01-02T00:00:00.000', NULL, NULL, '2020-01-06T08:00:00.000', 'k6'),
 ('P7', 'P7', N'ÉMILE', N'ZOLA', NULL, 'W', 'M', '1990-02-03T00:00:00.000', NULL, NULL, '2020-01-07T08:00:00.000', 'k7'),
 ('P8', 'P8', N'émile', N'zola', NULL, 'W', 'M', '1990-02-03T00:00:00.000', NULL, NULL, '2020-01-08T08:00:00.000', 'k8'),
 ('P9', 'P9', 'EMILE', 'ZOLA', NULL, 'W', 'M', '1990-02-03T00:00:00.000', NULL, NULL, '2020-01-09T08:00:00.000', 'k9');
INSERT INTO MNI_AKA (ECSOID, LNAME, FNAME, UNIQUEKEY) VALUES ('P4', 'SMITHSON', 'MARY', 'ak1'), ('P2', 'SMYTH', 'JON', 'ak2');
INSERT INTO MNI_ADD (ECSOID, STREET, CurrentAdd, VerifyAdd, [From], [To], [DATE], UniqueKey) VALUES
 ('P1', 'MAIN ST', 0, 0, '2000-01-01T00:00:00.000', '2999-01-01T00:00:00.000', '2001-01-01T00:00:00.000', 'ad-spanning'),
 ('P1', 'ELM ST', 0, 0, '2000-01-01T00:00:00.000', '1999-01-01T00:00:00.000', '2001-01-01T00:00:00.000', 'ad-reversed'),
 ('P1', 'OAK ST', 0, 1, NULL, NULL, '2005-01-01T00:00:00.000', 'ad-verified'),
 ('P2', 'PINE ST', 1, 0, NULL, NULL, NULL, 'ad-current');
INSERT INTO MNI_PHONE (MNINo, PhoneType, PHONE, PrimaryNumber, [DATE], UniqueKey) VALUES
 ('P1', 1, '555-0100', 0, '2010-01-01T00:00:00.000', 'ph-new'), ('P1', 1, '555-0101', 1, '2000-01-01T00:00:00.000', 'ph-primary'),
 ('P1', 2, '555-0102', 0, NULL, 'ph-work');
INSERT INTO MNI_CURRENT_ID (MNINO, TypeFKey, UniqueKey) VALUES ('P1', 'dl', 'ci1'), ('P2', 'dl', 'ci2'), ('P2', 'sid', 'ci3');
INSERT INTO MNIBiometrics (MNINO, BiometricType, BiometricSubType, MinutiaeString, CreationDate, UniqueKey) VALUES
 ('P1', 'finger', 2, '40,40,0', '2020-01-01T00:00:00.000', 'b1'), ('P2', 'finger', 2, '40,40,1', '2021-01-01T00:00:00.000', 'b2'),
 ('P2', 'finger', 1, '10,10,0', '2019-01-01T00:00:00.000', 'b3');
INSERT INTO MNI_OCCU (ECSOID, Business, [From], [To], UNIQUEKEY) VALUES
 ('P1', 'ACME', '2020-01-01T00:00:00.000', '2020-06-01T00:00:00.000', 'o1'), ('P2', 'ACME', '2020-06-02T00:00:00.000', NULL, 'o2');

-- database: MBI
INSERT INTO MBI (ECSOBID, Business, Street, City, Active, FK_BusinessType, UniqueKey) VALUES
 ('B1', 'ACME', 'MAIN ST', 'ZARNOW', 1, 't1', 'mb1'), ('B2', 'Acme ', 'main st', 'Zarnow', 1, 't1', 'mb2'),
 ('B3', 'ACME', 'MAIN ST', 'ZARNOW', 0, 't1', 'mb3'), ('B4', '', NULL, NULL, 1, NULL, 'mb4'), ('B5', '', NULL, NULL, 1, NULL, 'mb5');

-- database: VAZ
INSERT INTO MasterIndexes.Vehicle (MVINo, RegistrationTag, RegistrationState, Make, Model, [Year], UniqueKey) VALUES
 ('V1', 'ABC123', 'FL', 'FORD', 'F150', 2010, 'v1'), ('V2', 'abc123', 'FL', 'FORD', 'F150', 2010, 'v2'),
 ('V3', 'XYZ9', 'GA', 'HONDA', 'CIVIC', NULL, 'v3'), ('V4', 'XYZ9', 'GA', 'HONDA', 'CIVIC', NULL, 'v4');
INSERT INTO MasterIndexes.Vessel (MHINo, RegistrationNumber, RegistrationState, Make, VesselType, [Year], UniqueKey) VALUES
 ('H1', 'FL1234AB', 'FL', 'BAYLINER', 'RUNABOUT', 1999, 'h1'), ('H2', 'FL1234AB ', 'fl', 'Bayliner', 'RUNABOUT', 1999, 'h2'),
 ('H3', NULL, 'FL', 'BAYLINER', 'RUNABOUT', 1999, 'h3'), ('H4', NULL, 'FL', 'BAYLINER', 'RUNABOUT', 1999, 'h4');
INSERT INTO MasterIndexes.VehiclePerson (VehicleKey, PersonKey, UniqueKey) VALUES ('v1', 'k1', 'l1'), ('v1', 'k2', 'l2'), ('v3', 'k2', 'l3');

-- database: OFFENSE
INSERT INTO OffensePerson (ReportNo, MNINo, Role, UniqueKey) VALUES
 ('R1', 'P2', 'SUSPECT', 'op1'), ('R2', 'P2', 'VICTIM', 'op2'), ('R3', 'P3', 'WITNESS', 'op3');
