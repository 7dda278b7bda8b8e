// KLReportRun.h — the run side of a generator: the operations its modules call while a run is going.
//
// An application uses a generator's published interface (settings, events, Execute). The modules of a
// run (field codes and kinds, commands, the table pass, cells, the expression callbacks) also report
// errors and progress, turn data queries into processors, read fields, write error texts and hand each
// kind of work to the generator's step for it; those operations only make sense inside a run, so they
// are reached through this view and not through the generator's public members. A TKLReportRun is a
// handle on its generator, as cheap as a reference; the session of a run hands it out
// (TKLReportGenerationSession::Run).
#pragma once
#include <cstdint>
#include <memory>

#include "rtl/KLUnicode.h"
#include "rtl/Variant.h"
#include "KLReportDataProvider.h"  // TKLFieldHandle
#include "KLReportGenerator.h"

class TCustomKalamos;
class TCustomKLData;
class TKLExpressionCalculator;
class TKLReportGenerationSession;
class TKLReportQueryProcessor;
class TKLReportTableCellData;
class TKLReportTableItemInfo;
class TKLRowGenerationCustomRule;
class TKLTableCellData;

class TKLReportRun {
public:
    explicit TKLReportRun(TCustomKLReportGenerator& AGenerator) : FGenerator(&AGenerator) {}

    // The generator's published side: settings, texts, variables and the application's events.
    TCustomKLReportGenerator& Generator() const { return *FGenerator; }

    // --- reports
    // Raises OnError; the handler's proceed answer (true without a handler).
    [[nodiscard]] bool ShowError(TKLReportGeneratorError ErrorCode, TObject* RelatedObject,
                                 const UnicodeString& RelatedText) const {
        return FGenerator->ShowError(ErrorCode, RelatedObject, RelatedText);
    }
    // Reports a failed expression of Calc (nil: the run has no calculator): klrExpressionParserError
    // when it did not parse, klrExpressionEvaluationError otherwise, with Calc as related object.
    [[nodiscard]] bool ShowExpressionError(TKLExpressionCalculator* Calc,
                                           const UnicodeString& RelatedText) const;
    // Raises OnDataQueryProgress; the handler's proceed answer (true without a handler).
    [[nodiscard]] bool ShowDataQueryProgress(TKLRowGenerationCustomRule* Rule, TKLReportTableCellData* Cell,
                                             TKLReportProgressStep Step, int Level, int Percent) const {
        return FGenerator->ShowDataQueryProgress(Rule, Cell, Step, Level, Percent);
    }
    // One step of the progress of a record loop, called after record RecNo (0-based) is applied. With
    // a known count it reports the share of records done, (RecNo + 1) * 100 div RecordCount, whenever
    // that share grows; with an unknown count -1 for the first record and every 1001st after it.
    // LastPercent starts at 0 (then ends at 100 and goes into the loop's klrpsFinished report),
    // StepCounter at 0. The rule is never passed on.
    [[nodiscard]] bool StepIt(TKLRowGenerationCustomRule* Rule, TKLReportTableCellData* Cell, int Level,
                              int& LastPercent, int& StepCounter, int64_t RecNo, int64_t RecordCount,
                              bool CountKnown) const {
        return FGenerator->StepIt(Rule, Cell, Level, LastPercent, StepCounter, RecNo, RecordCount,
                                  CountKnown);
    }

    // --- data
    // The one place where data queries become processors. DataQuery is the query as the template
    // writes it: the route (OnCreateQueryProcessor; a prefix of letters, "_" and "-" ended by ":";
    // "field:" for a nested processor from a field of an enclosing record; a registered prefix; or the
    // DataProvider for a query without prefix, a leading ":" dropped) is decided from this text, and
    // the field codes are replaced afterwards, in the part that follows the prefix, so that no data
    // value can choose a processor; a value that lands inside a quoted text of the query has its
    // single quotes doubled. ProcessedQuery (optional) receives the query with its codes replaced
    // (what OnCreateQueryProcessor and OnProcessRecord see). Result: the proceed flag; a nil
    // processor with true is no error here: the caller reports klrgeNoQueryProcessor itself.
    [[nodiscard]] bool CreateQueryProcessor(const UnicodeString& DataQuery,
                                            TKLReportGenerationSession& Session,
                                            std::unique_ptr<TKLReportQueryProcessor>& QueryProcessor,
                                            UnicodeString* ProcessedQuery = nullptr) const {
        return FGenerator->CreateQueryProcessor(DataQuery, Session, QueryProcessor, ProcessedQuery);
    }
    // Raises OnGetField, then reads the field's current value (null for an empty field).
    Variant GetAsVariantFromQueryProcessor(TKLReportQueryProcessor& QueryProcessor, TKLFieldHandle Field,
                                           TKLReportGenerationSession& Session,
                                           const UnicodeString& QueryName,
                                           const UnicodeString& FieldName) const {
        return FGenerator->GetAsVariantFromQueryProcessor(QueryProcessor, Field, Session, QueryName,
                                                          FieldName);
    }
    // The run's calculator; nil outside a run.
    TKLExpressionCalculator* Calculator() const { return FGenerator->Calculator(); }

    // --- texts
    // The texts in force: during a run the copy taken when it started, otherwise the generator's.
    const TKLReportGeneratorTexts& Texts() const { return FGenerator->RunTexts(); }
    const UnicodeString& Text(TKLReportGeneratorTextItem Item) const { return FGenerator->Text(Item); }
    // Writes an error text where a field code was. KLData nil (string mode): Msg goes into S at Pos
    // (1-based) and Pos moves past it. Otherwise Msg is inserted as text at (ItemNo, Pos) in the
    // generator's ErrorColor, and ItemNo and Pos end just after it.
    void InsertErrorMsg(TCustomKLData* KLData, int& ItemNo, int& Pos, const UnicodeString& Msg,
                        UnicodeString& S) const {
        FGenerator->InsertErrorMsg(KLData, ItemNo, Pos, Msg, S);
    }

    // --- the generator's steps (TCustomKLReportGenerator's protected virtuals)
    // One field code, handed to the handler of its kind (KLReportGetFieldCodeKind). Document mode: KLData,
    // ItemNo and Pos (1-based, where the code was; the code is already removed from the text); the step may
    // split the item, leaves ItemNo and Pos just after what it wrote, and sets ItemDeleted when it deleted or
    // replaced the item at ItemNo. String mode: KLData nil, ItemNo -1, the value goes into S at Pos and Pos
    // moves past it. Code is the whole text between the braces, untrimmed, quote included.
    [[nodiscard]] bool DoInsertField(TCustomKLData* KLData, int& ItemNo, int& Pos, const UnicodeString& Code,
                                     TKLReportGenerationSession& Session, UnicodeString& S,
                                     bool& ItemDeleted) const {
        return FGenerator->DoInsertField(KLData, ItemNo, Pos, Code, Session, S, ItemDeleted);
    }
    // Runs a script (nil or empty: nothing). Ok tells whether the script ran without error.
    [[nodiscard]] bool ExecuteScript(const TStrings* Script, TKLReportGenerationSession& Session,
                                     bool& Ok) const {
        return FGenerator->ExecuteScript(Script, Session, Ok);
    }
    // The whole run of a root document whose settings hold a root data query.
    [[nodiscard]] bool ProcessMainDataQuery(TCustomKalamos& Control,
                                            TKLReportGenerationSession& Session) const {
        return FGenerator->ProcessMainDataQuery(Control, Session);
    }
    // The pass over a report table at ItemNo of KLData: it processes the table's cells itself. It may
    // replace the item (ItemDeleted) and leaves ItemNo at the last item of what it produced.
    [[nodiscard]] bool TablePass(TCustomKLData& KLData, int& ItemNo, TKLReportTableItemInfo& Table,
                                 TKLReportGenerationSession& Session, bool& ItemDeleted) const {
        return FGenerator->TablePass(KLData, ItemNo, Table, Session, ItemDeleted);
    }
    // The attributes of a table cell, processed once, when the traversal enters the cell's document.
    [[nodiscard]] bool ProcessCellAttributes(TKLTableCellData& Cell,
                                             TKLReportGenerationSession& Session) const {
        return FGenerator->ProcessCellAttributes(Cell, Session);
    }

private:
    TCustomKLReportGenerator* FGenerator;
};
