// FieldsTestRun.h — a typed in-memory processor and provider, and a generator run over a small
// document with its errors recorded, for the field tests.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FieldsTestDocs.h"
#include "KLReportDataProvider.h"
#include "KLReportDocObject.h"
#include "KLReportGenerator.h"
#include "KLReportTypes.h"
#include "rtl/KLStreams.h"

// Named fields of declared kinds; stream fields take their bytes from Blobs (row, field).
struct TTestTable {
    std::vector<std::pair<UnicodeString, TKLReportFieldType>> Fields;
    std::vector<std::vector<Variant>> Rows;
    std::map<std::pair<int, int>, std::string> Blobs;
    bool CountKnown = true;
};

class TTestProcessor : public TKLReportQueryProcessor {
public:
    explicit TTestProcessor(const TTestTable& ATable) : T(ATable) {}
    bool Execute() override { return true; }
    int32_t GetRecordCount() override {
        return T.CountKnown ? int32_t(T.Rows.size()) : KLReportRecordCountNotAvailable;
    }
    bool MoveToFirstRecord() override {
        Cur = 0;
        return !T.Rows.empty();
    }
    // At the end the last record stays current, as on a dataset.
    bool MoveToNextRecord() override {
        if (Cur + 1 >= int(T.Rows.size())) return false;
        ++Cur;
        return true;
    }
    bool MoveBy(uint32_t Distance) override {
        Cur += int(Distance);
        return Cur < int(T.Rows.size());
    }
    TKLFieldHandle GetField(const UnicodeString& FieldName) override {
        for (size_t I = 0; I < T.Fields.size(); ++I)
            if (T.Fields[I].first == FieldName) return KLIndexToHandle(int32_t(I));
        return nullptr;
    }
    TKLFieldHandle GetField(int32_t Index) override { return KLIndexToHandle(Index); }
    TKLReportFieldType GetFieldType(TKLFieldHandle Field) override { return T.Fields[Index(Field)].second; }
    UnicodeString GetFieldName(TKLFieldHandle Field) override { return T.Fields[Index(Field)].first; }
    UnicodeString GetAsString(TKLFieldHandle Field) override {
        auto It = T.Blobs.find({Cur, Index(Field)});
        return It != T.Blobs.end() ? UTF8ToUnicode(It->second) : VarToUStr(Value(Field));
    }
    int64_t GetAsInteger(TKLFieldHandle Field) override { return Value(Field).ToInt64(); }
    long double GetAsFloat(TKLFieldHandle Field) override { return Value(Field).ToDouble(); }
    TDateTime GetAsDateTime(TKLFieldHandle Field) override { return Value(Field).ToDateTime(); }
    bool GetAsBoolean(TKLFieldHandle Field) override { return Value(Field).ToBoolean(); }
    std::unique_ptr<TStream> GetAsStream(TKLFieldHandle Field) override {
        auto It = T.Blobs.find({Cur, Index(Field)});
        if (It == T.Blobs.end()) return nullptr;
        return std::make_unique<TKLMemoryStream>(TBytes(It->second.begin(), It->second.end()));
    }
    bool IsFieldEmpty(TKLFieldHandle Field) override {
        if (GetFieldType(Field) >= klrftBlob) return T.Blobs.count({Cur, Index(Field)}) == 0;
        return VarIsClearOrNull(Value(Field));
    }
    int32_t GetFieldCount() override { return int32_t(T.Fields.size()); }

private:
    TTestTable T;
    int Cur = 0;
    int Index(TKLFieldHandle Field) const { return int(KLHandleToIndex(Field)); }
    // Null without a current record, as a cursor past its end reads.
    Variant Value(TKLFieldHandle Field) const {
        if (Cur < 0 || Cur >= int(T.Rows.size())) return Null();
        const auto& Row = T.Rows[size_t(Cur)];
        size_t I = size_t(Index(Field));
        return I < Row.size() ? Row[I] : Null();
    }
};

class TTestProvider : public TKLReportDataProvider {
public:
    TTestProvider() : TKLReportDataProvider(nullptr) {}
    std::map<UnicodeString, TTestTable> Tables;
    std::unique_ptr<TKLReportQueryProcessor> CreateQueryProcessor(const UnicodeString& DataQuery) override {
        auto It = Tables.find(DataQuery);
        if (It == Tables.end()) return nullptr;
        return std::make_unique<TTestProcessor>(It->second);
    }
};

struct TRecordedError {
    TKLReportGeneratorError Code;
    std::string Text;
};

// A run over a document: the generator with the provider, every error recorded. StopAt: the
// error handler stops the run at the error with that index (-1: never).
struct TFieldsRun {
    TTestDoc Doc;
    TTestProvider Provider;
    TKLReportGenerator Generator{nullptr};
    std::vector<TRecordedError> Errors;
    int StopAt = -1;
    // Progress events as "step:percent"; StopAtProgress stops at that event index.
    std::vector<std::string> Progress;
    int StopAtProgress = -1;

    TFieldsRun() {
        Generator.SetDataProvider(&Provider);
        Generator.OnError = [this](TCustomKLReportGenerator*, TKLReportGeneratorError Code,
                                   const UnicodeString& Text, TObject*, bool& Proceed) {
            if (int(Errors.size()) == StopAt) Proceed = false;
            Errors.push_back({Code, UnicodeToUTF8(Text)});
        };
        Generator.OnDataQueryProgress = [this](TCustomKLReportGenerator*, TKLRowGenerationCustomRule*,
                                               TKLReportTableCellData*, TKLReportProgressStep Step, int,
                                               int Percent, bool& Proceed) {
            if (int(Progress.size()) == StopAtProgress) Proceed = false;
            Progress.push_back(std::to_string(int(Step)) + ":" + std::to_string(Percent));
        };
    }
    // A root query over a table of the provider.
    void RootQuery(const UnicodeString& Name, TTestTable Table) {
        Provider.Tables[Name] = std::move(Table);
        KLReportSetRootDataQuery(Doc.Control, Name, false);
    }
    bool Run() { return Generator.Execute(Doc.Control, false); }
    // The codes of the recorded errors, joined by blanks.
    std::string Codes() const {
        std::string S;
        for (const auto& E : Errors) S += (S.empty() ? "" : " ") + std::to_string(int(E.Code));
        return S;
    }
};
