// libFuzzer target: any text as T-SQL through the embedded backend, as `zudaruvu-site query`
// and the endpoint's clients send it: translated and run on a small site, inside a
// transaction that is rolled back, each input given a fraction of a second.
#include "data/QvErrors.h"
#include "data/embedded/SqliteSession.h"
#include "site/fuzz/FuzzSite.h"

#include <chrono>
#include <cstdint>

// The site is made before the first input, so that no input is charged with its time.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    TFuzzSite::Instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::unique_ptr<TSqlSession> session =
        OpenEmbeddedSession(TFuzzSite::Instance().DatabaseFolder(), QStringLiteral("MNI"));
    const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    session->SetCancelCheck([deadline] { return std::chrono::steady_clock::now() > deadline; });
    try {
        session->StartTransaction();
        TParams params;
        const auto result = session->Execute(sql, params);
        while (result->Next()) {
            for (int i = 0; i < static_cast<int>(result->Columns().size()); ++i)
                result->Value(i);
        }
    } catch (const EQvError&) {
    }
    try {
        if (session->InTransaction())
            session->Rollback();
    } catch (const EQvError&) {
    }
    return 0;
}
