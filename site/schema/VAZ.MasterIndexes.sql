-- The vehicle and vessel master indexes (schema MasterIndexes of VAZ). Detail and link
-- tables refer to a vehicle, vessel, person or business by its UniqueKey.

CREATE TABLE Vehicle (
    MVINo             VARCHAR(15) NOT NULL,
    VIN               VARCHAR(17),
    RegistrationTag   VARCHAR(10),
    RegistrationState VARCHAR(2),
    RegistrationYear  SMALLINT,
    Make              VARCHAR(15),
    Model             VARCHAR(15),
    BodyStyle         VARCHAR(15),
    [Year]            SMALLINT,
    VehicleType       VARCHAR(15),
    Description       VARCHAR(100),
    Created           DATETIME,
    UniqueKey         VARCHAR(22) NOT NULL
);
CREATE UNIQUE INDEX Vehicle_MVINo ON Vehicle (MVINo);
CREATE UNIQUE INDEX Vehicle_UniqueKey ON Vehicle (UniqueKey);
CREATE INDEX Vehicle_VIN ON Vehicle (VIN);
-- Serves the duplicates query (its GROUP BY and the join back) and searches by tag.
CREATE INDEX Vehicle_Duplicates ON Vehicle (RegistrationTag, RegistrationState, Make, Model, [Year]);

CREATE TABLE VehicleColor (
    VehicleKey   VARCHAR(22) NOT NULL,
    BodyLocation VARCHAR(15),
    Color        VARCHAR(3),
    UniqueKey    VARCHAR(22) NOT NULL
);
CREATE INDEX VehicleColor_VehicleKey ON VehicleColor (VehicleKey);
CREATE INDEX VehicleColor_Color ON VehicleColor (Color);
CREATE UNIQUE INDEX VehicleColor_UniqueKey ON VehicleColor (UniqueKey);

-- Commercial data of a vehicle: UniqueKey is the vehicle's own key (one row at most).
CREATE TABLE VehicleCommercial (
    CarrierName   VARCHAR(50),
    USDOTNumber   VARCHAR(10),
    GVWR          INT,
    CargoBodyType VARCHAR(15),
    BusUse        VARCHAR(15),
    HazMat        BIT NOT NULL DEFAULT 0,
    HazMatPlacard VARCHAR(10),
    UniqueKey     VARCHAR(22) NOT NULL
);
CREATE UNIQUE INDEX VehicleCommercial_UniqueKey ON VehicleCommercial (UniqueKey);

CREATE TABLE VehicleFeature (
    VehicleKey VARCHAR(22) NOT NULL,
    Feature    VARCHAR(20),
    UniqueKey  VARCHAR(22) NOT NULL
);
CREATE INDEX VehicleFeature_VehicleKey ON VehicleFeature (VehicleKey);
CREATE UNIQUE INDEX VehicleFeature_UniqueKey ON VehicleFeature (UniqueKey);

CREATE TABLE VehiclePerson (
    VehicleKey       VARCHAR(22) NOT NULL,
    PersonKey        VARCHAR(22) NOT NULL,
    RelationshipType VARCHAR(22),
    UniqueKey        VARCHAR(22) NOT NULL
);
CREATE INDEX VehiclePerson_VehicleKey ON VehiclePerson (VehicleKey);
CREATE INDEX VehiclePerson_PersonKey ON VehiclePerson (PersonKey);
CREATE UNIQUE INDEX VehiclePerson_UniqueKey ON VehiclePerson (UniqueKey);

CREATE TABLE VehicleBusiness (
    VehicleKey       VARCHAR(22) NOT NULL,
    BusinessKey      VARCHAR(22) NOT NULL,
    RelationshipType VARCHAR(22),
    UniqueKey        VARCHAR(22) NOT NULL
);
CREATE INDEX VehicleBusiness_VehicleKey ON VehicleBusiness (VehicleKey);
CREATE INDEX VehicleBusiness_BusinessKey ON VehicleBusiness (BusinessKey);
CREATE UNIQUE INDEX VehicleBusiness_UniqueKey ON VehicleBusiness (UniqueKey);

CREATE TABLE VehicleOdometer (
    VehicleKey  VARCHAR(22) NOT NULL,
    Reading     INT,
    ReadingDate DATETIME,
    UniqueKey   VARCHAR(22) NOT NULL
);
CREATE INDEX VehicleOdometer_VehicleKey ON VehicleOdometer (VehicleKey);
CREATE UNIQUE INDEX VehicleOdometer_UniqueKey ON VehicleOdometer (UniqueKey);

CREATE TABLE VehiclePicture (
    VehicleKey  VARCHAR(22) NOT NULL,
    Caption     VARCHAR(60),
    FileName    VARCHAR(255),
    TakenDate   DATETIME,
    UniqueKey   VARCHAR(22) NOT NULL
);
CREATE INDEX VehiclePicture_VehicleKey ON VehiclePicture (VehicleKey);
CREATE UNIQUE INDEX VehiclePicture_UniqueKey ON VehiclePicture (UniqueKey);

CREATE TABLE VehicleTrailer (
    VehicleKey   VARCHAR(22) NOT NULL,
    TrailerTag   VARCHAR(10),
    TrailerState VARCHAR(2),
    TrailerVIN   VARCHAR(17),
    UniqueKey    VARCHAR(22) NOT NULL
);
CREATE INDEX VehicleTrailer_VehicleKey ON VehicleTrailer (VehicleKey);
CREATE UNIQUE INDEX VehicleTrailer_UniqueKey ON VehicleTrailer (UniqueKey);

CREATE TABLE Vessel (
    MHINo              VARCHAR(15) NOT NULL,
    Name               VARCHAR(40),
    HIN                VARCHAR(12),
    USCGDocumentNumber VARCHAR(10),
    RegistrationNumber VARCHAR(10),
    RegistrationState  VARCHAR(2),
    VesselType         VARCHAR(30),
    Make               VARCHAR(30),
    Model              VARCHAR(30),
    [Year]             SMALLINT,
    Color              VARCHAR(30),
    Length             FLOAT,
    LengthType         SMALLINT,
    HullMaterial       VARCHAR(22),
    Propulsion         VARCHAR(22),
    FederalDefinition  VARCHAR(22),
    Created            DATETIME,
    UniqueKey          VARCHAR(22) NOT NULL
);
CREATE UNIQUE INDEX Vessel_MHINo ON Vessel (MHINo);
CREATE UNIQUE INDEX Vessel_UniqueKey ON Vessel (UniqueKey);
CREATE INDEX Vessel_HIN ON Vessel (HIN);
CREATE INDEX Vessel_USCGDocumentNumber ON Vessel (USCGDocumentNumber);
-- Serves the duplicates query (its GROUP BY and the join back) and searches by number.
CREATE INDEX Vessel_Duplicates ON Vessel (RegistrationNumber, RegistrationState, Make, VesselType, [Year]);

CREATE TABLE VesselEngine (
    VesselKey    VARCHAR(22) NOT NULL,
    EngineMake   VARCHAR(30),
    EngineModel  VARCHAR(30),
    SerialNumber VARCHAR(20),
    Horsepower   INT,
    FuelType     VARCHAR(15),
    EngineType   VARCHAR(15),
    UniqueKey    VARCHAR(22) NOT NULL
);
CREATE INDEX VesselEngine_VesselKey ON VesselEngine (VesselKey);
CREATE UNIQUE INDEX VesselEngine_UniqueKey ON VesselEngine (UniqueKey);

CREATE TABLE VesselPerson (
    VesselKey        VARCHAR(22) NOT NULL,
    PersonKey        VARCHAR(22) NOT NULL,
    RelationshipType VARCHAR(22),
    UniqueKey        VARCHAR(22) NOT NULL
);
CREATE INDEX VesselPerson_VesselKey ON VesselPerson (VesselKey);
CREATE INDEX VesselPerson_PersonKey ON VesselPerson (PersonKey);
CREATE UNIQUE INDEX VesselPerson_UniqueKey ON VesselPerson (UniqueKey);

CREATE TABLE VesselBusiness (
    VesselKey        VARCHAR(22) NOT NULL,
    BusinessKey      VARCHAR(22) NOT NULL,
    RelationshipType VARCHAR(22),
    UniqueKey        VARCHAR(22) NOT NULL
);
CREATE INDEX VesselBusiness_VesselKey ON VesselBusiness (VesselKey);
CREATE INDEX VesselBusiness_BusinessKey ON VesselBusiness (BusinessKey);
CREATE UNIQUE INDEX VesselBusiness_UniqueKey ON VesselBusiness (UniqueKey);
