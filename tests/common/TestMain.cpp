// Entry point of every test program. Suites of the report system start the library as an application
// does (KL_TEST_STARTUP), so that its registrations are in place before the first test.
#include <gtest/gtest.h>

#include "TestStartup.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    KLAddStartupEnvironment();
    return RUN_ALL_TESTS();
}
