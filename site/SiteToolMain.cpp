// zudaruvu-site: creates and queries the embedded records-system site.

#include "data/SqlDateTime.h"
#include "site/SiteTool.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    PinLocalTimeZone();
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return TSiteTool(out, err).Run(application.arguments().mid(1));
}
