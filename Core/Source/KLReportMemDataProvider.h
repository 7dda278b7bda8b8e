// KLReportMemDataProvider.h — data queries of a table name followed by field=value conditions.
//
// "Orders, CustNo=1005, Country='USA'" names the table Orders and two conditions. The provider splits
// such a query, obtains the table's dataset as its base class does, parses the conditions, and hands
// dataset and conditions to a processor made by a descendant that declares that its datasets support
// conditions. The provider applies no condition itself: without such a descendant a query with
// conditions gives no processor.
#pragma once
#include <memory>

#include "rtl/KLLists.h"
#include "KLReportDBDataProvider.h"

// One condition: the field named left of "=" must equal Value.
class TKLReportCondition : public TObject {
    KL_DECLARE_CLASS(TKLReportCondition, TObject)
public:
    UnicodeString FieldName;
    Variant Value;
};

// A dataset processor that holds the conditions of its query, in the order written; descendants read
// FConditions to restrict their dataset.
class TKLReportDBQueryProcessorWithConditions : public TKLReportDBQueryProcessor {
    KL_DECLARE_CLASS(TKLReportDBQueryProcessorWithConditions, TKLReportDBQueryProcessor)
public:
    TKLReportDBQueryProcessorWithConditions(TDataSet* ADataSet, bool ADestroyAfterUse,
                                            TKLReportRecordCountMode AUseRecordCount,
                                            std::unique_ptr<TKLList> AConditions);
    ~TKLReportDBQueryProcessorWithConditions() override;

    int ConditionCount() const { return FConditions->Count(); }
    const TKLReportCondition& Conditions(int Index) const {
        return *FConditions->ItemAs<TKLReportCondition>(Index);
    }

protected:
    std::unique_ptr<TKLList> FConditions;
};

// Makes the condition processor of a provider (the class a descendant chooses).
using TKLReportCondDBQueryProcessorClass = std::unique_ptr<TKLReportDBQueryProcessorWithConditions> (*)(
    TDataSet* ADataSet, bool ADestroyAfterUse, TKLReportRecordCountMode AUseRecordCount,
    std::unique_ptr<TKLList> AConditions);

class TKLReportDBMemDataProvider : public TKLReportDBDataProvider {
    KL_DECLARE_CLASS(TKLReportDBMemDataProvider, TKLReportDBDataProvider)
public:
    explicit TKLReportDBMemDataProvider(TComponent* AOwner) : TKLReportDBDataProvider(AOwner) {}

    std::unique_ptr<TKLReportQueryProcessor> CreateQueryProcessor(const UnicodeString& DataQuery) override;

    // Appends one TKLReportCondition per condition of S to List; false when S is no valid condition
    // list (conditions read before the fault stay in List). Never raises.
    static bool ParseConditions(const UnicodeString& S, TKLList& List);

protected:
    // Whether the processor class of GetCondQueryProcessorClass can restrict DataSet (false here).
    virtual bool DoesDataSetSupportConditions(TDataSet& DataSet);
    virtual TKLReportCondDBQueryProcessorClass GetCondQueryProcessorClass();
};
