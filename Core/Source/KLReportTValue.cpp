// KLReportTValue.cpp — typing and reading of per-record typed values.
#include "KLReportTValue.h"

#include "graphics/KLGraphic.h"
#include "rtl/KLExceptions.h"
#include "rtl/KLFormat.h"

KL_IMPLEMENT_CLASS(TKLReportTValueQueryProcessor, TKLReportQueryProcessor) {}

TKLReportTValueQueryProcessor::TKLReportTValueQueryProcessor()
    : FFieldNames(std::make_unique<TStringList>()) {}

TKLReportTValueQueryProcessor::~TKLReportTValueQueryProcessor() = default;

// The range test comes first, so a negative Index never reaches the size_t cast. Only the slot at
// Index is refreshed; the others keep what an earlier read left in them.
bool TKLReportTValueQueryProcessor::UpdateValues(int Index) {
    if (Index < 0 || Index >= GetFieldCount()) return false;
    // The growth goes straight to the field count: with 5 fields and Index 2, an empty vector
    // becomes 5 long, and a later read of field 4 needs no resize.
    if (FValues.size() < static_cast<size_t>(Index) + 1) FValues.resize(GetFieldCount());
    FValues[Index] = GetTValue(Index);
    return true;
}

void TKLReportTValueQueryProcessor::RaiseInvalidFieldIndex(int Index) const {
    throw EKalamosError(Format(KLRS_InvalidFieldIndex, {Variant(Index)}));
}

// The reference points into FValues, so it holds only until the same field is read again or the
// vector grows.
const TValue& TKLReportTValueQueryProcessor::ValueOf(TKLFieldHandle Field) {
    int Index = GetValueIndex(Field);
    if (!UpdateValues(Index)) RaiseInvalidFieldIndex(Index);
    return FValues[Index];
}

// A null handle means "not found"; because handles are positions + 1, the first name, at position
// 0, still gets a non-null one.
TKLFieldHandle TKLReportTValueQueryProcessor::GetField(const UnicodeString& FieldName) {
    int Index = FFieldNames->IndexOf(FieldName);
    return Index < 0 ? nullptr : KLIndexToHandle(Index);
}

UnicodeString TKLReportTValueQueryProcessor::GetFieldName(TKLFieldHandle Field) {
    return FFieldNames->Strings(GetValueIndex(Field));
}

// Goes through UpdateValues instead of ValueOf, because a bad handle has to end in klrftUnknown
// here and not in an exception.
TKLReportFieldType TKLReportTValueQueryProcessor::GetFieldType(TKLFieldHandle Field) {
    int Index = GetValueIndex(Field);
    try {
        if (!UpdateValues(Index)) return klrftUnknown;
    } catch (const Exception&) {
        return klrftUnknown;  // no current item to read a value from
    }
    const TValue& V = FValues[Index];
    switch (V.Kind()) {
        case tkInteger:
        case tkInt64:
            return klrftInteger;
        case tkChar:
        case tkWChar:
        case tkString:
        case tkLString:
        case tkWString:
        case tkUString:
            return klrftText;
        case tkEnumeration:
            return V.IsBoolean() ? klrftBoolean : klrftInteger;
        case tkFloat: {
            // Dates and times share the kind tkFloat with plain numbers, so only the identity of
            // the type information tells them apart.
            const TTypeInfo* T = V.TypeInfo();
            if (T == &TypeInfoTDateTime()) return klrftDateTime;
            if (T == &TypeInfoTDate()) return klrftDate;
            if (T == &TypeInfoTTime()) return klrftTime;
            return klrftFloat;
        }
        case tkClass: {
            TObject* O = V.AsObject();
            // An empty object reference has no class to examine, so it is settled before the
            // casts.
            if (!O) return klrftBlob;
            if (dynamic_cast<TStrings*>(O)) return klrftUnicodeMemo;
            if (dynamic_cast<TGraphic*>(O)) return klrftGraphic;
            return klrftUnknown;
        }
        default:
            return klrftUnknown;
    }
}

UnicodeString TKLReportTValueQueryProcessor::GetAsString(TKLFieldHandle Field) {
    return ValueOf(Field).ToString();
}

// Enumerations are read by their ordinal, which matches GetFieldType reporting the non-Boolean
// ones as integers.
int64_t TKLReportTValueQueryProcessor::GetAsInteger(TKLFieldHandle Field) {
    const TValue& V = ValueOf(Field);
    return V.Kind() == tkEnumeration ? V.AsOrdinal() : V.AsInt64();
}

long double TKLReportTValueQueryProcessor::GetAsFloat(TKLFieldHandle Field) {
    return ValueOf(Field).AsExtended();
}

TDateTime TKLReportTValueQueryProcessor::GetAsDateTime(TKLFieldHandle Field) {
    return static_cast<TDateTime>(ValueOf(Field).AsExtended());
}

bool TKLReportTValueQueryProcessor::GetAsBoolean(TKLFieldHandle Field) {
    return ValueOf(Field).AsBoolean();
}

std::unique_ptr<TStream> TKLReportTValueQueryProcessor::GetAsStream(TKLFieldHandle Field) {
    const TValue& V = ValueOf(Field);
    if (V.Kind() != tkClass) return nullptr;
    TObject* O = V.AsObject();
    std::unique_ptr<TKLMemoryStream> Stream;
    if (auto* Strings = dynamic_cast<TStrings*>(O)) {
        Stream = std::make_unique<TKLMemoryStream>();
        Strings->SaveToStream(*Stream);
    } else if (auto* Graphic = dynamic_cast<TGraphic*>(O)) {
        Stream = std::make_unique<TKLMemoryStream>();
        Graphic->SaveToStream(*Stream);
    } else {
        return nullptr;
    }
    // Saving has left the position at the end, so without the rewind a caller reading from the
    // current position would get nothing.
    Stream->SetPosition(0);
    return Stream;
}

bool TKLReportTValueQueryProcessor::IsFieldEmpty(TKLFieldHandle Field) {
    return ValueOf(Field).IsEmpty();
}
