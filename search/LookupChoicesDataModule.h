#pragma once
// The lists of choices that the vehicle and vessel search frames (and the person frame's vehicle
// page) offer: named lookups of the lookup database (store value as Id, display value as
// Description, in their sort order), the models of a make, and the states. Every list is
// read-only and read on the connection of the records suite's database (program VAZ).

#include "data/QvMSAccess.h"
#include "data/QvSQLDatabase.h"

class TQvCustomConfigInfo;

class TLookupChoicesData {
public:
    // Opens every list; database errors propagate.
    explicit TLookupChoicesData(TQvCustomConfigInfo& configInfo);
    TLookupChoicesData(const TLookupChoicesData&) = delete;
    TLookupChoicesData& operator=(const TLookupChoicesData&) = delete;

    void Open();
    void Close();
    // The vehicle models of the make (its store value); none for an empty make.
    void LoadModels(const QString& make);
    // The vessel models of the make (its store value); none for an empty make.
    void LoadVesselModels(const QString& make);

    TQvSQLDatabase& VAZ() { return FVAZ; }
    // Id, Description and UniqueKey.
    TQvMSQuery& VehicleTypeChoices() { return FVehicleTypeChoices; }
    TQvMSQuery& VehicleMakeChoices() { return FVehicleMakeChoices; }
    TQvMSQuery& VesselMakeChoices() { return FVesselMakeChoices; }
    TQvMSQuery& VesselTypeChoices() { return FVesselTypeChoices; }
    TQvMSQuery& VesselColorChoices() { return FVesselColorChoices; }
    // Id and Description; a list open to values typed beside it describes a choice by its store value.
    TQvMSQuery& VehicleBodyStyleChoices() { return FVehicleBodyStyleChoices; }
    TQvMSQuery& VehicleModelChoices() { return FVehicleModelChoices; }
    TQvMSQuery& VehicleColorChoices() { return FVehicleColorChoices; }
    TQvMSQuery& VesselModelChoices() { return FVesselModelChoices; }
    // Abbreviation and Name.
    TQvMSQuery& StateChoices() { return FStateChoices; }

private:
    std::vector<TQvMSQuery*> DataSets();

    TQvSQLDatabase FVAZ;
    TQvMSQuery FVehicleTypeChoices;
    TQvMSQuery FVehicleBodyStyleChoices;
    TQvMSQuery FVehicleModelChoices;
    TQvMSQuery FVehicleColorChoices;
    TQvMSQuery FVehicleMakeChoices;
    TQvMSQuery FVesselMakeChoices;
    TQvMSQuery FVesselTypeChoices;
    TQvMSQuery FVesselColorChoices;
    TQvMSQuery FStateChoices;
    TQvMSQuery FVesselModelChoices;
};
