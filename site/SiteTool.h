#pragma once
// The zudaruvu-site command line: "init" creates a site, "query" runs one statement on a
// site's database through the embedded backend and prints the rows, "serve" answers SQL
// Server clients on the site's databases.

#include <QStringList>
#include <QTextStream>

class TSiteTool {
public:
    TSiteTool(QTextStream& out, QTextStream& err) : FOut(out), FErr(err) {}

    // The arguments without the program's name. Answers the exit status: 0 done, 1 failed,
    // 2 bad usage.
    int Run(const QStringList& arguments);

private:
    void Init(const QStringList& arguments);
    void Query(const QStringList& arguments);
    void Serve(const QStringList& arguments);

    QTextStream& FOut;
    QTextStream& FErr;
};
