// KLReportSingleFieldCells.h — cells whose whole content is one data field code, filled without the
// item traversal.
//
// Nearly every cell a rule generates holds one text item with a code such as {Amount} and nothing
// else. Such a cell is filled with the steps the traversal takes for it: the cell's attributes (its
// hint, visualizer and colour-scale values), then the field's value in place of the code, with the same
// field event, errors and error texts. What it skips is the work around them: the scan of the text, the
// dispatch of the code, the pending text and the event wrapping, and the look-up of the field, which is
// made once while the session's data levels stay. Any other cell, a field that is not found (whose
// error the traversal reports) and a generator class of the application's (which may override the
// steps) go the ordinary way.
#pragma once
#include <cstdint>
#include <vector>

#include "rtl/KLUnicode.h"
#include "KLReportRun.h"
#include "KLReportTypes.h"

class TCustomKLReportGenerator;
class TKLReportGenerationSession;
class TKLReportQueryProcessor;
class TKLReportTableCellData;

class TKLSingleFieldCells {
public:
    explicit TKLSingleFieldCells(const TCustomKLReportGenerator& Generator);

    // Fills Cell when its content is one data field code whose field is found; Filled tells whether it
    // was (otherwise nothing has changed). The proceed flag.
    [[nodiscard]] bool Fill(TKLReportRun Run, TKLReportTableCellData& Cell,
                            TKLReportGenerationSession& Session, bool& Filled);

private:
    struct TFoundField {
        UnicodeString Name;
        TKLReportQueryProcessor* Processor;
        TKLFieldHandle Field;
    };
    bool FEnabled;
    uint64_t FLevelsVersion = 0;       // the session's levels the fields were found on
    std::vector<TFoundField> FFields;  // a few: the fields of one table's rows
    size_t FNext = 0;                  // where the next look-up starts: cells come in the same order

    // The processor and field Name finds on the session's current levels; null when it finds none.
    const TFoundField* Find(TKLReportRun Run, std::u16string_view Name, TKLReportGenerationSession& Session);
};
