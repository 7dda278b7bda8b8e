// KLReportValueRange.h — what visualizers and colour scales share: a value range that widens to the
// values met, the text that yields each cell's value, and a stable id by which cells refer to the item;
// and the collection base that hands out those ids.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "rtl/KLLists.h"
#include "rtl/KLPersistent.h"
#include "rtl/Variant.h"

// Id of a visualizer or colour scale; -1 means none.
using TKLValueVisualizerId = int32_t;

// The source of random ids: a value from 0 up to Range - 1. The default is a generator of each thread's
// own, so that threaded report runs never share one.
using TKLIdRandomFunction = std::function<int32_t(int32_t Range)>;
// Installs Function as the id source for every thread (an empty function restores the default) and
// returns the previous one. Meant for tests that need a known sequence of draws.
TKLIdRandomFunction KLSetIdRandomFunction(TKLIdRandomFunction Function);
// One draw from the current id source.
int32_t KLIdRandom(int32_t Range);

// The value range of a visualizer or a colour scale, and its id.
class TKLReportCustomValueVisualizerBase : public TCollectionItem {
    KL_DECLARE_CLASS(TKLReportCustomValueVisualizerBase, TCollectionItem)
public:
    explicit TKLReportCustomValueVisualizerBase(TCollection* Collection);

    UnicodeString Name;         // shown in lists and dialogs
    Variant MinValue = Null();  // lower end of the range
    Variant MaxValue = Null();  // upper end of the range
    bool AutoMinValue = true;   // MinValue is lowered to every smaller value met
    bool AutoMaxValue = true;   // MaxValue is raised to every greater value met
    UnicodeString ValueString;  // the text whose value, computed for each cell, the item shows

    // The id as it stands: -1 until the first GetId (or until one is read from a stream).
    TKLValueVisualizerId Id() const { return FId; }
    // The id, drawn at random on first use: positive, unique within the collection and never one of
    // its forbidden ids; stable afterwards.
    TKLValueVisualizerId GetId();
    // Takes Source's id (Source gets one first if it had none).
    void AssignIdFrom(TKLReportCustomValueVisualizerBase& Source);

    // Copies the name, the range and its flags and the value string from another value range; never
    // the id.
    void Assign(const TPersistent& Source) override;
    // Widens an automatic range by Value; empty and null values are ignored. Values that cannot be
    // compared raise the platform's variant error.
    void ProcessValue(const Variant& Value);
    // A value as a float for drawing: a text that is not a number gives 0, a Boolean 1 or 0.
    static double GetFloat(const Variant& Value);

    void DefineProperties(TFiler& Filer) override;

private:
    TKLValueVisualizerId FId = -1;
};

// A collection of value ranges: finds items by id, keeps the ids that must not be handed out again,
// and copies itself with the ids kept.
class TKLReportCustomValueVisualizerCollection : public TOwnedCollection {
    KL_DECLARE_CLASS(TKLReportCustomValueVisualizerCollection, TOwnedCollection)
public:
    TKLReportCustomValueVisualizerCollection(TPersistent* Owner, TClass ItemClass);

    // The index of the first item with that id, or -1 (always -1 for a negative id). Items without an
    // id get one on the way.
    int FindById(TKLValueVisualizerId Id);
    TKLReportCustomValueVisualizerBase* FindItemById(TKLValueVisualizerId Id);
    // Ids new ids must avoid (the dialogs add the ids of items they delete); created on first use.
    TKLIntegerList& GetForbiddenIds();
    // True when the list has been created and holds Id; does not create the list.
    bool IsForbiddenId(TKLValueVisualizerId Id) const;
    // Assign, then each item takes the id of Source's item at the same index: a copy that cells still
    // find their items in.
    void AssignWithId(TKLReportCustomValueVisualizerCollection& Source);

    TKLReportCustomValueVisualizerBase* Items(int Index) const;

private:
    std::unique_ptr<TKLIntegerList> FForbiddenIds;
};
