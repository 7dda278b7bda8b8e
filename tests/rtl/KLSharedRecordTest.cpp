// Optional records shared between copies: absent reads, sharing on copy, a private copy on change.
#include <gtest/gtest.h>

#include <string>

#include "rtl/KLSharedRecord.h"

namespace {

struct TRecord {
    std::string A, B;
};

TEST(KLSharedRecord, CopiesShareTheRecordUntilOneChangesIt) {
    TKLSharedRecord<TRecord> First;
    First.Write(&TRecord::A, std::string());  // an empty value makes no record
    EXPECT_EQ(First.Get(), nullptr);
    EXPECT_EQ(First.Read(&TRecord::A), "");

    First.Write(&TRecord::A, std::string("a"));
    TKLSharedRecord<TRecord> Second = First;
    EXPECT_EQ(Second.Get(), First.Get());
    Second.Write(&TRecord::A, std::string("a"));  // the same value: still shared
    EXPECT_EQ(Second.Get(), First.Get());

    Second.Write(&TRecord::B, std::string("b"));
    EXPECT_NE(Second.Get(), First.Get());
    EXPECT_EQ(First.Read(&TRecord::B), "");
    EXPECT_EQ(Second.Read(&TRecord::A), "a");
    EXPECT_EQ(Second.Read(&TRecord::B), "b");

    TKLSharedRecord<TRecord> Third = Second;
    Second.Reset();
    EXPECT_EQ(Second.Get(), nullptr);
    EXPECT_EQ(Third.Read(&TRecord::B), "b");  // the last holder keeps the record alive
    Third = std::move(First);
    EXPECT_EQ(Third.Read(&TRecord::A), "a");
    EXPECT_EQ(Third.Read(&TRecord::B), "");
}

}  // namespace
