#include "data/StatementTrace.h"

#include "data/OwnerOnlyFiles.h"

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

std::atomic<quint64> StatementCount{0};

// Opened once per process; -1 when tracing is off or the file cannot be opened.
int TraceFile() {
    static const int fd = OpenTraceFile("ZUDARUVU_SQL_TRACE");
    return fd;
}

}  // namespace

int OpenTraceFile(const char* variable) {
    const char* path = std::getenv(variable);
    if (!path || !*path) return -1;
    return OpenOwnerOnly(QString::fromLocal8Bit(path), O_WRONLY | O_APPEND | O_CREAT);
}

void AppendTraceRecord(int fd, QByteArray record) {
    record.append('\0');
    // One locked write per record, so that records of several processes never interleave.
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

void TraceStatement(const QString& sql) {
    StatementCount.fetch_add(1, std::memory_order_relaxed);
    const int fd = TraceFile();
    if (fd >= 0) AppendTraceRecord(fd, sql.toUtf8());
}

quint64 StatementsSent() {
    return StatementCount.load(std::memory_order_relaxed);
}
