// Builds the site that the test processes of one ctest run copy instead of each building its own.
#include "site/SiteRoutines.h"
#include "tests/support/SiteFixture.h"

#include <QCoreApplication>
#include <QDir>

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: zud_build_test_site FOLDER\n";
        return 2;
    }
    try {
        const QString folder = QString::fromLocal8Bit(argv[1]);
        const QString partial = folder + QStringLiteral(".part");
        QDir(partial).removeRecursively();
        QDir(folder).removeRecursively();
        if (!QDir().mkpath(partial))
            throw std::runtime_error("cannot create the folder");
        RegisterSiteRoutines();
        TSiteBuilder().Build(partial, TTestSite::SmallSiteOptions());
        // Renamed once complete, so that no test copies half a site.
        if (!QDir().rename(partial, folder))
            throw std::runtime_error("cannot rename the built site");
    } catch (const std::exception& error) {
        std::cerr << "The test site was not built: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
