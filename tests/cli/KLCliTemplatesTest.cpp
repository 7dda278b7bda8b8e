// A template written as office programs and people write it comes out of a run with its codes
// filled and its layout kept: page setup, heading, link, repeated header row, borderless table.
#include <gtest/gtest.h>

#include "KLCliTestSupport.h"
#include "kalamos/KLZipReader.h"

TEST(KLCliTemplates, ReportsKeepTheTemplatesLayout) {
    TKLCliScratch Dir;
    // The same letter twice, as HTML and as RTF. In both, the code {%Who} of the heading is cut in
    // two, by spans or by groups, but its halves look alike, so it must still be filled. The HTML
    // page of 279.4 mm by 215.9 mm is 11 by 8.5 inches, which at 1440 twips an inch gives the
    // 15840 by 12240 that the RTF states.
    const std::string Templates[] = {
        Dir.Write(
            "letter.html",
            "<html><head><style>@page {size: 279.4mm 215.9mm; margin: 20mm}</style></head><body>"
            "<h1>Letter to <span>{%W</span><span>ho}</span></h1><p>See <a href=\"https://example.com/\">our "
            "site</a>.</p><table><thead><tr><th>Item</th></tr></thead><tr><td>{%Who}</td></tr></table>"
            "</body></html>"),
        Dir.Write("letter.rtf",
                  "{\\rtf1{\\stylesheet{\\s1 heading 1;}}\\paperw15840\\paperh12240\\landscape\n"
                  "\\pard\\s1{\\b Letter to \\{%W}{\\b\\insrsid7 ho\\}}\\par\n"
                  "\\pard See {\\field{\\*\\fldinst HYPERLINK \"https://example.com/\"}{\\fldrslt our "
                  "site}}.\\par\n"
                  "\\trowd\\trhdr\\cellx3000\\pard\\intbl Item\\cell\\row\\trowd\\cellx3000\\pard\\intbl "
                  "\\{%Who\\}\\cell\\row\\pard\\par}"),
    };
    for (const std::string& Template : Templates) {
        SCOPED_TRACE(Template);
        const std::string Docx = Dir.Path("report.docx");
        TKLCliResult R = KLCliTestRun({"run", Template, "--var", "Who=Anna", "-o", Docx});
        // Both templates write to the same report.docx, so a failed run has to end the test here,
        // before an earlier document is read as its result.
        ASSERT_EQ(R.Status, 0) << R.Err;
        EXPECT_EQ(R.Err, "");
        const std::string Bytes = KLCliTestReadFile(Docx);
        TKLZipReader Zip(Bytes);
        const std::string Doc = Zip.Read("word/document.xml");
        // One list serves both templates. The leading > ties a text to the start of its run:
        // ">Anna" matches the table cell but not the heading, where a blank comes before the name.
        for (const char* E : {"<w:pgSz w:w=\"15840\" w:h=\"12240\" w:orient=\"landscape\"/>",
                              "<w:pStyle w:val=\"Heading1\"/>", ">Letter to Anna</w:t>", ">Anna</w:t>",
                              "<w:hyperlink r:id=\"rIdLink1\">", "<w:tblHeader/>", "<w:top w:val=\"nil\"/>"})
            EXPECT_NE(Doc.find(E), std::string::npos) << E << "\n" << Doc;
        EXPECT_EQ(Doc.find("{%"), std::string::npos) << Doc;
    }
}
