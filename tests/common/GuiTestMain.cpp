// Entry point of the test programs that show windows. They run inside a QApplication on Qt's offscreen
// platform (unless the caller chose another platform), so that no display is needed, with the dialog
// test driver's hooks installed: a dialog or a message box that no test scripted fails the test, and a
// watchdog closes whatever a test left open.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QByteArray>

#include "TestStartup.h"
#include "vcl/testing/KLDialogTesting.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        mkdir(KL_TEST_XDG_DIR, 0700);
        chmod(KL_TEST_XDG_DIR, 0700);
        qputenv("XDG_RUNTIME_DIR", KL_TEST_XDG_DIR);
    }
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest's discovery at build time) needs no window system.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    QApplication App(argc, argv);
    KLInstallDialogTestHooks([](const std::string& Message) { ADD_FAILURE() << Message; });
    KLAddStartupEnvironment();
    int Result = RUN_ALL_TESTS();
    KLRemoveDialogTestHooks();
    return Result;
}
