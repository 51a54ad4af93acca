-- The lookup database: named lookups, their choices (store value and display value) and
-- the choices' details (the models of a make), and the states.

CREATE TABLE CfgLookups (
    LookupName          VARCHAR(60) NOT NULL,
    Description         VARCHAR(100),
    EntryFromLookUpOnly BIT NOT NULL DEFAULT 1,
    UniqueKey           VARCHAR(22) NOT NULL
);
CREATE UNIQUE INDEX CfgLookups_LookupName ON CfgLookups (LookupName);
CREATE UNIQUE INDEX CfgLookups_UniqueKey ON CfgLookups (UniqueKey);

CREATE TABLE CfgLookupChoices (
    UniqueFKey   VARCHAR(22) NOT NULL,
    StoreValue   VARCHAR(100) NOT NULL,
    DisplayValue VARCHAR(100),
    SortOrder    INT,
    Enabled      BIT NOT NULL DEFAULT 1,
    UniqueKey    VARCHAR(22) NOT NULL
);
CREATE INDEX CfgLookupChoices_UniqueFKey ON CfgLookupChoices (UniqueFKey, SortOrder);
CREATE INDEX CfgLookupChoices_StoreValue ON CfgLookupChoices (StoreValue);
CREATE UNIQUE INDEX CfgLookupChoices_UniqueKey ON CfgLookupChoices (UniqueKey);

CREATE TABLE CfgLookupChoiceDetails (
    UniqueFKey   VARCHAR(22) NOT NULL,
    StoreValue   VARCHAR(100) NOT NULL,
    DisplayValue VARCHAR(100),
    SortOrder    INT,
    Enabled      BIT NOT NULL DEFAULT 1,
    UniqueKey    VARCHAR(22) NOT NULL
);
CREATE INDEX CfgLookupChoiceDetails_UniqueFKey ON CfgLookupChoiceDetails (UniqueFKey, SortOrder);
CREATE UNIQUE INDEX CfgLookupChoiceDetails_UniqueKey ON CfgLookupChoiceDetails (UniqueKey);

CREATE TABLE CfgStates (
    Abbreviation VARCHAR(2) NOT NULL,
    Name         VARCHAR(40),
    SortOrder    INT,
    UniqueKey    VARCHAR(22) NOT NULL
);
CREATE UNIQUE INDEX CfgStates_UniqueKey ON CfgStates (UniqueKey);
