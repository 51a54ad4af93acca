#include "recordtypes/MasterRecordLib.h"

#include <QFileInfo>
#include <QLibrary>
#include <QScopeGuard>

namespace {

const QString NotFoundText = QStringLiteral("%1 not found");
const QString LoadErrorText = QStringLiteral("Error loading %1");
const QString NoEntryPointText = QStringLiteral("Error loading %1: it has no entry point %2.");

}  // namespace

void TMasterRecordLib::ShowRecord(const QString& folder, const QString& recordNo, const QString& userName,
                                  const QString& programName) {
    if (FBusy)
        return;
    FBusy = true;
    const auto done = qScopeGuard([this] { FBusy = false; });

    const QString path = OutsideLibraryPath(folder, FLibraryName);
    if (!QFileInfo::exists(path))
        throw EOutsideLibraryError(NotFoundText.arg(path));
    // Once loaded, a library stays: QLibrary does not unload it when the object goes.
    QLibrary library(path);
    if (!library.load())
        throw EOutsideLibraryError(LoadErrorText.arg(path));
    const auto setAppHandle = reinterpret_cast<TSetAppHandle>(library.resolve(SetAppHandleEntryPoint));
    if (!setAppHandle)
        throw EOutsideLibraryError(NoEntryPointText.arg(path, QLatin1String(SetAppHandleEntryPoint)));
    const auto linked = reinterpret_cast<TMasterRecordLinked>(library.resolve(FLinkedEntryPoint));
    if (!linked)
        throw EOutsideLibraryError(NoEntryPointText.arg(path, QLatin1String(FLinkedEntryPoint)));

    setAppHandle(OwnerWindow());
    char result[MasterRecordResultSize] = {};
    linked(recordNo.toLocal8Bit().constData(), userName.toLocal8Bit().constData(),
           programName.toLocal8Bit().constData(), result);
}

TMasterRecordLib& MNILib() {
    static TMasterRecordLib library(QStringLiteral("MNILib"), MasterNameIndexLinkedEntryPoint);
    return library;
}

TMasterRecordLib& MBILib() {
    static TMasterRecordLib library(QStringLiteral("MBILib"), MasterBusinessIndexLinkedEntryPoint);
    return library;
}
