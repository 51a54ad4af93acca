#pragma once
// A site's TDS endpoint (zudaruvu-site serve) run as a process of its own on a free
// loopback port, and a site whose connections all go through it.

#include "tests/support/SiteFixture.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class TTdsEndpoint {
public:
    // The endpoint's SQL login; the password holds what connection strings must quote.
    static const QString LoginName;
    static const QString Password;

    // Serves the site in siteFolder with every request traced to the log, on port (0: any free one),
    // with more options for serve; wrapper runs it (such as prlimit with its arguments).
    explicit TTdsEndpoint(const QString& siteFolder, quint16 port = 0, const QStringList& options = {},
                          const QStringList& wrapper = {});
    ~TTdsEndpoint();
    TTdsEndpoint(const TTdsEndpoint&) = delete;
    TTdsEndpoint& operator=(const TTdsEndpoint&) = delete;

    quint16 Port() const { return FPort; }
    qint64 ProcessId() const { return FProcess.processId(); }
    // Whether the process is alive (not ended, not a zombie), asked of the system.
    bool IsRunning() const;
    // An ADO connection string to database through the endpoint, the password quoted the ADO way.
    QString ConnectionString(const QString& database) const;
    // What the endpoint has logged so far (logins, disconnects, every request).
    QString Log() const;
    // How many log lines so far contain text.
    int LogLines(const QString& text) const;
    // How many clients have left so far, their sessions ended and their locks dropped.
    int Departures() const;
    // Waits (up to ten seconds) until more than departures clients have left.
    void WaitForDepartures(int departures) const;
    // Stops the endpoint; answers its summary line.
    QString Stop();

private:
    QTemporaryDir FFolder;
    QProcess FProcess;
    quint16 FPort = 0;
};

// Points the site file and every ConnectLib row of site at the endpoint.
void ServeSiteThrough(const TTestSite& site, const TTdsEndpoint& endpoint);

// A suite whose tests share one copy of the test site, served by one endpoint.
class TServedSiteTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        FSite = TTestSite::Shared().Copy().release();
        FEndpoint = new TTdsEndpoint(FSite->Folder());
    }
    static void TearDownTestSuite() {
        delete FEndpoint;
        delete FSite;
    }

    static inline TTestSite* FSite = nullptr;
    static inline TTdsEndpoint* FEndpoint = nullptr;
};
