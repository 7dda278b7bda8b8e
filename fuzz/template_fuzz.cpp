// Fuzz target for report templates: the input's lines become the paragraphs of a document that is
// run as a report over two records, with a start script made of the same lines. The run must
// answer without raising, and the report must keep the document's paragraph rules.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "KLReportDataProvider.h"
#include "KLReportDocObject.h"
#include "KLReportGenerator.h"
#include "QuillonStartup.h"
#include "kalamos/KLControl.h"
#include "rtl/KLStringList.h"

namespace {

// Two records of a text field "A" and an integer field "N".
class TTwoRecords : public TKLReportQueryProcessor {
public:
    bool Execute() override { return true; }
    int32_t GetRecordCount() override { return 2; }
    bool MoveToFirstRecord() override { return (Cur = 0) == 0; }
    bool MoveToNextRecord() override { return Cur < 1 && ++Cur > 0; }
    bool MoveBy(uint32_t Distance) override { return Distance == 0 || (Cur == 0 && Distance == 1 && ++Cur); }
    TKLFieldHandle GetField(const UnicodeString& Name) override {
        return Name == u"A" ? KLIndexToHandle(0) : Name == u"N" ? KLIndexToHandle(1) : nullptr;
    }
    TKLFieldHandle GetField(int32_t Index) override {
        return Index == 0 || Index == 1 ? KLIndexToHandle(Index) : nullptr;
    }
    TKLReportFieldType GetFieldType(TKLFieldHandle F) override {
        return KLHandleToIndex(F) == 0 ? klrftText : klrftInteger;
    }
    UnicodeString GetFieldName(TKLFieldHandle F) override { return KLHandleToIndex(F) == 0 ? u"A" : u"N"; }
    UnicodeString GetAsString(TKLFieldHandle F) override {
        return KLHandleToIndex(F) == 0 ? u"a\r\nb\t{x}" : u"7";
    }
    int64_t GetAsInteger(TKLFieldHandle) override { return Cur ? -90 : 5000000000; }
    bool IsFieldEmpty(TKLFieldHandle) override { return false; }
    int32_t GetFieldCount() override { return 2; }

private:
    int Cur = 0;
};

class TProvider : public TKLReportDataProvider {
public:
    TProvider() : TKLReportDataProvider(nullptr) {}
    std::unique_ptr<TKLReportQueryProcessor> CreateQueryProcessor(const UnicodeString& Query) override {
        if (Query != u"R") return nullptr;
        return std::make_unique<TTwoRecords>();
    }
};

void RunTemplate(const UnicodeString& Text, bool WithRoot) {
    TCustomKalamos Control(nullptr);
    TCustomKLData& Data = Control.GetKLData();
    Data.SetFlags(kldfRootDocument);
    Data.AddTextNLW(Text, 0, 0, 0);
    TStringList Script;
    Script.SetText(Text);
    KLReportSetScript(Control, klrsOnStart, &Script, false);
    if (WithRoot) KLReportSetRootDataQuery(Control, u"R", false);
    TProvider Provider;
    TKLReportGenerator Generator(nullptr);
    Generator.SetDataProvider(&Provider);
    Generator.Variables().Add(u"v=1");
    Generator.Execute(Control, false);
    if (!Data.CheckInvariants().empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    QuillonStartup();
    const UnicodeString Text = UTF8ToUnicode(std::string_view(reinterpret_cast<const char*>(Data), Size));
    RunTemplate(Text, false);
    RunTemplate(Text, true);
    return 0;
}
