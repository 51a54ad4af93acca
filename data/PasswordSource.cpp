#include "data/PasswordSource.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

namespace {

const char* const PasswordVariable = "ZUDARUVU_PASSWORD";
// Longer is no password but a wrong file.
constexpr qsizetype MaxPasswordBytes = 1024;

// The controlling terminal with echo off for as long as it lives.
class TSilentTerminal {
public:
    TSilentTerminal() : FFile(std::fopen("/dev/tty", "r+e")) {
        if (!FFile)
            return;
        const int fd = ::fileno(FFile);
        FEchoing = ::tcgetattr(fd, &FSaved) == 0;
        if (FEchoing) {
            termios silent = FSaved;
            silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            ::tcsetattr(fd, TCSAFLUSH, &silent);
        }
    }
    ~TSilentTerminal() {
        if (!FFile)
            return;
        if (FEchoing)
            ::tcsetattr(::fileno(FFile), TCSAFLUSH, &FSaved);
        std::fclose(FFile);
    }
    TSilentTerminal(const TSilentTerminal&) = delete;
    TSilentTerminal& operator=(const TSilentTerminal&) = delete;

    FILE* File() const { return FFile; }
    // Written past the stream, which only reads; a prompt that does not show is no failure.
    void Show(const QByteArray& text) const {
        if (::write(::fileno(FFile), text.constData(), static_cast<size_t>(text.size())) < 0)
            return;
    }

private:
    FILE* FFile;
    termios FSaved{};
    bool FEchoing = false;
};

// The process's environment as it was handed over at start, which /proc/PID/environ shows
// whatever the C library's list of variables says since.
std::pair<char*, char*> EnvironmentBlock() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    // The fields after the program's name, which may hold blanks; env_start and env_end are
    // the 50th and 51st of all.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).trimmed().split(' ');
    if (fields.size() < 49)
        return {};
    return {reinterpret_cast<char*>(fields[47].toULongLong()),
            reinterpret_cast<char*>(fields[48].toULongLong())};
}

// Overwrites every value of name in the environment block and in the C library's list.
void EraseFromEnvironment(const char* name) {
    if (char* value = std::getenv(name))
        std::memset(value, 0, std::strlen(value));
    const size_t length = std::strlen(name);
    const auto [start, end] = EnvironmentBlock();
    for (char* entry = start; entry < end;) {
        const size_t size = ::strnlen(entry, static_cast<size_t>(end - entry));
        if (size > length && std::strncmp(entry, name, length) == 0 && entry[length] == '=')
            std::memset(entry + length + 1, 0, size - length - 1);
        entry += size + 1;
    }
    ::unsetenv(name);
}

std::optional<QString> TakeFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    std::optional<QString> secret;
    if (value)
        secret = QString::fromLocal8Bit(value);
    EraseFromEnvironment(name);
    return secret;
}

int DescriptorNumber(const QString& option, const QString& text) {
    bool ok = false;
    const int fd = text.toInt(&ok);
    if (!ok || fd < 0)
        throw EPasswordOptionError(option + QStringLiteral(" needs the number of an open file descriptor."));
    return fd;
}

using TInput = std::unique_ptr<FILE, decltype(&std::fclose)>;

// The first line of input as a password; describe names the input in messages.
QString PasswordLine(FILE* input, const QString& describe) {
    const std::optional<QString> line = ReadInputLine(input, MaxPasswordBytes);
    if (!line || line->isEmpty())
        throw EQvError(QStringLiteral("No password in %1.").arg(describe));
    if (line->toLocal8Bit().size() >= MaxPasswordBytes)
        throw EQvError(QStringLiteral("The first line of %1 is too long for a password.").arg(describe));
    return *line;
}

QString ReadDescriptor(int fd) {
    const QString describe = QStringLiteral("file descriptor %1").arg(fd);
    // The user name may come from stdin too: both through the same buffer.
    if (fd == STDIN_FILENO)
        return PasswordLine(stdin, describe);
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        throw EQvError(QStringLiteral("No %1 is open to read the password from.").arg(describe));
    const TInput input(::fdopen(copy, "r"), &std::fclose);
    if (!input) {
        ::close(copy);
        throw EQvError(QStringLiteral("Cannot read the password from %1.").arg(describe));
    }
    // Unbuffered: whatever follows the line stays in the descriptor for its owner.
    std::setvbuf(input.get(), nullptr, _IONBF, 0);
    return PasswordLine(input.get(), describe);
}

QString ReadFile(const QString& fileName) {
    const TInput input(std::fopen(QFile::encodeName(fileName).constData(), "re"), &std::fclose);
    struct stat status {};
    if (!input || ::fstat(::fileno(input.get()), &status) != 0)
        throw EQvError(
            QStringLiteral("Cannot read the password file %1: %2").arg(fileName, qt_error_string(errno)));
    if (status.st_mode & (S_IRGRP | S_IROTH))
        throw EQvError(
            QStringLiteral("The password file %1 can be read by other accounts; make it readable by "
                           "its owner only (chmod 600 %1).")
                .arg(fileName));
    return PasswordLine(input.get(), QStringLiteral("the password file ") + fileName);
}

}  // namespace

TPasswordSource TPasswordSource::TakeFrom(QStringList& arguments, const QString& option,
                                          bool fromEnvironment) {
    TPasswordSource source;
    // First, so that the environment is cleared whatever else is wrong with the arguments.
    if (fromEnvironment)
        source.FEnvironment = TakeFromEnvironment(PasswordVariable);
    const QString fdOption = option + QStringLiteral("-fd");
    const QString fileOption = option + QStringLiteral("-file");
    for (qsizetype at = 0; at < arguments.size();) {
        const QString argument = arguments.at(at);
        if (argument != fdOption && argument != fileOption) {
            ++at;
            continue;
        }
        if (at + 1 >= arguments.size())
            throw EPasswordOptionError(argument + QStringLiteral(" needs a value."));
        if (argument == fdOption)
            source.FDescriptor = DescriptorNumber(argument, arguments.at(at + 1));
        else
            source.FFile = arguments.at(at + 1);
        arguments.remove(at, 2);
    }
    if (source.FDescriptor >= 0 && !source.FFile.isEmpty())
        throw EPasswordOptionError(QStringLiteral("Give %1 or %2, not both.").arg(fdOption, fileOption));
    return source;
}

std::optional<QString> TPasswordSource::TakeGiven() {
    if (FTaken)
        return std::nullopt;
    FTaken = true;
    if (FDescriptor >= 0)
        return ReadDescriptor(FDescriptor);
    if (!FFile.isEmpty())
        return ReadFile(FFile);
    return std::exchange(FEnvironment, std::nullopt);
}

std::optional<QString> TPasswordSource::Read(const QString& prompt) {
    if (std::optional<QString> given = TakeGiven())
        return given;
    return ReadSecretFromTerminal(prompt);
}

std::optional<QString> ReadInputLine(FILE* input, qsizetype maxBytes) {
    QByteArray line;
    while (line.size() < maxBytes) {
        const int c = std::fgetc(input);
        if (c == '\n')
            break;
        if (c == EOF) {
            if (line.isEmpty())
                return std::nullopt;
            break;
        }
        line.append(static_cast<char>(c));
    }
    if (line.endsWith('\r'))
        line.chop(1);
    const QString text = QString::fromLocal8Bit(line);
    line.fill('\0');
    return text;
}

std::optional<QString> ReadSecretFromTerminal(const QString& prompt) {
    const TSilentTerminal terminal;
    if (!terminal.File()) {
        std::fputs("No terminal to read the password from; give it with --password-fd or --password-file.\n",
                   stderr);
        return std::nullopt;
    }
    // On the terminal itself, where the answer comes from, whatever stderr is.
    terminal.Show(prompt.toLocal8Bit());
    std::optional<QString> secret = ReadInputLine(terminal.File());
    terminal.Show("\n");
    return secret;
}
