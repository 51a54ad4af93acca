#include "recordtypes/MasterIndexIntf.h"

#include <QLibrary>

#include <map>
#include <memory>

namespace {

class TMasterIndexLib final : public IMasterIndexLib {
public:
    explicit TMasterIndexLib(const QString& path) {
        QLibrary library(path);
        if (!library.load())
            throw EOutsideLibraryError(library.errorString());
        FGetMasterIndexes = reinterpret_cast<TGetMasterIndexes>(library.resolve(GetMasterIndexesEntryPoint));
        if (!FGetMasterIndexes)
            throw EOutsideLibraryError(library.errorString());
    }

    IMasterIndexes& MasterIndexes() override {
        IMasterIndexes& masterIndexes = *FGetMasterIndexes();
        // An object that is not ready still serves; it only goes without its owner window.
        if (masterIndexes.Initialize() == 0)
            masterIndexes.SetOwnerWindow(OwnerWindow());
        return masterIndexes;
    }

private:
    TGetMasterIndexes FGetMasterIndexes = nullptr;
};

}  // namespace

IMasterIndexLib& MasterIndexLib(const QString& folder) {
    // One wrapper per library file: a program uses one site, and so one.
    static std::map<QString, std::unique_ptr<TMasterIndexLib>> wrappers;
    const QString path = OutsideLibraryPath(folder, QStringLiteral("MasterIndexLib"));
    auto& wrapper = wrappers[path];
    if (!wrapper)
        wrapper = std::make_unique<TMasterIndexLib>(path);
    return *wrapper;
}
