// Entry point of every test program. Suites of the report system start the library as an application
// does (KL_TEST_STARTUP), so that its registrations are in place before the first test.
#include <gtest/gtest.h>

#ifdef KL_TEST_STARTUP
#include "QuillonStartup.h"

namespace {
class KLTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override { QuillonStartup(); }
    void TearDown() override { QuillonShutdown(); }
};
}  // namespace
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
#ifdef KL_TEST_STARTUP
    ::testing::AddGlobalTestEnvironment(new KLTestEnvironment);
#endif
    return RUN_ALL_TESTS();
}
