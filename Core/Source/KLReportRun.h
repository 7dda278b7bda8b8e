// KLReportRun.h — the run side of a generator: the operations its modules call while a run is going.
//
// An application uses a generator's published interface (settings, events, Execute). The modules of a
// run (field codes and kinds, commands, the table pass, cells, the expression callbacks) also report
// errors and progress, turn data queries into processors, read fields and write error texts; those
// operations only make sense inside a run, so they are reached through this view and not through the
// generator's public members. A TKLReportRun is a handle on its generator, as cheap as a reference:
// the session of a run hands it out (TKLReportGenerationSession::Run).
#pragma once
#include <cstdint>
#include <memory>

#include "rtl/KLUnicode.h"
#include "rtl/Variant.h"
#include "KLReportGenerator.h"

class TCustomKLData;
class TKLReportGenerationSession;
class TKLReportQueryProcessor;
class TKLReportTableCellData;
class TKLRowGenerationCustomRule;

class TKLReportRun {
public:
    explicit TKLReportRun(TCustomKLReportGenerator& AGenerator) : FGenerator(&AGenerator) {}

    // The generator's published side: settings, texts, variables and the application's events.
    TCustomKLReportGenerator& Generator() const { return *FGenerator; }

    // Raises OnError; the handler's proceed answer (true without a handler).
    [[nodiscard]] bool ShowError(TKLReportGeneratorError ErrorCode, TObject* RelatedObject,
                                 const UnicodeString& RelatedText) const {
        return FGenerator->ShowError(ErrorCode, RelatedObject, RelatedText);
    }
    // Raises OnDataQueryProgress; the handler's proceed answer (true without a handler).
    [[nodiscard]] bool ShowDataQueryProgress(TKLRowGenerationCustomRule* Rule, TKLReportTableCellData* Cell,
                                             TKLReportProgressStep Step, int Level, int Percent) const {
        return FGenerator->ShowDataQueryProgress(Rule, Cell, Step, Level, Percent);
    }
    // One step of the progress of a record loop (TCustomKLReportGenerator::StepIt).
    [[nodiscard]] bool StepIt(TKLRowGenerationCustomRule* Rule, TKLReportTableCellData* Cell, int Level,
                              int& LastPercent, int& StepCounter, int64_t RecNo, int64_t RecordCount,
                              bool CountKnown) const {
        return FGenerator->StepIt(Rule, Cell, Level, LastPercent, StepCounter, RecNo, RecordCount,
                                  CountKnown);
    }
    // The one place where data queries become processors (TCustomKLReportGenerator::CreateQueryProcessor).
    [[nodiscard]] bool CreateQueryProcessor(const UnicodeString& DataQuery,
                                            TKLReportGenerationSession& Session,
                                            std::unique_ptr<TKLReportQueryProcessor>& QueryProcessor,
                                            UnicodeString* ProcessedQuery = nullptr) const {
        return FGenerator->CreateQueryProcessor(DataQuery, Session, QueryProcessor, ProcessedQuery);
    }

private:
    TCustomKLReportGenerator* FGenerator;
};
