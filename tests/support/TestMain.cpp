// Test entry point: GoogleTest first, then the Qt application object (the desktop program's
// own in the shell's suite), which is not created while ctest only lists the tests.
#include <gtest/gtest.h>

#include <memory>

#if defined(ZUD_TEST_APP)
#include "app/ZudApplication.h"
using TTestApplication = TZudApplication;
#elif defined(ZUD_TEST_GUI)
#include <QApplication>
using TTestApplication = QApplication;
#else
#include <QCoreApplication>
using TTestApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<TTestApplication> app;
    if (!GTEST_FLAG_GET(list_tests)) {
        app = std::make_unique<TTestApplication>(argc, argv);
    }
    return RUN_ALL_TESTS();
}
