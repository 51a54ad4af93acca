#include "recordtypes/CMTFPIntf.h"

#include "data/CostMeter.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <map>
#include <memory>

namespace {

const QString LoadErrorText = QStringLiteral("Error loading CMTFP.DLL: %1\r\nLibrary path: %2");
const QString CompareErrorText =
    QStringLiteral("The fingerprint matcher could not compare two minutiae texts (error %1).");

// Closes a matcher handle when it goes.
class TMatcherHandle {
public:
    TMatcherHandle(TFP_Open open, TFP_Close close) : FHandle(open()), FClose(close) {}
    ~TMatcherHandle() { FClose(FHandle); }
    TMatcherHandle(const TMatcherHandle&) = delete;
    TMatcherHandle& operator=(const TMatcherHandle&) = delete;
    void* Get() const { return FHandle; }

private:
    void* FHandle;
    TFP_Close FClose;
};

}  // namespace

TFingerprintLib::TFingerprintLib(const QString& folder) {
    const QString path = OutsideLibraryPath(folder, QLatin1String(FingerprintLibraryName));
    // Without the folder's copy the system's library search path may still hold one.
    QLibrary library(QFileInfo::exists(path) ? path : QFileInfo(path).fileName());
    if (!library.load())
        throw EOutsideLibraryError(LoadErrorText.arg(library.errorString(), QDir::cleanPath(folder)));
    FOpen = reinterpret_cast<TFP_Open>(library.resolve("FP_Open"));
    FVerify = reinterpret_cast<TFP_Verify>(library.resolve("FP_Verify"));
    FClose = reinterpret_cast<TFP_Close>(library.resolve("FP_Close"));
    if (!FOpen || !FVerify || !FClose)
        throw EOutsideLibraryError(library.errorString());
}

int TFingerprintLib::Compare(const QString& first, const QString& second) const {
    const TCostScope cost(TCost::Fingerprints);
    const TMatcherHandle handle(FOpen, FClose);
    int score = 0;
    if (const int result = FVerify(handle.Get(), WideText(first), WideText(second), &score); result != 0)
        throw EOutsideLibraryError(CompareErrorText.arg(result));
    return score;
}

const TFingerprintLib& FingerprintLib(const QString& folder) {
    // One matcher per folder: a program uses one site, and so one.
    static std::map<QString, std::unique_ptr<TFingerprintLib>> matchers;
    auto& matcher = matchers[QDir::cleanPath(folder)];
    if (!matcher)
        matcher = std::make_unique<TFingerprintLib>(folder);
    return *matcher;
}
