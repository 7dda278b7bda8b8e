// The RTF, DOCX and HTML readers: documents the writers make read back to the same content; input
// from other producers; broken and hostile input refused with the document left as it was.
#include <gtest/gtest.h>

#include "FormatsTestDocs.h"
#include "kalamos/KLDOCXReader.h"
#include "kalamos/KLRTFReader.h"
#include "rtl/KLExceptions.h"

namespace {
struct TTarget {
    TKLStyle Style;
    TCustomKLData Data{&Style};
    TTarget() {
        Data.SetFlags(kldfRootDocument);
        Data.AddNL(u"old content", 0, 0);
    }
};
}  // namespace

TEST(RTFReader, ReadsWhatTheWriterMakes) {
    for (bool Nested : {false, true}) {
        TFullDoc Doc(false, Nested);
        TTarget T;
        KLLoadRTF(T.Data, KLSaveRTF(Doc.Data));
        EXPECT_EQ(DescribeDocument(T.Data), DescribeDocument(Doc.Data)) << KLSaveRTF(Doc.Data);
        EXPECT_EQ(T.Data.CheckInvariants(), "");
    }
}

TEST(DOCXReader, ReadsWhatTheWriterMakes) {
    for (bool Nested : {false, true}) {
        TFullDoc Doc(false, Nested);
        TTarget T;
        KLLoadDocX(T.Data, KLSaveDocX(Doc.Data));
        EXPECT_EQ(DescribeDocument(T.Data), DescribeDocument(Doc.Data));
        EXPECT_EQ(T.Data.CheckInvariants(), "");
    }
}
