#include "merge/MergeHooks.h"

#include "data/QvErrors.h"

#include <cstdio>

QString ErrorMessage(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const EQvError& qvError) {
        return qvError.Message();
    } catch (const std::exception& other) {
        return QString::fromLocal8Bit(other.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void TMergeHooks::WriteErrorToStdErr(std::exception_ptr error) {
    WriteMessageToStdErr(ErrorMessage(error));
}

void TMergeHooks::WriteMessageToStdErr(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}
