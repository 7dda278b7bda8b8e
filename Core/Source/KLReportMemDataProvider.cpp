// KLReportMemDataProvider.cpp — splitting condition queries and parsing their condition lists.
#include "KLReportMemDataProvider.h"

#include "rtl/FormatSettings.h"
#include "rtl/KLExceptions.h"
#include "rtl/KLStrings.h"

KL_IMPLEMENT_CLASS(TKLReportCondition, TObject) {}
KL_IMPLEMENT_CLASS(TKLReportDBQueryProcessorWithConditions, TKLReportDBQueryProcessor) {}
KL_IMPLEMENT_CLASS(TKLReportDBMemDataProvider, TKLReportDBDataProvider) {}

TKLReportDBQueryProcessorWithConditions::TKLReportDBQueryProcessorWithConditions(
    TDataSet* ADataSet, bool ADestroyAfterUse, TKLReportRecordCountMode AUseRecordCount,
    std::unique_ptr<TKLList> AConditions)
    : TKLReportDBQueryProcessor(ADataSet, ADestroyAfterUse, AUseRecordCount),
      FConditions(AConditions ? std::move(AConditions) : std::make_unique<TKLList>()) {}

TKLReportDBQueryProcessorWithConditions::~TKLReportDBQueryProcessorWithConditions() {
    FConditions.reset();
}

namespace {
// Wraps the constructor in a plain function, since a constructor has no address that
// TKLReportCondDBQueryProcessorClass could hold.
std::unique_ptr<TKLReportDBQueryProcessorWithConditions> CreatePlainConditionProcessor(
    TDataSet* ADataSet, bool ADestroyAfterUse, TKLReportRecordCountMode AUseRecordCount,
    std::unique_ptr<TKLList> AConditions) {
    return std::make_unique<TKLReportDBQueryProcessorWithConditions>(ADataSet, ADestroyAfterUse,
                                                                     AUseRecordCount, std::move(AConditions));
}

// True also when nothing follows From, so a lone "+" passes; ConvertUnquoted then relies on the
// integer conversions to refuse it.
bool IsDigits(const UnicodeString& S, size_t From) {
    for (size_t I = From; I < S.size(); ++I)
        if (S[I] < u'0' || S[I] > u'9') return false;
    return true;
}

// The value of an unquoted condition value; false when it is no value.
bool ConvertUnquoted(const UnicodeString& Text, Variant& Value) {
    if (AnsiSameText(Text, u"true") || AnsiSameText(Text, u"false")) {
        Value = Variant(AnsiSameText(Text, u"true"));
        return true;
    }
    // Starts the digit test behind a leading sign: "-12" is checked from index 1 and counts as
    // whole, while "1.5" fails at the dot and goes on to the float conversion.
    size_t Digits = (!Text.empty() && (Text[0] == u'+' || Text[0] == u'-')) ? 1 : 0;
    if (IsDigits(Text, Digits)) {
        // Whole numbers: 32 bits when they fit, else 64; a lone sign or a number beyond 64 bits is no value.
        int32_t I32 = 0;
        int64_t I64 = 0;
        if (KLTryStrToIntW(Text, I32))
            Value = Variant(I32);
        else if (KLTryStrToInt64W(Text, I64))
            Value = Variant(I64);
        else
            return false;
        return true;
    }
    // A comma ends an unquoted value, so fractions are written with a dot whatever the locale.
    // With a comma as separator "1.5" becomes "1,5" before the conversion.
    UnicodeString F = Text;
    char16_t Separator = FormatSettings().DecimalSeparator;
    if (Separator != u'.') {
        size_t Dot = F.find(u'.');
        if (Dot != UnicodeString::npos) F[Dot] = Separator;
    }
    try {
        Value = Variant(KLStrToFloatW(F));
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// psQuote means that a quote was just read inside a string: it may close the string or be the
// first half of a doubled quote.
enum TParseState {
    psBeforeField,
    psField,
    psBeforeOperation,
    psBeforeValue,
    psString,
    psQuote,
    psValue,
    psBeforeDelim
};
}  // namespace

// Walks S once, character by character. "CustNo=1005, Country='USA'" collects the name up to "=",
// the value up to the comma, and appends an integer condition; the blank before "Country" is
// skipped and the quoted text becomes a string condition. Only u' ' counts as a blank; a tab is
// taken as an ordinary character.
bool TKLReportDBMemDataProvider::ParseConditions(const UnicodeString& S, TKLList& List) {
    TParseState State = psBeforeField;
    UnicodeString Name, Value;
    // Quoted text stays a string even when it looks numeric: '1005' gives a string, 1005 an
    // integer. A failed conversion appends nothing.
    auto Append = [&](bool Quoted) {
        auto Condition = std::make_unique<TKLReportCondition>();
        Condition->FieldName = Name;
        if (Quoted)
            Condition->Value = Variant(Value);
        else if (!ConvertUnquoted(Value, Condition->Value))
            return false;
        List.Add(std::move(Condition));
        return true;
    };
    for (char16_t C : S) {
        bool Blank = C == u' ', Comma = C == u',', Equals = C == u'=', Quote = C == u'\'';
        switch (State) {
            case psBeforeField:
                if (!Blank) {
                    Name.assign(1, C);
                    State = psField;
                }
                break;
            case psField:
                // A blank ends the name, so in "Cust No=1" the "N" is refused in
                // psBeforeOperation.
                if (Blank)
                    State = psBeforeOperation;
                else if (Comma)
                    return false;
                else if (Equals)
                    State = psBeforeValue;
                else
                    Name += C;
                break;
            case psBeforeOperation:
                if (Equals)
                    State = psBeforeValue;
                else if (!Blank)
                    return false;
                break;
            case psBeforeValue:
                if (Quote) {
                    Value.clear();
                    State = psString;
                } else if (!Blank) {
                    Value.assign(1, C);
                    State = psValue;
                }
                break;
            case psString:
                if (Quote)
                    State = psQuote;
                else
                    Value += C;
                break;
            case psQuote:
                // The second of two quotes adds one quote and resumes the string: 'O''Brien'
                // yields O'Brien.
                if (Quote) {
                    Value += u'\'';
                    State = psString;
                } else if (Blank || Comma) {
                    if (!Append(true)) return false;
                    // A comma has been consumed here, so the next field may begin; after a blank
                    // the comma must still come.
                    State = Blank ? psBeforeDelim : psBeforeField;
                } else {
                    return false;
                }
                break;
            case psValue:
                if (Blank || Comma) {
                    if (!Append(false)) return false;
                    State = Blank ? psBeforeDelim : psBeforeField;
                } else {
                    Value += C;
                }
                break;
            case psBeforeDelim:
                if (Comma)
                    State = psBeforeField;
                else if (!Blank)
                    return false;
                break;
        }
    }
    // The last condition has no delimiter behind it, so it is appended here. The other states mean
    // an incomplete list: an empty S, a trailing comma, a name without a value or an unclosed
    // string.
    switch (State) {
        case psValue:
            return Append(false);
        case psQuote:
            return Append(true);
        case psBeforeDelim:
            return true;
        default:
            return false;
    }
}

bool TKLReportDBMemDataProvider::DoesDataSetSupportConditions(TDataSet&) {
    return false;
}

TKLReportCondDBQueryProcessorClass TKLReportDBMemDataProvider::GetCondQueryProcessorClass() {
    return &CreatePlainConditionProcessor;
}

// Cuts at the first comma: "Orders, CustNo=1005" gives the table "Orders" and the list "
// CustNo=1005". Without a comma the base class handles the whole query.
std::unique_ptr<TKLReportQueryProcessor> TKLReportDBMemDataProvider::CreateQueryProcessor(
    const UnicodeString& DataQuery) {
    size_t Comma = DataQuery.find(u',');
    if (Comma == UnicodeString::npos) return TKLReportDBDataProvider::CreateQueryProcessor(DataQuery);
    UnicodeString TableName = DataQuery.substr(0, Comma), Rest = DataQuery.substr(Comma + 1);
    bool DestroyAfterUse = true;
    TKLReportRecordCountMode Mode = UseRecordCount;
    TDataSet* DataSet = CreateDataSet(TableName, DestroyAfterUse, Mode);
    if (!DataSet) return nullptr;
    // The dataset is freed on every path that makes no processor, when it is ours to free.
    std::unique_ptr<TDataSet> Owned(DestroyAfterUse ? DataSet : nullptr);
    auto Conditions = std::make_unique<TKLList>();
    if (!DoesDataSetSupportConditions(*DataSet) || !ParseConditions(Rest, *Conditions)) return nullptr;
    // The processor receives the dataset together with DestroyAfterUse, so the local owner must
    // let go or the dataset would be freed on return.
    Owned.release();
    auto Processor = GetCondQueryProcessorClass()(DataSet, DestroyAfterUse, Mode, std::move(Conditions));
    Processor->SetSupportsRecordCountByDefault(SupportsRecordCountByDefault());
    return Processor;
}
