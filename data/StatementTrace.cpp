#include "data/StatementTrace.h"

#include <QByteArray>

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

std::atomic<quint64> StatementCount{0};

// Opened once per process; -1 when tracing is off or the file cannot be opened.
int TraceFile() {
    static const int fd = [] {
        const char* path = std::getenv("ZUDARUVU_SQL_TRACE");
        if (!path || !*path) return -1;
        return ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    }();
    return fd;
}

}  // namespace

void TraceStatement(const QString& sql) {
    StatementCount.fetch_add(1, std::memory_order_relaxed);
    const int fd = TraceFile();
    if (fd < 0) return;
    QByteArray record = sql.toUtf8();
    record.append('\0');
    // One locked write per statement, so that records of several processes never interleave.
    ::flock(fd, LOCK_EX);
    const char* data = record.constData();
    qsizetype left = record.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written <= 0) break;
        data += written;
        left -= written;
    }
    ::flock(fd, LOCK_UN);
}

quint64 StatementsSent() {
    return StatementCount.load(std::memory_order_relaxed);
}
