// KLReportPlugins.h — the plug-in registry and the field-object base.
//
// The report road is extended by name: field objects (named by the type word of a field code),
// aggregate-function calculators, expression-function calculators, and query-processor classes
// chosen by the prefix of a data query. One process-wide registry holds them; it does not own what
// is registered. A module that provides a plug-in creates it at start-up, registers it, and at
// shut-down unregisters and frees it. Registration happens while the library starts and stops;
// lookups happen during report runs, also in worker threads, so nothing registers while a run goes.
#pragma once
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "rtl/KLObject.h"
#include "rtl/KLStrings.h"
#include "rtl/KLUnicode.h"
#include "rtl/Variant.h"
#include "KLReportExprFunctions.h"

class TStream;
class TCustomKLData;
class TCustomKLItemInfo;
class TKLReportCustomAggregateFunctionCalculator;

// The program-wide kind of a field value. The order is fixed: field-code type words map onto these
// ordinals; 1..10 are the scalar kinds (5..10 date-time kinds), 11..27 the stream kinds.
enum TKLReportFieldType {
    klrftUnknown,
    klrftText,
    klrftInteger,
    klrftFloat,
    klrftBoolean,
    klrftDateTime,
    klrftDate,
    klrftTime,
    klrftMinutes,
    klrftSeconds,
    klrftMilliseconds,
    klrftBlob,
    klrftAnsiMemo,
    klrftUnicodeMemo,
    klrftDocument,
    klrftRTF,
    klrftDocX,
    klrftKLF,
    klrftHTML,
    klrftMarkdown,
    klrftGraphic,
    klrftBitmap,
    klrftGif,
    klrftPng,
    klrftJpeg,
    klrftTiff,
    klrftIcon,
    klrftMetafile
};

// The families of field types, each a range of the enumeration.
// Date-time kinds, read as a date-time: dates and times, then durations.
constexpr bool KLIsDateTimeFieldType(TKLReportFieldType T) {
    return T >= klrftDateTime && T <= klrftMilliseconds;
}
constexpr bool KLIsDateFieldType(TKLReportFieldType T) {  // date-time, date, time
    return T >= klrftDateTime && T <= klrftTime;
}
constexpr bool KLIsDurationFieldType(TKLReportFieldType T) {  // minutes, seconds, milliseconds
    return T >= klrftMinutes && T <= klrftMilliseconds;
}
// Large objects, read as a stream: blobs, documents and pictures.
constexpr bool KLIsLargeObjectFieldType(TKLReportFieldType T) {
    return T >= klrftBlob;
}
// Texts and documents held as a stream: memos and the document formats.
constexpr bool KLIsDocumentFieldType(TKLReportFieldType T) {
    return T >= klrftAnsiMemo && T <= klrftMarkdown;
}
// Pictures: "graphic" (any picture format, told from the data) and the typed pictures.
constexpr bool KLIsPictureFieldType(TKLReportFieldType T) {
    return T >= klrftGraphic && T <= klrftMetafile;
}
// Pictures of a named format (bitmap .. metafile).
constexpr bool KLIsTypedPictureFieldType(TKLReportFieldType T) {
    return T >= klrftBitmap && T <= klrftMetafile;
}

// What a field object keeps between GetValue and ApplyToImageItem; it derives its own kind.
class TKLReportFieldObjectData {
public:
    virtual ~TKLReportFieldObjectData() = default;
};

// A field object turns a field's value into another value, or into a stream (a picture, a document).
class TKLReportCustomFieldObject : public TObject {
public:
    // The kind of value produced from an input of kind InputFieldType, klrftUnknown when that input
    // is refused. AllowBlobs: the result may be a stream kind (the value goes into a document).
    virtual TKLReportFieldType GetFieldType(const UnicodeString& FieldTypeStr,
                                            TKLReportFieldType InputFieldType, bool AllowBlobs) = 0;
    // On entry Value is the field's value, FormatStr the format of the field code, Stream the field's
    // data stream or empty, StyleNo -1 and CustomData empty. On success the result is in Value, or in
    // Stream for the stream kinds; the object may change FormatStr, choose a text style in StyleNo and
    // attach CustomData. Whatever ends up in Stream belongs to the caller.
    virtual bool GetValue(const UnicodeString& FieldTypeStr, UnicodeString& FormatStr, Variant& Value,
                          std::unique_ptr<TStream>& Stream, int& StyleNo,
                          std::unique_ptr<TKLReportFieldObjectData>& CustomData, bool AllowBlobs) = 0;
    // Called after a picture made from the value was inserted: Item is the picture item and KLData
    // the document holding it. Does nothing here.
    virtual void ApplyToImageItem(TCustomKLItemInfo* Item, TCustomKLData* KLData,
                                  TKLReportFieldObjectData* CustomData);
    // Releases what GetValue attached; the caller calls it after every GetValue.
    virtual void FreeCustomData(std::unique_ptr<TKLReportFieldObjectData>& CustomData);
};

class TKLReportPluginManager : public TObject {
public:
    // Register: true when the name is added, or already holds this very object; false when another
    // object holds it (nothing changes). UnRegister removes the entry only when it holds that very
    // object. Get gives nullptr for an unknown name. Names match by the locale, ignoring case.
    bool RegisterFieldObject(const UnicodeString& FieldTypeStr, TKLReportCustomFieldObject* FieldObject);
    bool UnRegisterFieldObject(const UnicodeString& FieldTypeStr, TKLReportCustomFieldObject* FieldObject);
    TKLReportCustomFieldObject* GetFieldObject(const UnicodeString& FieldTypeStr) const;

    bool RegisterAggregateFunctionCalculator(const UnicodeString& FunctionName,
                                             TKLReportCustomAggregateFunctionCalculator* Calculator);
    bool UnRegisterAggregateFunctionCalculator(const UnicodeString& FunctionName,
                                               TKLReportCustomAggregateFunctionCalculator* Calculator);
    TKLReportCustomAggregateFunctionCalculator* GetAggregateFunctionCalculator(
        const UnicodeString& FunctionName) const;

    bool RegisterExpressionFunctionCalculator(const UnicodeString& FunctionName,
                                              TKLReportCustomExpressionFunctionCalculator* Calculator);
    bool UnRegisterExpressionFunctionCalculator(const UnicodeString& FunctionName,
                                                TKLReportCustomExpressionFunctionCalculator* Calculator);
    TKLReportCustomExpressionFunctionCalculator* GetExpressionFunctionCalculator(
        const UnicodeString& FunctionName) const;

    // The calculator's argument count, -1 when no calculator has that name.
    int GetExpressionFunctionArgCount(const UnicodeString& FunctionName) const;
    // Asks the Index-th expression function, in name order, for its caption and category; false
    // with an empty caption when Index is out of range.
    bool GetExpressionFunctionInfo(int Index, UnicodeString& Caption,
                                   TKLExpressionFunctionCategory& Category) const;

    // Query-processor classes by prefix. A prefix is letters A-Z and a-z, "_" and "-" (what a data
    // query can select); anything else is refused. Registering a present prefix gives true when its
    // class name is the same (ignoring case), false otherwise, and changes nothing. The class itself
    // is registered with the platform's class registry by its module, which creates it by name.
    bool RegisterQueryProcessor(const UnicodeString& Prefix, const UnicodeString& QueryProcessorClassName);
    bool UnRegisterQueryProcessor(const UnicodeString& Prefix, const UnicodeString& QueryProcessorClassName);
    // The class name registered for Prefix (ignoring case), or the empty text.
    UnicodeString GetQueryProcessorClassName(const UnicodeString& Prefix) const;

private:
    template <class T>
    using TNameMap = std::map<UnicodeString, T*, TKLTextLess>;

    TNameMap<TKLReportCustomAggregateFunctionCalculator> FAggregateFunctionCalculators;
    TNameMap<TKLReportCustomExpressionFunctionCalculator> FExpressionFunctionCalculators;
    std::vector<std::pair<UnicodeString, UnicodeString>> FQueryProcessors;  // prefix, class name
    TNameMap<TKLReportCustomFieldObject> FFieldObjects;
};

// The registry; nullptr before InitializeKLReportPlugins and after FinalizeKLReportPlugins.
TKLReportPluginManager* KLReportPluginManager();

// Library start-up and shut-down: the registry is created before anything registers with it, and
// freed after everything has unregistered.
void InitializeKLReportPlugins();
void FinalizeKLReportPlugins();
