// A small application built against an installed Quillon: it makes a price list from the sample shop
// database and prints it as plain text.
//   price-list SHOP.sqlite
#include <iostream>

#include "QuillonStartup.h"
#include "KLReportDocObject.h"
#include "KLReportGenerator.h"
#include "KLReportSQLiteDataProvider.h"
#include "kalamos/KLControl.h"
#include "kalamos/KLHTMLExport.h"
#include "kalamos/KLMarkdownReader.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: price-list SHOP.sqlite\n";
        return 2;
    }
    QuillonStartup();  // once, before anything else
    int Status = 0;
    {
        TKLReportSQLiteDataProvider Data(nullptr);
        Data.Open(UTF8ToUnicode(argv[1]));  // read-only

        // The template: one paragraph, repeated once per record of the root query.
        TCustomKalamos Document(nullptr);
        KLLoadMarkdown(Document.GetKLData(), u"{Name}: {Price float \"0.00\"}");
        KLReportSetRootDataQuery(Document, u"products", false);

        TKLReportGenerator Generator(nullptr);
        Generator.SetDataProvider(&Data);
        Generator.OnError = [&](TCustomKLReportGenerator*, TKLReportGeneratorError, const UnicodeString& Text,
                                TObject*, bool&) {
            std::cerr << "error: " << UnicodeToUTF8(Text) << '\n';
            Status = 1;
        };
        Generator.Execute(Document, /*InThread*/ false);
        std::cout << KLSaveText(Document.GetKLData());
    }
    QuillonShutdown();
    return Status;
}
