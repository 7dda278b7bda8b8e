// The test environment of the report system's suites: starts the library as an application does
// (KL_TEST_STARTUP), so that its registrations are in place before the first test.
#pragma once
#include <gtest/gtest.h>

#ifdef KL_TEST_STARTUP
#include "QuillonStartup.h"

class KLTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override { QuillonStartup(); }
    void TearDown() override { QuillonShutdown(); }
};

inline void KLAddStartupEnvironment() {
    ::testing::AddGlobalTestEnvironment(new KLTestEnvironment);
}
#else
inline void KLAddStartupEnvironment() {}
#endif
