#pragma once
// Call stacks for the merge log and crash reports: captured as addresses where an error
// is raised (cheap), resolved to modules, source files, functions and lines on demand.

#include <QStringList>

#include <memory>

class TCallStack {
public:
    // The stack of the caller.
    static TCallStack Capture();

    // A table whose columns are separated by "|": three heading lines, one line per frame
    // (address, module, unit, function, line), and a closing line.
    QStringList Lines() const;

private:
    struct TFrames;
    std::shared_ptr<const TFrames> FFrames;
};
