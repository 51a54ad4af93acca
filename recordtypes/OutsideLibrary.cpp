#include "recordtypes/OutsideLibrary.h"

#include <QDir>

namespace {

std::function<TOwnerWindowHandle()>& OwnerWindowProvider() {
    static std::function<TOwnerWindowHandle()> provider;
    return provider;
}

}  // namespace

QString OutsideLibraryPath(const QString& folder, const QString& name) {
    return QDir::cleanPath(QDir(folder).absoluteFilePath(QStringLiteral("lib%1.so").arg(name)));
}

void SetOwnerWindowProvider(std::function<TOwnerWindowHandle()> provider) {
    OwnerWindowProvider() = std::move(provider);
}

TOwnerWindowHandle OwnerWindow() {
    const auto& provider = OwnerWindowProvider();
    return provider ? provider() : 0;
}
