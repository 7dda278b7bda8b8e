// Value ranges: ids drawn at random (unique, never forbidden, stable), the automatic range, and
// copies that keep ids.
#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <thread>

#include "KLReportValueRange.h"

namespace {

// Replaces the id source with a fixed sequence of draws for the life of the object.
class TScriptedIds {
public:
    explicit TScriptedIds(std::initializer_list<int32_t> Draws) : FDraws(Draws) {
        // The installed function captures this object, so the object must outlive every draw made
        // through it. The earlier function is kept so that it can be put back.
        FPrevious = KLSetIdRandomFunction([this](int32_t Range) {
            EXPECT_EQ(Range, 2147483647);
            // The fallback counts up from 1000, clear of the small scripted numbers, so a test
            // that draws more often than scripted still ends.
            if (FDraws.empty()) return FNext++;  // distinct draws once the script has run out
            const int32_t Next = FDraws.front();
            FDraws.pop_front();
            return Next;
        });
    }
    // Restoring here also covers a test that leaves early through a failed ASSERT.
    ~TScriptedIds() { KLSetIdRandomFunction(FPrevious); }
    size_t Left() const { return FDraws.size(); }

private:
    std::deque<int32_t> FDraws;
    int32_t FNext = 1000;
    TKLIdRandomFunction FPrevious;
};

using TRange = TKLReportCustomValueVisualizerBase;

struct TRanges : TKLReportCustomValueVisualizerCollection {
    // The collection creates items of the class passed here, which is what makes the static cast
    // in New valid.
    TRanges() : TKLReportCustomValueVisualizerCollection(nullptr, TRange::StaticClass()) {}
    TRange* New() { return static_cast<TRange*>(TCollection::Add()); }
};

TEST(ValueRangeIds, DrawnOnFirstUseUniqueNeverForbiddenAndStable) {
    TRanges C;
    TRange* A = C.New();
    TRange* B = C.New();
    // Id reports the stored value, -1 while there is none, and does not draw; GetId draws when
    // needed.
    EXPECT_EQ(A->Id(), -1);
    C.GetForbiddenIds().Add(9);
    {
        // 0 becomes 1; then B's 1 repeats A's, 9 is forbidden, 11 is free.
        TScriptedIds Ids({0, 1, 9, 11});
        EXPECT_EQ(A->GetId(), 1);
        EXPECT_EQ(B->GetId(), 11);
        // Exactly four draws were used: one for the first item and three for the second, two of
        // which were rejected.
        EXPECT_EQ(Ids.Left(), 0u);
    }
    // The script is gone by now, so getting the same numbers again shows that they were stored.
    EXPECT_EQ(A->GetId(), 1);
    EXPECT_EQ(B->GetId(), 11);
    TRange* D = C.New();
    {
        // D asks its siblings, which already have ids.
        TScriptedIds Ids({11, 1, 40});
        EXPECT_EQ(D->GetId(), 40);
    }
    // FindById returns an index, here 2 for the third item, and FindItemById the item itself. A
    // miss gives -1 or a null pointer.
    EXPECT_EQ(C.FindById(40), 2);
    EXPECT_EQ(C.FindItemById(11), B);
    EXPECT_EQ(C.FindById(-1), -1);
    EXPECT_EQ(C.FindById(77), -1);
    EXPECT_EQ(C.FindItemById(77), nullptr);
}

TEST(ValueRangeIds, ManySiblingsWithoutIdsGetDistinctIds) {
    TRanges C;
    for (int I = 0; I < 500; I++) C.New();
    {
        // Every first draw collides with the asking sibling's candidate until the sequence runs out.
        // Repeated draws collide until the script runs out.
        TScriptedIds Ids({5, 5, 5, 5, 6, 6, 7});
        // The lookup makes the items draw their ids. The accepted draws are 5, 6, 7 and then 1000
        // upwards, so 1 is not found.
        EXPECT_EQ(C.FindById(1), -1);
    }
    std::set<int> Seen;
    for (int I = 0; I < C.Count(); I++) {
        // Reading Id instead of GetId proves that the lookup had already assigned the ids.
        EXPECT_GE(C.Items(I)->Id(), 1);
        Seen.insert(C.Items(I)->Id());
    }
    EXPECT_EQ(Seen.size(), 500u);
}

TEST(ValueRangeIds, ItemWithoutCollectionTakesTheFirstDraw) {
    TRange Free(nullptr);
    TScriptedIds Ids({0});
    EXPECT_EQ(Free.GetId(), 1);
}

TEST(ValueRangeIds, DefaultSourceIsUsableFromSeveralThreads) {
    std::vector<std::thread> Threads;
    // The vector has its full size before any thread starts, so each thread writes to its own set
    // and nothing is reallocated. With a collection per thread as well, the random source is what
    // they share.
    std::vector<std::set<int>> Results(4);
    for (int T = 0; T < 4; T++)
        Threads.emplace_back([&, T] {
            TRanges C;
            for (int I = 0; I < 200; I++) Results[T].insert(C.New()->GetId());
        });
    for (auto& T : Threads) T.join();
    for (auto& R : Results) {
        // Uniqueness is required within one collection; ids of different threads may coincide.
        EXPECT_EQ(R.size(), 200u);
        EXPECT_GE(*R.begin(), 1);
    }
}

TEST(ValueRange, AssignWithIdKeepsTheIdsCellsReferTo) {
    TRanges Source;
    Source.New()->Name = u"a";
    Source.New()->Name = u"b";
    // The ids are drawn before copying, so there is something for AssignWithId to keep.
    const int IdA = Source.Items(0)->GetId(), IdB = Source.Items(1)->GetId();
    TRanges Copy;
    Copy.AssignWithId(Source);
    ASSERT_EQ(Copy.Count(), 2);
    EXPECT_EQ(Copy.FindItemById(IdB)->Name, u"b");
    EXPECT_EQ(Copy.Items(0)->Id(), IdA);
    // A plain Assign copies the items, not their ids.
    TRanges Plain;
    Plain.Assign(Source);
    EXPECT_EQ(Plain.Items(0)->Id(), -1);
}

TEST(ValueRange, AssignCopiesRangeAndFlagsButNotTheId) {
    TRange Source(nullptr), Target(nullptr);
    Source.Name = u"n";
    Source.ValueString = u"{x}";
    Source.AutoMinValue = false;
    Source.MinValue = 0;
    Source.MaxValue = 7.5;
    // Giving the source an id makes the later check for -1 in the target meaningful.
    Source.GetId();
    Target.Assign(Source);
    EXPECT_EQ(Target.Name, u"n");
    EXPECT_EQ(Target.ValueString, u"{x}");
    EXPECT_FALSE(Target.AutoMinValue);
    EXPECT_TRUE(Target.AutoMaxValue);
    // The integer 0 stays an integer in the copy instead of turning into a floating-point value.
    EXPECT_EQ(VarType(Target.MinValue), varInteger);
    EXPECT_EQ(Target.MaxValue.ToDouble(), 7.5);
    EXPECT_EQ(Target.Id(), -1);
    Target.AssignIdFrom(Source);
    EXPECT_EQ(Target.Id(), Source.Id());
    class TOther : public TPersistent {};
    EXPECT_THROW(Target.Assign(TOther()), EConvertError);
}

TEST(ValueRange, ProcessValueWidensOnlyAutomaticEnds) {
    TRange R(nullptr);
    EXPECT_TRUE(VarIsNull(R.MinValue));
    // The first value, 5, sets both ends; 3 then lowers the minimum and 9 raises the maximum. Null
    // and unassigned values are skipped.
    for (const Variant& V : {Variant(5), Variant(3), Null(), Variant(9), Unassigned()}) R.ProcessValue(V);
    EXPECT_EQ(R.MinValue.ToInt32(), 3);
    EXPECT_EQ(R.MaxValue.ToInt32(), 9);
    TRange Fixed(nullptr);
    Fixed.AutoMinValue = false;
    Fixed.MinValue = 0;
    // The minimum is not automatic, so -4 cannot pull it below 0, while the maximum still ends at
    // 4.
    Fixed.ProcessValue(-4);
    Fixed.ProcessValue(4);
    EXPECT_EQ(Fixed.MinValue.ToInt32(), 0);
    EXPECT_EQ(Fixed.MaxValue.ToInt32(), 4);
}

TEST(ValueRange, GetFloat) {
    // Text that is no number counts as 0, true as 1, and 2^40 shows that integers beyond 32 bits
    // keep their value.
    struct {
        Variant Value;
        double Expected;
    } Cases[] = {{Variant(u"12.5"), 12.5},
                 {Variant(u"abc"), 0},
                 {Variant(true), 1},
                 {Variant(false), 0},
                 {Variant(int64_t(1) << 40), 1099511627776.0},
                 {Variant(-2.25), -2.25},
                 {Variant(u"-7"), -7}};
    for (auto& C : Cases) EXPECT_EQ(TRange::GetFloat(C.Value), C.Expected) << VarToStr(C.Value).size();
}

}  // namespace
