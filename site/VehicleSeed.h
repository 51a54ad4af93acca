#pragma once
// Vehicles of the master vehicle index (VAZ.MasterIndexes.Vehicle) with their colours,
// features, commercial data, odometer readings, pictures, trailers, links to persons and
// businesses, and the references of other modules.

#include "site/MasterSeries.h"
#include "site/MergeFieldCatalog.h"
#include "site/ReferenceSeed.h"

struct TVehicleCommercial {
    QString Carrier, UsDot, CargoBody, BusUse, Placard;
    std::optional<double> Gvwr;
    bool HazMat = false;
};

struct TVehicle {
    QString Vin, Tag, TagState, Make, Model, Style, Type, Description;
    std::optional<double> RegistrationYear, Year;
    double Created = 0;
    std::vector<std::pair<QString, QString>> Colors;  // (body location, colour)
    QStringList Features;
    std::optional<TVehicleCommercial> Commercial;
    std::vector<std::pair<double, double>> Odometer;  // (reading, date)
    QStringList Pictures;
    QString TrailerTag;
    std::vector<std::pair<qint64, QString>> Persons;  // (person index, relationship)
    std::vector<qint64> Businesses;
};

class TVehicleSeed : public IMasterRecords<TVehicle> {
public:
    TVehicleSeed(TSeedContext& context, TReferenceSeed& references);
    void Run();

    TVehicle Fresh(qint64 index) override;
    void Shape(TVehicle& vehicle, int role) override;
    TVehicle Derive(const TVehicle& first, qint64 index, int role) override;
    void Write(const TVehicle& vehicle, qint64 index, const TEmission& emission) override;

private:
    TVehicleCommercial NewCommercial(const TVehicle& vehicle);
    QString NewVin();

    TSeedContext& C;
    TReferenceSeed& FReferences;
    std::vector<TConfiguredMergeField> FMergeFields;
    TBulkTable& FVehicles;
    TBulkTable& FColors;
    TBulkTable& FFeatures;
    TBulkTable& FCommercial;
    TBulkTable& FOdometer;
    TBulkTable& FPictures;
    TBulkTable& FTrailers;
    TBulkTable& FPersonLinks;
    TBulkTable& FBusinessLinks;
};
