// ModelTestSupport.h — small report tables and documents built in code for the table-model tests.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KLReportTable.h"
#include "ReportTableFixtures.h"
#include "kalamos/KLData.h"
#include "kalamos/KLEdit.h"
#include "rtl/KLComponentStream.h"

// A merge of the fixture table: top-left cell and spans.
struct TTestMerge {
    int Row, Col, ColSpan, RowSpan;
};

// A report table of its own document data (not inserted), with merged cells.
struct TTestTable {
    TKLStyle Style;
    TCustomKLData Data{&Style};
    std::unique_ptr<TKLReportTableItemInfo> Table;

    TTestTable(int Rows, int Cols, const std::vector<TTestMerge>& Merges = {})
        : Table(std::make_unique<TKLReportTableItemInfo>(Rows, Cols, &Data)) {
        for (const TTestMerge& M : Merges) Table->MergeCells(M.Row, M.Col, M.ColSpan, M.RowSpan);
    }
    TKLReportTableItemInfo& operator*() const { return *Table; }
    TKLReportTableItemInfo* operator->() const { return Table.get(); }
};

// An editor whose document holds one report table (after a text paragraph).
struct TTestEditor : TKLTestReportTableEditor {
    explicit TTestEditor(int Rows = 3, int Cols = 4) : TKLTestReportTableEditor(Rows, Cols) {}
};

// An object attached to a variable line that counts how many of its kind are alive.
class TCountedObject : public TObject {
public:
    static int Alive;
    TCountedObject() { ++Alive; }
    ~TCountedObject() override { --Alive; }
};

// Two visualizer kinds of the tests' own, registered by name while a test needs them.
class TTestVisualizerA : public TKLReportCustomValueVisualizer {
    KL_DECLARE_CLASS(TTestVisualizerA, TKLReportCustomValueVisualizer)
public:
    using TKLReportCustomValueVisualizer::TKLReportCustomValueVisualizer;
    int Width = 0;
};
class TTestVisualizerB : public TKLReportCustomValueVisualizer {
    KL_DECLARE_CLASS(TTestVisualizerB, TKLReportCustomValueVisualizer)
public:
    using TKLReportCustomValueVisualizer::TKLReportCustomValueVisualizer;
    UnicodeString Caption;
};

// Registers the two test visualizer kinds for the lifetime of the object.
struct TTestVisualizerClasses {
    TTestVisualizerClasses();
    ~TTestVisualizerClasses();
};

// The component stream of an object's published properties, as the stream dump's text (UTF-8).
std::string DumpPublished(const TPersistent& Instance);
// Reads into Instance a property list that Write writes (its end is added).
void ReadWritten(TPersistent& Instance, const std::function<void(TWriter&)>& Write);
