// KLReportFunctions.h — aggregate functions over a rectangle of cross-tab cells.
//
// Cross-tab summaries ("sum", "average", "count", ...) are computed over the cells that the current
// summary covers, seen through IKLReportValueMatrix. Nine aggregates are built in; more come as
// plug-ins registered by name with the plug-in registry, and a plug-in takes precedence over a
// built-in of the same name.
#pragma once
#include <functional>

#include "rtl/KLObject.h"
#include "rtl/KLUnicode.h"
#include "rtl/Variant.h"
#include "KLReportPlugins.h"
#include "KLReportTypes.h"

// The cells of a cross-tab summary and their values. The cross-tab working data implements it.
class IKLReportValueMatrix {
public:
    virtual ~IKLReportValueMatrix() = default;
    // The rows and columns the summary covers, inclusive; an empty range has first > last.
    virtual void GetRange(int& FirstRow, int& LastRow, int& FirstCol, int& LastCol) = 0;
    // For each column of the row, the record whose values fill the cell, or a negative number for an
    // empty cell. The array itself is handed out; callers only read it.
    virtual const TKLReportIntegerArray& GetIndexes(int Row) = 0;
    // The values of one value field, one per record.
    virtual const TKLReportVariantArray& GetValues(int FieldIndex) = 0;
    virtual TKLReportFieldType GetFieldType(int FieldIndex) = 0;
    // True once the rows are assigned and the matrix can be read.
    virtual bool IsReady() = 0;
    // The index of the value field of that name, -1 when there is none.
    virtual int GetValueID(const UnicodeString& Name) = 0;
};

enum TKLReportFunction {
    klrfMin,
    klrfMax,
    klrfSum,
    klrfAverage,
    klrfVarS,
    klrfVarP,
    klrfStDevS,
    klrfStDevP,
    klrfCount,
    klrfCustomCalculator  // a plug-in
};

// "min", "max", "sum", "average", "var.s", "var.p", "stdev.s", "stdev.p", "count", and "" for a plug-in.
extern const char16_t* const KLReportFunctionStr[klrfCustomCalculator + 1];

// The base of aggregate plug-ins.
class TKLReportCustomAggregateFunctionCalculator : public TObject {
public:
    // Computes the aggregate over value field ValueID of the matrix into Res; false when it cannot
    // be calculated.
    virtual bool CalculateFunction(const UnicodeString& FunctionName, IKLReportValueMatrix& Ifc, int ValueID,
                                   Variant& Res) = 0;
    // The kind of the result for an argument field of kind ParamFieldType.
    virtual TKLReportFieldType GetFunctionFieldType(const UnicodeString& FunctionName,
                                                    TKLReportFieldType ParamFieldType) = 0;
};

// Finds an aggregate by name, ignoring case: a registered plug-in first (Func klrfCustomCalculator),
// then the built-ins (Calculator nullptr). False when neither has that name.
bool GetAggregateFunction(const UnicodeString& Name, TKLReportFunction& Func,
                          TKLReportCustomAggregateFunctionCalculator*& Calculator);

// Computes a built-in aggregate over value field FieldIndex; Res is null when the result is false.
// Cells are visited row by row, left to right. Empty cells, and cells whose value is null or
// unassigned, are passed over ("count" counts every cell that has a record). A value that cannot be
// taken as a number makes the aggregate answer false.
bool CalculateAggregateFunction(TKLReportFunction Func, IKLReportValueMatrix& Matrix, int FieldIndex,
                                Variant& Res);

// The kind of a built-in's result over a field of kind FieldType: klrftUnknown unless the field is
// an integer or float field; then "min", "max" and "sum" keep the field's kind, "count" is an
// integer, and the others are floats.
TKLReportFieldType GetFunctionFieldType(TKLReportFunction Func, TKLReportFieldType FieldType);

// Calls Visit(Value) for the value of every filled cell of the matrix's range whose value is neither
// null nor unassigned, in visiting order. Shared by the built-ins and the aggregate plug-ins.
void ForEachMatrixValue(IKLReportValueMatrix& Matrix, int FieldIndex,
                        const std::function<void(const Variant&)>& Visit);
