// KLReportRootQuery.cpp — the document repeated per root record, between its header and footer.
#include "KLReportRootQuery.h"

#include <memory>

#include "kalamos/KLControl.h"
#include "rtl/KLStreams.h"
#include "rtl/KLStrings.h"
#include "KLReportCommands.h"
#include "KLReportDataProvider.h"
#include "KLReportDocObject.h"
#include "KLReportFieldCodes.h"
#include "KLReportGenerationSession.h"
#include "KLReportGenerator.h"

namespace {

const char16_t* const HeaderMarker = u"{$header}";
const char16_t* const FooterMarker = u"{$footer}";

// A text item that is a paragraph by itself and begins with Marker.
bool IsMarker(const TCustomKLData& Data, int i, const UnicodeString& Marker) {
    if (Data.GetItemStyle(i) < 0 || !Data.IsParaStart(i)) return false;
    if (i + 1 < Data.ItemCount() && !Data.IsParaStart(i + 1)) return false;
    const UnicodeString& Text = Data.GetItemTextW(i);
    return Text.size() >= Marker.size() && AnsiCompareText(Text.substr(0, Marker.size()), Marker) == 0;
}

bool RunScript(TKLReportRun Run, TCustomKalamos& Kalamos, TKLReportScript Script,
               TKLReportGenerationSession& Session) {
    bool Ok = true;
    return ExecuteScript(Run, KLReportGetScript(Kalamos, Script), Session, Ok);
}

// Items First..Last of the document in the native format, in a new stream.
std::unique_ptr<TKLMemoryStream> SaveRange(TCustomKalamos& Kalamos, int First, int Last) {
    auto Stream = std::make_unique<TKLMemoryStream>();
    Kalamos.SaveKLFItemRangeToStream(*Stream, First, Last);
    return Stream;
}

// Pastes a saved part at the end of the document and processes it; Start is where it begins.
bool AppendAndProcess(TKLReportRun Run, TCustomKalamos& Kalamos, TKLMemoryStream& Stream,
                      TKLReportGenerationSession& Session, int& Start) {
    Start = Kalamos.ItemCount();
    Stream.SetPosition(0);
    Kalamos.InsertKLFFromStream(Stream, Start);
    if (Kalamos.ItemCount() == Start) return true;
    return KLReportEnumItems(Run, Kalamos.GetKLData(), Session, Start);
}

// The document with no current root record: the repeated part goes, the rest is processed once.
bool ProcessWithoutRecords(TKLReportRun Run, TCustomKalamos& Kalamos, TKLReportGenerationSession& Session) {
    int First = 0, Last = -1;
    GetRepeatedPart(Kalamos, First, Last);
    if (Last >= First) Kalamos.DeleteItems(First, Last - First + 1);
    if (Kalamos.ItemCount() == 0) return true;
    return KLReportEnumItems(Run, Kalamos.GetKLData(), Session, 0);
}

// One copy of the repeated part per record, then the footer and the header. The root level is the
// innermost level of the session.
bool ProcessRecords(TKLReportRun Run, TCustomKalamos& Kalamos, TKLReportGenerationSession& Session,
                    const UnicodeString& DataQuery, bool PageBreaks) {
    TKLReportGenerationSessionItem& Level = Session.Last();
    TKLReportQueryProcessor& Processor = *Level.QueryProcessor;
    int First = 0, Last = -1;
    GetRepeatedPart(Kalamos, First, Last);
    const int64_t RecordCount = Processor.GetRecordCount();
    const bool CountKnown = RecordCount != KLReportRecordCountNotAvailable;
    if (RecordCount == 0) {
        if (Last >= First) Kalamos.DeleteItems(First, Last - First + 1);
        if (Kalamos.ItemCount() == 0) return true;
        return KLReportEnumItems(Run, Kalamos.GetKLData(), Session, 0);
    }
    std::unique_ptr<TKLMemoryStream> Header, Footer;
    if (First >= 1) Header = SaveRange(Kalamos, 0, First - 1);
    if (Last + 1 < Kalamos.ItemCount()) {
        Footer = SaveRange(Kalamos, Last + 1, Kalamos.ItemCount() - 1);
        Kalamos.DeleteItems(Last + 1, Kalamos.ItemCount() - Last - 1);
    }
    if (First >= 1) Kalamos.DeleteItems(0, First);
    std::unique_ptr<TKLMemoryStream> Body = SaveRange(Kalamos, 0, Kalamos.ItemCount() - 1);

    int InsertPos = 0, LastPercent = 0, StepCounter = 0;
    if (CountKnown && !Run.ShowDataQueryProgress(nullptr, nullptr, klrpsApplying, 1, 0)) return false;
    bool Proceed = true;
    for (int64_t RecNo = 0; RecNo < RecordCount; ++RecNo) {
        Level.RecNo = static_cast<int>(RecNo);
        if (!RunScript(Run, Kalamos, klrsBeforeRecord, Session)) return false;
        if (RecNo > 0) {
            Body->SetPosition(0);
            Kalamos.InsertKLFFromStream(*Body, InsertPos);
            if (PageBreaks && InsertPos < Kalamos.ItemCount())
                Kalamos.SetPageBreaksBeforeItems(InsertPos, true);
        }
        if (Run.Generator().OnProcessRecord)
            Run.Generator().OnProcessRecord(&Run.Generator(), DataQuery, nullptr, nullptr, &Session,
                                            static_cast<int>(RecNo), &Processor);
        if (InsertPos < Kalamos.ItemCount() &&
            !KLReportEnumItems(Run, Kalamos.GetKLData(), Session, InsertPos))
            return false;
        InsertPos = Kalamos.ItemCount();
        if (!RunScript(Run, Kalamos, klrsAfterRecord, Session)) return false;
        Proceed = Run.StepIt(nullptr, nullptr, 1, LastPercent, StepCounter, RecNo, RecordCount, CountKnown);
        if (!Proceed || !Processor.MoveToNextRecord()) break;
    }
    // A stop asked for by a progress answer still gets the finished report, and ends the run there.
    if (!Run.ShowDataQueryProgress(nullptr, nullptr, klrpsFinished, 1, Proceed ? 100 : LastPercent) ||
        !Proceed)
        return false;
    Body.reset();
    int Start = 0;
    if (Footer && !AppendAndProcess(Run, Kalamos, *Footer, Session, Start)) return false;
    if (Header) {
        if (!AppendAndProcess(Run, Kalamos, *Header, Session, Start)) return false;
        // Processed last, with the last record current; it goes back to the top.
        if (Kalamos.ItemCount() > Start) {
            std::unique_ptr<TKLMemoryStream> Done = SaveRange(Kalamos, Start, Kalamos.ItemCount() - 1);
            Kalamos.DeleteItems(Start, Kalamos.ItemCount() - Start);
            Done->SetPosition(0);
            Kalamos.InsertKLFFromStream(*Done, 0);
        }
    }
    return true;
}

}  // namespace

void GetRepeatedPart(TCustomKalamos& Kalamos, int& First, int& Last) {
    TCustomKLData& Data = Kalamos.GetKLData();
    First = 0;
    for (int i = 0; i < Data.ItemCount(); ++i)
        if (IsMarker(Data, i, HeaderMarker)) {
            Kalamos.DeleteItems(i, 1);
            First = i;
            break;
        }
    Last = Data.ItemCount() - 1;
    // Searched whenever something lies below the header, so a footer right after it is found too.
    for (int i = Last; i >= First; --i)
        if (IsMarker(Data, i, FooterMarker)) {
            Kalamos.DeleteItems(i, 1);
            Last = i - 1;
            break;
        }
}

bool ProcessMainDataQuery(TKLReportRun Run, TCustomKalamos& Kalamos, TKLReportGenerationSession& Session) {
    const UnicodeString Written = KLReportGetRootDataQuery(Kalamos);
    const bool PageBreaks = KLReportGetPageBreaksBetweenCopies(Kalamos);
    std::unique_ptr<TKLReportQueryProcessor> Processor;
    UnicodeString DataQuery = Written;
    if (!Run.CreateQueryProcessor(Written, Session, Processor, &DataQuery)) return false;
    if (!Processor) {
        if (!Run.ShowError(klrgeNoQueryProcessor, &Kalamos, DataQuery)) return false;
    } else {
        if (!Run.ShowDataQueryProgress(nullptr, nullptr, klrpsExecutingQuery, Session.Count() + 1, 0))
            return false;
        if (!Processor->Execute()) {
            Processor.reset();
            if (!Run.ShowError(klrgeQueryExecution, &Kalamos, DataQuery)) return false;
        }
    }
    if (!RunScript(Run, Kalamos, klrsOnStart, Session)) return false;
    bool Result;
    if (!Processor) {
        // No records to repeat: the body goes, header and footer are processed once.
        Result = ProcessWithoutRecords(Run, Kalamos, Session);
    } else {
        Session.Push(std::move(Processor), nullptr, nullptr, UnicodeString());
        const int Depth = Session.Count();
        try {
            Result = ProcessRecords(Run, Kalamos, Session, DataQuery, PageBreaks);
        } catch (...) {
            if (Session.Count() == Depth) Session.Pop(false);
            throw;
        }
        if (Session.Count() == Depth) Session.Pop(false);
    }
    if (!Result) return false;
    return RunScript(Run, Kalamos, klrsOnEnd, Session);
}
