// The plug-in registry, its start-up registrations, and the "char" expression function.
#include <gtest/gtest.h>

#include "KLReportCharCodeCalculator.h"
#include "KLReportFunctions.h"
#include "KLReportGeneratorErrors.h"
#include "KLReportMedianCalculator.h"
#include "KLReportPlugins.h"
#include "QuillonStartup.h"

namespace {

std::string U8(const UnicodeString& S) {
    return UnicodeToUTF8(S);
}

// The tests here use only the address of this object as its identity; the return values play no
// part.
class TFakeFieldObject : public TKLReportCustomFieldObject {
public:
    TKLReportFieldType GetFieldType(const UnicodeString&, TKLReportFieldType, bool) override {
        return klrftText;
    }
    bool GetValue(const UnicodeString&, UnicodeString&, Variant&, std::unique_ptr<TStream>&, int&,
                  std::unique_ptr<TKLReportFieldObjectData>&, bool) override {
        return true;
    }
};

class TFakeAggregate : public TKLReportCustomAggregateFunctionCalculator {
public:
    bool CalculateFunction(const UnicodeString&, IKLReportValueMatrix&, int, Variant& Res) override {
        Res = 42;
        return true;
    }
    TKLReportFieldType GetFunctionFieldType(const UnicodeString&, TKLReportFieldType) override {
        return klrftInteger;
    }
};

// Answers with the argument count and category it was built with, so that a listing shows which
// object was asked.
class TFakeExpressionFunction : public TKLReportCustomExpressionFunctionCalculator {
public:
    explicit TFakeExpressionFunction(int ArgCount, TKLExpressionFunctionCategory Category = klefcOther)
        : FArgCount(ArgCount), FCategory(Category) {}
    bool CalculateFunction(const UnicodeString&, const TKLFunctionArguments&, Variant&, TObject*,
                           int&) override {
        return false;
    }
    int GetFunctionArgCount(const UnicodeString&) override { return FArgCount; }
    bool GetFunctionInfo(const UnicodeString& Name, TKLExpressionFunctionCategory& Category,
                         UnicodeString& Caption) override {
        Category = FCategory;
        // The caption is built from the name handed in, which lets a test see how the registry
        // spells it.
        Caption = Name + u"()";
        return true;
    }

private:
    int FArgCount;
    TKLExpressionFunctionCategory FCategory;
};

// The same register / get / unregister rules hold for the three kinds registered by object.
template <class T, class TRegister, class TUnRegister, class TGet>
void CheckObjectRegistration(TKLReportPluginManager& M, T* First, T* Second, TRegister Register,
                             TUnRegister UnRegister, TGet Get) {
    // Expects "name" to be free on entry and leaves it free on return, so one manager can serve
    // several calls in a row. The steps build on one another, so their order matters.
    EXPECT_EQ((M.*Get)(u"name"), nullptr);
    EXPECT_TRUE((M.*Register)(u"name", First));
    EXPECT_TRUE((M.*Register)(u"NAME", First));    // the same object again
    EXPECT_FALSE((M.*Register)(u"Name", Second));  // another object: refused, the first stays
    EXPECT_EQ((M.*Get)(u"nAmE"), First);
    EXPECT_FALSE((M.*UnRegister)(u"name", Second));  // only the very object registered
    EXPECT_FALSE((M.*UnRegister)(u"other", First));
    EXPECT_EQ((M.*Get)(u"name"), First);
    // First was registered twice, yet this one call frees the name: repeats are not counted.
    EXPECT_TRUE((M.*UnRegister)(u"NAME", First));
    EXPECT_EQ((M.*Get)(u"name"), nullptr);
    EXPECT_FALSE((M.*UnRegister)(u"name", First));
    EXPECT_TRUE((M.*Register)(u"name", Second));  // the name is free again
    EXPECT_TRUE((M.*UnRegister)(u"name", Second));
}

TEST(PluginRegistry, RegistersObjectsByNameIgnoringCase) {
    // A manager of its own keeps these registrations out of the process-wide registry.
    TKLReportPluginManager M;
    TFakeFieldObject F1, F2;
    TFakeAggregate A1, A2;
    TFakeExpressionFunction E1(1), E2(2);
    CheckObjectRegistration<TKLReportCustomFieldObject>(
        M, &F1, &F2, &TKLReportPluginManager::RegisterFieldObject,
        &TKLReportPluginManager::UnRegisterFieldObject, &TKLReportPluginManager::GetFieldObject);
    CheckObjectRegistration<TKLReportCustomAggregateFunctionCalculator>(
        M, &A1, &A2, &TKLReportPluginManager::RegisterAggregateFunctionCalculator,
        &TKLReportPluginManager::UnRegisterAggregateFunctionCalculator,
        &TKLReportPluginManager::GetAggregateFunctionCalculator);
    CheckObjectRegistration<TKLReportCustomExpressionFunctionCalculator>(
        M, &E1, &E2, &TKLReportPluginManager::RegisterExpressionFunctionCalculator,
        &TKLReportPluginManager::UnRegisterExpressionFunctionCalculator,
        &TKLReportPluginManager::GetExpressionFunctionCalculator);
}

TEST(PluginRegistry, KindsAreSeparate) {
    TKLReportPluginManager M;
    TFakeFieldObject F;
    TFakeAggregate A;
    ASSERT_TRUE(M.RegisterFieldObject(u"x", &F));
    EXPECT_EQ(M.GetAggregateFunctionCalculator(u"x"), nullptr);
    EXPECT_EQ(M.GetExpressionFunctionCalculator(u"x"), nullptr);
    EXPECT_TRUE(M.RegisterAggregateFunctionCalculator(u"x", &A));
    // The aggregate under the same name has not displaced the field object.
    EXPECT_EQ(M.GetFieldObject(u"X"), &F);
}

TEST(PluginRegistry, ExpressionFunctionsListedInNameOrder) {
    TKLReportPluginManager M;
    // Registered as zeta, Alpha, mid but listed as Alpha, mid, zeta: the index follows the names,
    // not the order of registration.
    TFakeExpressionFunction Zeta(0, klefcLogical), Alpha(3, klefcTrogonometric), Mid(9);
    M.RegisterExpressionFunctionCalculator(u"zeta", &Zeta);
    M.RegisterExpressionFunctionCalculator(u"Alpha", &Alpha);
    M.RegisterExpressionFunctionCalculator(u"mid", &Mid);
    EXPECT_EQ(M.GetExpressionFunctionArgCount(u"ALPHA"), 3);
    EXPECT_EQ(M.GetExpressionFunctionArgCount(u"zeta"), 0);
    // -1 marks an unknown name, since 0 is a valid count for a function without arguments, as for
    // zeta.
    EXPECT_EQ(M.GetExpressionFunctionArgCount(u"unknown"), -1);

    const struct {
        const char* Caption;
        TKLExpressionFunctionCategory Category;
    } Expected[] = {{"Alpha()", klefcTrogonometric}, {"mid()", klefcOther}, {"zeta()", klefcLogical}};
    for (int I = 0; I < 3; ++I) {
        UnicodeString Caption;
        // None of the three functions has klefcHidden, so a category that was not filled in shows
        // up.
        TKLExpressionFunctionCategory Category = klefcHidden;
        EXPECT_TRUE(M.GetExpressionFunctionInfo(I, Caption, Category));
        EXPECT_EQ(U8(Caption), Expected[I].Caption);
        EXPECT_EQ(Category, Expected[I].Category);
    }
    // With three functions the valid indexes are 0 to 2; these two lie just outside. A failed call
    // must clear the caption, while Category has no initial value here and is not checked.
    for (int Index : {-1, 3}) {
        UnicodeString Caption = u"stale";
        TKLExpressionFunctionCategory Category;
        EXPECT_FALSE(M.GetExpressionFunctionInfo(Index, Caption, Category));
        EXPECT_TRUE(Caption.empty());
    }
}

TEST(PluginRegistry, QueryProcessorsByPrefix) {
    TKLReportPluginManager M;
    // The steps run in order on one registry and depend on what the earlier ones left. A prefix
    // may be registered again with the same class but not with another, and it can be removed only
    // with its own class name. "my_prefix-" goes through the full cycle: registered, removed in
    // other casing, then refused because it is gone.
    const struct {
        bool Register;  // false: unregister
        const char16_t *Prefix, *ClassName;
        bool Expected;
    } Steps[] = {
        {true, u"calendar", u"TKLReportCalendarQueryProcessor", true},
        {true, u"calendar", u"TKLReportCalendarQueryProcessor", true},
        {true, u"CALENDAR", u"tklreportcalendarqueryprocessor", true},  // class names ignore case too
        {true, u"calendar", u"TOtherProcessor", false},
        {true, u"my_prefix-2", u"TOtherProcessor", false},  // a digit can never be selected
        {true, u"my_prefix-", u"TOtherProcessor", true},
        {true, u"a=b", u"TOtherProcessor", false},  // would corrupt the prefix list
        {true, u"", u"TOtherProcessor", false},
        {true, u"field x", u"TOtherProcessor", false},
        {true, u"empty", u"", false},
        {false, u"calendar", u"TOtherProcessor", false},
        {false, u"unknown", u"TOtherProcessor", false},
        {false, u"MY_PREFIX-", u"totherprocessor", true},
        {false, u"my_prefix-", u"TOtherProcessor", false},
    };
    for (const auto& S : Steps) {
        bool Result = S.Register ? M.RegisterQueryProcessor(S.Prefix, S.ClassName)
                                 : M.UnRegisterQueryProcessor(S.Prefix, S.ClassName);
        EXPECT_EQ(Result, S.Expected) << (S.Register ? "register " : "unregister ") << U8(S.Prefix);
    }
    // After the steps only "calendar" is left. Its class name comes back as first registered, so
    // the lower-case repeat did not overwrite it.
    EXPECT_EQ(M.GetQueryProcessorClassName(u"Calendar"), u"TKLReportCalendarQueryProcessor");
    EXPECT_EQ(M.GetQueryProcessorClassName(u"my_prefix-"), u"");
    EXPECT_EQ(M.GetQueryProcessorClassName(u"unknown"), u"");
    EXPECT_TRUE(M.UnRegisterQueryProcessor(u"calendar", u"TKLReportCalendarQueryProcessor"));
    EXPECT_EQ(M.GetQueryProcessorClassName(u"calendar"), u"");
}

TEST(PluginRegistry, LibraryRegistersMedianAndChar) {
    TKLReportPluginManager* M = KLReportPluginManager();
    ASSERT_NE(M, nullptr);
    // dynamic_cast gives null for a null pointer as well as for another type, so one check covers
    // both a missing and a foreign registration.
    auto* Median = dynamic_cast<TKLReportMedianCalculator*>(M->GetAggregateFunctionCalculator(u"Median"));
    ASSERT_NE(Median, nullptr);
    auto* Char = M->GetExpressionFunctionCalculator(u"char");
    ASSERT_NE(dynamic_cast<TKLReportCharCodeCalculator*>(Char), nullptr);
    EXPECT_EQ(M->GetExpressionFunctionArgCount(u"CHAR"), 1);

    EXPECT_TRUE(M->RegisterExpressionFunctionCalculator(u"char", Char));
    // Since Other is refused, no pointer to this local stays in the process-wide registry after
    // the test.
    TKLReportCharCodeCalculator Other;
    EXPECT_FALSE(M->RegisterExpressionFunctionCalculator(u"char", &Other));
    EXPECT_EQ(M->GetExpressionFunctionCalculator(u"char"), Char);
}

TEST(PluginRegistry, ShutdownUndoesAndStartupRedoesTheRegistrations) {
    // The checks up to QuillonStartup() are EXPECTs, not ASSERTs: an early return there would
    // leave the process without a registry, and later tests that use it would fail.
    QuillonShutdown();
    EXPECT_EQ(KLReportPluginManager(), nullptr);
    TKLReportFunction Func;
    TKLReportCustomAggregateFunctionCalculator* Calc;
    EXPECT_FALSE(GetAggregateFunction(u"median", Func, Calc));  // no registry: built-ins only
    EXPECT_TRUE(GetAggregateFunction(u"sum", Func, Calc));
    QuillonStartup();
    ASSERT_NE(KLReportPluginManager(), nullptr);
    EXPECT_NE(KLReportPluginManager()->GetAggregateFunctionCalculator(u"median"), nullptr);
    EXPECT_EQ(KLReportPluginManager()->GetExpressionFunctionArgCount(u"char"), 1);
}

TEST(CharCodeCalculator, CharacterOfCode) {
    TKLReportCharCodeCalculator Calc;
    // An argument with a whole numeric value succeeds, and a code without a printable character
    // becomes "?": 10 is a control character, 55296 and 57343 are 0xD800 and 0xDFFF, the ends of
    // the surrogate range, and 0x110000 is one past the last code point, 0x10FFFF. Numeric text
    // such as "66" is converted, and 1.0 * 0x1F600 is a double that happens to be whole. The
    // errors are 65.5, text that is no number and a wrong argument count.
    const struct {
        TKLFunctionArguments Args;
        bool Ok;
        const char16_t* Text;
    } Cases[] = {
        {{Variant(65)}, true, u"A"},
        {{Variant(32)}, true, u" "},
        {{Variant(u"66")}, true, u"B"},
        {{Variant(1.0 * 0x1F600)}, true, u"\U0001F600"},
        {{Variant(int64_t(0x10FFFF))}, true, u"\U0010FFFF"},
        {{Variant(true)}, true, u"?"},
        {{Variant(10)}, true, u"?"},
        {{Variant(-65)}, true, u"?"},
        {{Variant(55296)}, true, u"?"},
        {{Variant(57343)}, true, u"?"},
        {{Variant(int64_t(0x110000))}, true, u"?"},
        {{Variant(int64_t(1) << 40)}, true, u"?"},
        {{Null()}, true, u"?"},  // null counts as 0
        {{Variant(65.5)}, false, nullptr},
        {{Variant(u"A")}, false, nullptr},
        {{Variant(65), Variant(66)}, false, nullptr},
        {{}, false, nullptr},
    };
    for (const auto& C : Cases) {
        // Res and Error start with marker values: success must leave Error at -1, and failure must
        // replace the 7 with an empty variant.
        Variant Res = 7;
        int Error = -1;
        bool Ok = Calc.CalculateFunction(u"char", C.Args, Res, nullptr, Error);
        EXPECT_EQ(Ok, C.Ok) << C.Args.size();
        if (C.Ok) {
            EXPECT_EQ(Error, -1);
            // Ends the test if the result is no string, because the next line reads its string
            // directly.
            ASSERT_TRUE(VarIsStr(Res));
            EXPECT_EQ(U8(Res.AsStringRaw()), U8(C.Text));
        } else {
            EXPECT_EQ(Error, klrgeFuncBadParam);
            EXPECT_TRUE(VarIsEmpty(Res));
        }
    }
    UnicodeString Caption;
    TKLExpressionFunctionCategory Category = klefcHidden;
    EXPECT_TRUE(Calc.GetFunctionInfo(u"char", Category, Caption));
    EXPECT_EQ(Caption, u"Char(code)");
    EXPECT_EQ(Category, klefcText);
}

}  // namespace
