#pragma once
// The duplicates queries of the four record types, written as the merges send them.

#include <QString>

namespace DuplicatesQueries {

inline const QString Persons = QStringLiteral(
    "SELECT DISTINCT ISNULL(M1.ECSOID, '') AS ECSOID, ISNULL(M1.LNAME, '') AS LNAME, ISNULL(M1.FNAME, '') AS "
    "FNAME, "
    "ISNULL(M1.MNAME, '') AS MNAME, ISNULL(M1.RACE, '') AS RACE, ISNULL(M1.SEX, '') AS SEX, M1.DOB, "
    "M1.APPROX_AGE, "
    "M1.HAIR, M1.HEIGHT, M1.EYES, M1.[WEIGHT], M1.SSN, M1.B_COUNTY, M1.FBI, M1.IDNO, M1.IDSTATE, M1.OCA, "
    "M1.CREATED\r\n"
    "FROM MNI M1 (READUNCOMMITTED) INNER JOIN MNI M2 (READUNCOMMITTED)\r\n"
    "ON M2.UNIQUEKEY <> M1.UNIQUEKEY AND ISNULL(M1.LNAME, '') = ISNULL(M2.LNAME, '') "
    "AND ISNULL(M1.FNAME, '') = ISNULL(M2.FNAME, '') AND ISNULL(M1.MNAME, '') = ISNULL(M2.MNAME, '') "
    "AND ISNULL(M1.RACE, '') = ISNULL(M2.RACE, '') AND ISNULL(M1.SEX, '') = ISNULL(M2.SEX, '') "
    "AND ISNULL(M1.DOB, 0) = ISNULL(M2.DOB, 0) AND NOT (M1.DOB IS NULL)\r\n"
    "WHERE ISNULL(M1.LNAME, '') <> '' AND ISNULL(M1.FNAME, '') <> '' AND ISNULL(M1.SEX, '') <> '' "
    "AND ISNULL(M1.RACE, '') <> '' AND ISNULL(M1.DOB, 0) <> 0\r\n"
    "ORDER BY \r\nIsNull(M1.LNAME, ''), IsNull(M1.FNAME, ''), IsNull(M1.MNAME, ''), M1.DOB, IsNull(M1.SEX, "
    "''), "
    "IsNull(M1.RACE, ''), M1.CREATED");

// The business query without its ordering, so that the automatic merge's condition can follow.
inline const QString Businesses = QStringLiteral(
    "SELECT DISTINCT ISNULL(m1.ECSOBID, '') AS ECSOBID, ISNULL(m1.Business, '') AS Business, "
    "ISNULL(m1.HouseNu, '') AS HouseNu, ISNULL(m1.Street, '') AS Street, ISNULL(m1.Quad, '') AS Quad, "
    "ISNULL(m1.HouseSU, '') AS HouseSU, ISNULL(m1.City, '') AS City, ISNULL(m1.[State], '') AS [State], "
    "ISNULL(m1.Zip, '') AS Zip\r\n"
    "FROM MBI m1 (READUNCOMMITTED) INNER JOIN MBI m2 (READUNCOMMITTED)\r\n"
    "ON m2.UNIQUEKEY <> m1.UNIQUEKEY AND ISNULL(m1.Business, '') = ISNULL(m2.Business, '') "
    "AND ISNULL(m1.HouseNu, '') = ISNULL(m2.HouseNu, '') AND ISNULL(m1.Street, '') = ISNULL(m2.Street, '') "
    "AND ISNULL(m1.Quad, '') = ISNULL(m2.Quad, '') AND ISNULL(m1.HouseSU, '') = ISNULL(m2.HouseSU, '') "
    "AND ISNULL(m1.City, '') = ISNULL(m2.City, '') AND ISNULL(m1.[State], '') = ISNULL(m2.[State], '') "
    "AND ISNULL(m1.Zip, '') = ISNULL(m2.Zip, '')\r\n"
    "WHERE ISNULL(m1.Business, '') <> '' ");
inline const QString BusinessAutoMergeCondition = QStringLiteral(
    " AND m1.Active = m2.Active  AND ISNULL(m1.FK_BusinessType, '') = ISNULL(m2.FK_BusinessType, '') ");
inline const QString BusinessOrder = QStringLiteral(
    "ORDER BY IsNull(m1.Business, ''), IsNull(m1.HouseNu, ''), IsNull(m1.Street, ''),          "
    "IsNull(m1.Quad, ''), "
    "IsNull(m1.HouseSU, ''), IsNull(m1.City, ''),          IsNull(m1.[State], ''), IsNull(m1.Zip, ''), "
    "IsNull(m1.ECSOBID, '') DESC");

inline const QString Vehicles = QStringLiteral(
    "SELECT Vehicle.MVINo,\r\n"
    "  Vehicle.RegistrationTag,\r\n"
    "  Vehicle.RegistrationState,\r\n"
    "  Vehicle.Make,\r\n"
    "  Vehicle.Model,\r\n"
    "  Vehicle.[Year]\r\n"
    "FROM (SELECT RegistrationTag, RegistrationState, Make, Model, [Year]\r\n"
    "  FROM MasterIndexes.Vehicle\r\n"
    "  WHERE ISNULL(RegistrationTag, '') <> ''\r\n"
    "  AND ISNULL(RegistrationState, '') <> ''\r\n"
    "  AND ISNULL(Make, '') <> ''\r\n"
    "  AND ISNULL(Model, '') <> ''\r\n"
    "  AND ISNULL([Year], '') <> ''\r\n"
    "  GROUP BY RegistrationTag, RegistrationState, Make, Model, [Year]\r\n"
    "  HAVING COUNT(*) > 1) Duplicates\r\n"
    "JOIN MasterIndexes.Vehicle\r\n"
    "  ON Vehicle.RegistrationTag = Duplicates.RegistrationTag\r\n"
    "  AND Vehicle.RegistrationState = Duplicates.RegistrationState\r\n"
    "  AND Vehicle.Make = Duplicates.Make\r\n"
    "  AND Vehicle.Model = Duplicates.Model\r\n"
    "  AND Vehicle.Year = Duplicates.Year\r\n"
    "ORDER BY RegistrationTag, RegistrationState, Make, Model, [Year]");

inline const QString Vessels = QStringLiteral(
    "SELECT Vessel.MHINo,\r\n"
    "  Vessel.RegistrationNumber,\r\n"
    "  Vessel.RegistrationState,\r\n"
    "  Vessel.Make,\r\n"
    "  Vessel.VesselType,\r\n"
    "  Vessel.[Year]\r\n"
    "FROM (SELECT RegistrationNumber, RegistrationState, Make, VesselType, [Year]\r\n"
    "  FROM MasterIndexes.Vessel\r\n"
    "  WHERE ISNULL(RegistrationNumber, '') <> ''\r\n"
    "  AND ISNULL(RegistrationState, '') <> ''\r\n"
    "  AND ISNULL(Make, '') <> ''\r\n"
    "  AND ISNULL(VesselType, '') <> ''\r\n"
    "  AND ISNULL([Year], '') <> ''\r\n"
    "  GROUP BY RegistrationNumber, RegistrationState, Make, VesselType, [Year]\r\n"
    "  HAVING COUNT(*) > 1) Duplicates\r\n"
    "JOIN MasterIndexes.Vessel\r\n"
    "  ON Vessel.RegistrationNumber = Duplicates.RegistrationNumber\r\n"
    "  AND Vessel.RegistrationState = Duplicates.RegistrationState\r\n"
    "  AND Vessel.Make = Duplicates.Make\r\n"
    "  AND Vessel.VesselType = Duplicates.VesselType\r\n"
    "  AND Vessel.Year = Duplicates.Year\r\n"
    "ORDER BY RegistrationNumber, RegistrationState, Make, VesselType, [Year]");

}  // namespace DuplicatesQueries
