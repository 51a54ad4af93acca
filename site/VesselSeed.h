#pragma once
// Vessels of the master vessel index (VAZ.MasterIndexes.Vessel) with their engines, links
// to persons and businesses and the references of other modules.

#include "site/MasterSeries.h"
#include "site/MergeFieldCatalog.h"
#include "site/ReferenceSeed.h"

struct TVesselEngine {
    QString Make, Model, Serial, Fuel, Type;
    int Horsepower = 0;
};

struct TVessel {
    QString Name, Hin, UscgNumber, Registration, RegistrationState, Type, Make, Model, Color;
    QString HullMaterial, Propulsion, FederalDefinition;  // choice keys
    std::optional<double> Year;
    double Length = 0;
    double Created = 0;
    std::vector<TVesselEngine> Engines;
    std::vector<qint64> Persons;
    std::vector<qint64> Businesses;
};

class TVesselSeed : public IMasterRecords<TVessel> {
public:
    TVesselSeed(TSeedContext& context, TReferenceSeed& references);
    void Run();

    TVessel Fresh(qint64 index) override;
    void Shape(TVessel& vessel, int role) override;
    TVessel Derive(const TVessel& first, qint64 index, int role) override;
    void Write(const TVessel& vessel, qint64 index, const TEmission& emission) override;

private:
    TVesselEngine NewEngine();

    TSeedContext& C;
    TReferenceSeed& FReferences;
    std::vector<TConfiguredMergeField> FMergeFields;
    TBulkTable& FVessels;
    TBulkTable& FEngines;
    TBulkTable& FPersonLinks;
    TBulkTable& FBusinessLinks;
};
