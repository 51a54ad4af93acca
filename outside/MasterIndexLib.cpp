// The master-index library: one master-index object with a vehicle and a vessel index,
// each opening its records of VAZ.

#include "outside/OutsideExport.h"
#include "outside/RecordViewer.h"
#include "recordtypes/OutsideEntryPoints.h"

#include <type_traits>

namespace {

class TMasterIndexes;

class TMasterIndex final : public IMasterIndex {
public:
    TMasterIndex(const TMasterIndexes& owner, TMasterRecordKind kind)
        : FOwner(owner), FKind(std::move(kind)) {}
    void ShowRecord(const char16_t* recordNo) override;

private:
    const TMasterIndexes& FOwner;
    TMasterRecordKind FKind;
};

class TMasterIndexes final : public IMasterIndexes {
public:
    int Initialize() override { return 0; }
    IMasterIndex* VehicleIndex() override { return &FVehicles; }
    IMasterIndex* VesselIndex() override { return &FVessels; }
    void SetUserName(const char16_t* userName) override { FUserName = QString::fromUtf16(userName); }
    void SetOwnerWindow(TOwnerWindowHandle ownerWindow) override { FOwnerWindow = ownerWindow; }

    const QString& UserName() const { return FUserName; }
    TOwnerWindowHandle OwnerWindow() const { return FOwnerWindow; }

private:
    QString FUserName;
    TOwnerWindowHandle FOwnerWindow = 0;
    TMasterIndex FVehicles{*this,
                           {QStringLiteral("Vehicle"), QStringLiteral("VAZ"),
                            QStringLiteral("SELECT * FROM MasterIndexes.Vehicle WHERE MVINo = :RecordNo")}};
    TMasterIndex FVessels{*this,
                          {QStringLiteral("Vessel"), QStringLiteral("VAZ"),
                           QStringLiteral("SELECT * FROM MasterIndexes.Vessel WHERE MHINo = :RecordNo")}};
};

void TMasterIndex::ShowRecord(const char16_t* recordNo) {
    try {
        ShowMasterRecord(FKind, QString::fromUtf16(recordNo), FOwner.UserName(), {}, FOwner.OwnerWindow());
    } catch (...) {
        // Nothing may leave the library; the window tells what went wrong when there is one.
    }
}

}  // namespace

ZUD_OUTSIDE_EXPORT IMasterIndexes* GetMasterIndexes() {
    static TMasterIndexes masterIndexes;
    return &masterIndexes;
}
static_assert(std::is_same_v<decltype(&GetMasterIndexes), TGetMasterIndexes>);
