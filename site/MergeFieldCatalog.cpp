#include "site/MergeFieldCatalog.h"

const std::vector<TConfiguredMergeField>& MergeFieldCatalog() {
    static const std::vector<TConfiguredMergeField> catalog = {
        // Persons: the supporting tables of the person database, then the other modules.
        {"MNI", "MNI", "MNI_ADD", "ECSOID"},
        {"MNI", "MNI", "MNI_AKA", "ECSOID"},
        {"MNI", "MNI", "MNI_ID", "MNINo"},
        {"MNI", "MNI", "MNI_OCCU", "ECSOID"},
        {"MNI", "MNI", "MNI_PHONE", "MNINo"},
        {"MNI", "MNI", "MNI_RELATION", "MNINo"},
        {"MNI", "MNI", "MNI_RELATION", "RelatedMNINo"},
        {"MNI", "MNI", "MNI_SMT", "ECSOID"},
        {"MNI", "MNI", "MNI_SNAM", "ECSOID"},
        {"MNI", "MNI", "MNIBiometrics", "MNINO"},
        // The merge log keeps the number a person had when merged away.
        {"MNI", "MNI", "MNI_LOG", "OLD_MNINO", false},
        {"MNI", "MBI", "MBI_CONTACT", "MNINo"},
        {"MNI", "VAZ", "SpecialTracking", "MNINo"},
        {"MNI", "VAZ", "Warrant", "MNINo"},
        {"MNI", "VAZ", "FieldInterview", "MNINo"},
        {"MNI", "VAZ", "Citation", "MNINo"},
        {"MNI", "VAZ", "Trespass", "MNINo"},
        {"MNI", "OFFENSE", "OffensePerson", "MNINo"},
        {"MNI", "OFFENSE", "OffenseArrest", "MNINo"},
        {"MNI", "OFFENSE", "OffenseProperty", "OwnerMNINo"},
        {"MNI", "CAD", "CallPerson", "MNINo"},
        {"MNI", "CAD", "PremiseContact", "MNINo"},
        {"MNI", "MCT_WEB", "MobileFieldReport", "MNINo"},
        // Businesses.
        {"MBI", "MBI", "MBI_CONTACT", "ECSOBID"},
        {"MBI", "MBI", "MBI_ALARM", "ECSOBID"},
        {"MBI", "MNI", "MNI_OCCU", "ECSOBID"},
        {"MBI", "VAZ", "Trespass", "MBINo"},
        {"MBI", "OFFENSE", "OffenseBusiness", "MBINo"},
        {"MBI", "CAD", "CallBusiness", "MBINo"},
        // Vehicles.
        {"MVI", "VAZ", "Citation", "MVINo"},
        {"MVI", "VAZ", "Tow", "MVINo"},
        {"MVI", "OFFENSE", "OffenseVehicle", "MVINo"},
        {"MVI", "CAD", "CallVehicle", "MVINo"},
        // Vessels.
        {"MHI", "VAZ", "MarineInspection", "MHINo"},
        {"MHI", "OFFENSE", "OffenseVessel", "MHINo"},
        {"MHI", "CAD", "CallVessel", "MHINo"},
    };
    return catalog;
}

std::vector<TConfiguredMergeField> MergeFieldsOf(const QString& mergeType) {
    std::vector<TConfiguredMergeField> fields;
    for (const TConfiguredMergeField& field : MergeFieldCatalog()) {
        if (field.MergeType == mergeType && field.Include)
            fields.push_back(field);
    }
    return fields;
}

QString FieldInTurn(const std::vector<TConfiguredMergeField>& fields, qint64 ordinal) {
    return fields.empty() ? QString() : fields[static_cast<size_t>(ordinal) % fields.size()].Id();
}
