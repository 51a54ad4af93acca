#include "data/CallStack.h"

#include <QFileInfo>
#include <QHash>

#include <dlfcn.h>
#include <boost/stacktrace.hpp>

#include <mutex>

struct TCallStack::TFrames {
    boost::stacktrace::stacktrace Trace;
};

namespace {

const QString Rule = QStringLiteral(
    "|------------------|----------------|------------------------|--------------------------------|------|");

QString ModuleOf(const void* address) {
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName();
}

// Resolving a frame reads the debug information of its module, which takes milliseconds; the
// same few places fail over and over, so each address is resolved once in the process.
QString FrameLine(const boost::stacktrace::frame& frame) {
    static std::mutex mutex;
    static QHash<const void*, QString> resolved;
    const std::lock_guard lock(mutex);
    auto line = resolved.constFind(frame.address());
    if (line == resolved.constEnd())
        line = resolved.insert(
            frame.address(), QStringLiteral("|%1|%2|%3|%4|%5|")
                                 .arg(QStringLiteral("0x%1").arg(reinterpret_cast<quintptr>(frame.address()),
                                                                 16, 16, QLatin1Char('0')),
                                      ModuleOf(frame.address()),
                                      QFileInfo(QString::fromStdString(frame.source_file())).fileName(),
                                      QString::fromStdString(frame.name()))
                                 .arg(frame.source_line()));
    return *line;
}

}  // namespace

TCallStack TCallStack::Capture() {
    TCallStack stack;
    // Skip this function's own frame.
    stack.FFrames = std::make_shared<TFrames>(TFrames{boost::stacktrace::stacktrace(1, 64)});
    return stack;
}

QStringList TCallStack::Lines() const {
    QStringList lines{QStringLiteral("Call stack:"),
                      QStringLiteral("|Address           |Module          |Unit                    "
                                     "|Procedure                       |Line  |"),
                      Rule};
    if (FFrames) {
        for (const boost::stacktrace::frame& frame : FFrames->Trace)
            lines.append(FrameLine(frame));
    }
    lines.append(Rule);
    return lines;
}
