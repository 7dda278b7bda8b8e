// String lists: line splitting, name=value lines, sorting, attached objects, UTF-16 files.
#include <gtest/gtest.h>

#include "rtl/KLLists.h"
#include "rtl/KLStringList.h"

namespace {
UnicodeString Joined(const TStrings& L) {
    UnicodeString R;
    for (int I = 0; I < L.Count(); ++I) R += u"[" + L.Strings(I) + u"]";
    return R;
}

// Counts its own destructions.
class TCounted : public TObject {
public:
    explicit TCounted(int& Count) : FCount(Count) {}
    ~TCounted() override { ++FCount; }

private:
    int& FCount;
};
}  // namespace

TEST(StringList, TextSplitsOnEveryLineBreak) {
    struct {
        const char16_t* Text;
        const char16_t* Lines;
    } Cases[] = {
        {u"", u""},
        {u"a", u"[a]"},
        {u"a\r\nb", u"[a][b]"},
        {u"a\rb\nc", u"[a][b][c]"},
        {u"a\r\n", u"[a]"},        // a final break adds no line
        {u"a\n\nb", u"[a][][b]"},  // an empty line in between stays
        {u"\r\n", u"[]"},
        {u"a\n\r", u"[a][]"},  // LF then CR: two breaks
        {u"a\r\r\nb", u"[a][][b]"},
    };
    for (const auto& C : Cases) {
        TStringList L;
        L.SetText(C.Text);
        EXPECT_EQ(Joined(L), C.Lines) << UnicodeToUTF8(C.Text);
    }
    TStringList L;
    L.SetText(u"x\ny");
    EXPECT_EQ(L.Text(), u"x\r\ny\r\n");
}

TEST(StringList, NameValueLines) {
    TStringList L;
    L.SetText(u"Color=red\nsize = 3\nnoequals\n=empty name\nURL=a=b");
    EXPECT_EQ(L.IndexOfName(u"COLOR"), 0);  // ignoring case
    EXPECT_EQ(L.Values(u"color"), u"red");
    EXPECT_EQ(L.Values(u"size "), u" 3");  // nothing is trimmed
    EXPECT_EQ(L.IndexOfName(u"noequals"), -1);
    EXPECT_EQ(L.Names(2), u"");
    EXPECT_EQ(L.ValueFromIndex(2), u"");
    EXPECT_EQ(L.Names(3), u"");
    EXPECT_EQ(L.ValueFromIndex(3), u"empty name");
    EXPECT_EQ(L.Values(u"URL"), u"a=b");  // split at the first "="
    L.SetValue(u"color", u"blue");
    EXPECT_EQ(L.Strings(0), u"color=blue");
    L.SetValue(u"New", u"1");
    EXPECT_EQ(L.Strings(L.Count() - 1), u"New=1");
    L.SetValue(u"new", u"");  // an empty value deletes the line
    EXPECT_EQ(L.IndexOfName(u"New"), -1);
    EXPECT_THROW(L.Names(99), EListError);
}

TEST(StringList, SortedFindAndDuplicates) {
    TStringList L;
    L.SetSorted(true);
    for (const char16_t* S : {u"pear", u"Apple", u"fig", u"apple"}) L.Add(S);
    EXPECT_EQ(Joined(L), u"[Apple][fig][pear]");  // "apple" equals "Apple" ignoring case
    int Index = -1;
    EXPECT_TRUE(L.Find(u"FIG", Index));
    EXPECT_EQ(Index, 1);
    EXPECT_FALSE(L.Find(u"grape", Index));
    EXPECT_EQ(Index, 2);  // where it would go
    EXPECT_THROW(L.Insert(0, u"x"), EListError);
    L.Duplicates = dupError;
    EXPECT_THROW(L.Add(u"PEAR"), EListError);
    L.SetCaseSensitive(true);
    L.Duplicates = dupAccept;
    L.Add(u"apple");
    EXPECT_EQ(Joined(L), u"[apple][Apple][fig][pear]");  // the locale's order: lower case first
    EXPECT_EQ(L.IndexOf(u"APPLE"), -1);
}

TEST(StringList, OwnedObjectsAreFreedAndAssignCopiesReferences) {
    int Freed = 0;
    {
        TStringList Owning(true);
        Owning.AddObject(u"a", new TCounted(Freed));
        Owning.AddObject(u"b", new TCounted(Freed));
        Owning.AddObject(u"c", new TCounted(Freed));
        Owning.Move(0, 2);  // moving keeps the object alive
        EXPECT_EQ(Freed, 0);
        Owning.Delete(0);
        EXPECT_EQ(Freed, 1);
        Owning.PutObject(0, new TCounted(Freed));
        EXPECT_EQ(Freed, 2);

        TStringList Copy;
        Copy.Assign(Owning);
        EXPECT_EQ(Copy.Objects(1), Owning.Objects(1));  // references, not copies
    }
    EXPECT_EQ(Freed, 4);
    TStringList NotOwning;
    TKLIntegerList Kept;
    NotOwning.AddObject(u"k", &Kept);
    NotOwning.Clear();  // does not free
    EXPECT_EQ(Kept.Count(), 0);
}

TEST(StringList, SavesUTF16WithByteOrderMarkAndLoadsItBack) {
    TStringList L;
    L.SetText(u"\u00e9t\u00e9\n\U0001F600");
    TMemoryStream S;
    L.SaveToStream(S);
    const TBytes Expected = {0xFF, 0xFE, 0xE9, 0,    't',  0,    0xE9, 0, '\r', 0,
                             '\n', 0,    0x3D, 0xD8, 0x00, 0xDE, '\r', 0, '\n', 0};
    EXPECT_EQ(S.Bytes(), Expected);
    TStringList Back;
    S.SetPosition(0);
    Back.LoadFromStream(S);
    EXPECT_TRUE(Back.Equals(L));

    struct {
        TBytes Bytes;
        const char16_t* Lines;
    } Cases[] = {
        {{0xEF, 0xBB, 0xBF, 'a', '\n', 'b'}, u"[a][b]"},  // UTF-8 with its mark
        {{'a', 'b'}, u"[ab]"},                            // UTF-8 without
        {{0xFE, 0xFF, 0, 'x'}, u"[x]"},                   // UTF-16BE
        {{0xFF, 0xFE, 'x', 0, 'y'}, u"[x\uFFFD]"},        // an odd byte at the end
    };
    for (const auto& C : Cases) {
        TKLReadOnlyStream In(C.Bytes);
        TStringList R;
        R.LoadFromStream(In);
        EXPECT_EQ(Joined(R), C.Lines);
    }
}
