// Byte streams: memory, read-only and file streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "rtl/KLStreams.h"

TEST(Streams, MemoryStreamReadsWritesSeeksAndGrows) {
    TMemoryStream S;
    S.WriteBuffer("abcdef", 6);
    EXPECT_EQ(S.Position(), 6);
    S.Seek(-2, soEnd);
    char Two[2];
    S.ReadBuffer(Two, 2);
    EXPECT_EQ(std::string(Two, 2), "ef");
    EXPECT_EQ(S.Read(Two, 2), 0);  // at the end
    EXPECT_THROW(S.ReadBuffer(Two, 1), EReadError);
    EXPECT_THROW(S.Seek(-1, soBeginning), EStreamError);
    S.SetPosition(8);  // past the end: a write fills the gap with zeros
    S.WriteBuffer("z", 1);
    EXPECT_EQ(S.Bytes(), (TBytes{'a', 'b', 'c', 'd', 'e', 'f', 0, 0, 'z'}));
    S.SetSize(3);
    EXPECT_EQ(S.Position(), 3);
    EXPECT_EQ(S.Size(), 3);
}

TEST(Streams, CopyFromAndReadOnlyView) {
    const TBytes Data = {1, 2, 3, 4, 5};
    TKLReadOnlyStream View(Data);
    EXPECT_THROW(View.WriteBuffer("x", 1), EWriteError);
    EXPECT_THROW(View.SetSize(0), EWriteError);
    View.SetPosition(3);
    TMemoryStream Copy;
    EXPECT_EQ(Copy.CopyFrom(View, 0), 5);  // 0 copies the whole source from its start
    EXPECT_EQ(Copy.Bytes(), Data);
    View.SetPosition(1);
    TMemoryStream Part;
    Part.CopyFrom(View, 2);
    EXPECT_EQ(Part.Bytes(), (TBytes{2, 3}));
    EXPECT_THROW(Part.CopyFrom(View, 10), EReadError);  // more than the source holds
}

TEST(Streams, FileStreamRoundTripAndOpenErrors) {
    const auto Path = std::filesystem::temp_directory_path() / "klstreams_test.bin";
    const UnicodeString Name = UTF8ToUnicode(Path.string());
    {
        TFileStream F(Name, fmCreate);
        F.WriteBuffer("hello", 5);
        F.SetPosition(0);
        char C;
        F.ReadBuffer(&C, 1);  // reading right after writing
        EXPECT_EQ(C, 'h');
        F.WriteBuffer("E", 1);  // and writing right after reading
        EXPECT_EQ(F.Size(), 5);
        F.SetSize(4);
    }
    TMemoryStream M;
    M.LoadFromFile(Name);
    EXPECT_EQ(M.Bytes(), (TBytes{'h', 'E', 'l', 'l'}));
    std::filesystem::remove(Path);
    EXPECT_THROW(TFileStream(Name, fmOpenRead), EFOpenError);
}
