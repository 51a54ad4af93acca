#include "data/StatementTrace.h"

#include "data/OwnerOnlyFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

std::atomic<quint64> StatementCount{0};

// The recorders alive; statements may be sent on several threads (the site's endpoint).
std::mutex RecordersMutex;
std::vector<QStringList*> Recorders;
std::atomic<bool> Recording{false};

void Record(const QString& sql) {
    if (!Recording.load(std::memory_order_relaxed))
        return;
    const std::lock_guard lock(RecordersMutex);
    for (QStringList* statements : Recorders)
        statements->append(sql);
}

// Opened once per process; -1 when tracing is off or the file cannot be opened.
int TraceFile() {
    static const int fd = OpenTraceFile("ZUDARUVU_SQL_TRACE");
    return fd;
}

}  // namespace

int OpenTraceFile(const char* variable) {
    const char* path = std::getenv(variable);
    if (!path || !*path)
        return -1;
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
        if (written <= 0)
            break;
        data += written;
        left -= written;
    }
    ::flock(fd, LOCK_UN);
}

void TraceStatement(const QString& sql) {
    StatementCount.fetch_add(1, std::memory_order_relaxed);
    Record(sql);
    const int fd = TraceFile();
    if (fd >= 0)
        AppendTraceRecord(fd, sql.toUtf8());
}

quint64 StatementsSent() {
    return StatementCount.load(std::memory_order_relaxed);
}

TStatementRecorder::TStatementRecorder() {
    const std::lock_guard lock(RecordersMutex);
    Recorders.push_back(&FStatements);
    Recording = true;
}

TStatementRecorder::~TStatementRecorder() {
    const std::lock_guard lock(RecordersMutex);
    std::erase(Recorders, &FStatements);
    Recording = !Recorders.empty();
}

QStringList TStatementRecorder::Statements() const {
    const std::lock_guard lock(RecordersMutex);
    return FStatements;
}
