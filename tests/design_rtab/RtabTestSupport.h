// Fixtures of the report action tests: an editor holding text and a table, a provider with fixed tables
// and fields, and screenshots of dialogs for review.
#pragma once
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <map>
#include <memory>
#include <vector>

#include "KLReportDataProvider.h"
#include "KLReportTable.h"
#include "kalamos/KLDump.h"
#include "kalamos/KLEdit.h"
#include "kalamos/KLTable.h"
#include "vcl/testing/KLDialogTesting.h"

// An editor of a root document: a paragraph, a 2 x 2 table holding "a" "b" / "c" "d", a paragraph.
struct TRtabEditor {
    std::unique_ptr<TCustomKalamosEdit> Editor = std::make_unique<TCustomKalamosEdit>(nullptr);
    TKLTableItemInfo* Table = nullptr;

    explicit TRtabEditor(bool ReportTable = false) {
        TCustomKLData& D = Editor->GetKLData();
        D.SetFlags(kldfRootDocument);
        D.AddNL(u"before", 0, 0);
        std::unique_ptr<TKLTableItemInfo> T = ReportTable ? std::make_unique<TKLReportTableItemInfo>(2, 2, &D)
                                                          : std::make_unique<TKLTableItemInfo>(2, 2, &D);
        const char16_t* Texts[] = {u"a", u"b", u"c", u"d"};
        for (int i = 0; i < 4; ++i) T->GetCells(i / 2, i % 2)->AddNL(Texts[i], 0, 0);
        T->BorderWidth = 3;
        Table = T.get();
        D.AddItem(UnicodeString(), std::move(T));
        D.AddNL(u"after", 0, 0);
        Editor->SetSelectionBounds(0, 1, 0, 1);
    }
    TCustomKalamosEdit& operator*() const { return *Editor; }
    TCustomKalamosEdit* operator->() const { return Editor.get(); }
    // Puts the caret into cell (Row, Col) of the table at item 1.
    void CaretInCell(int Row, int Col) const {
        auto* T = static_cast<TKLTableItemInfo*>(Editor->GetKLData().GetItem(1));
        ASSERT_TRUE(Editor->SetSelectionBoundsIn(*T->GetCells(Row, Col), 0, 1, 0, 1));
    }
    TCustomKLItemInfo* Item(int ItemNo) const { return Editor->GetKLData().GetItem(ItemNo); }
    std::string Dump() const { return KLDumpDocument(Editor->GetKLData()); }
};

// A provider that answers design-time questions from a fixed map of tables to fields; no queries.
class TRtabProvider : public TKLReportDataProvider {
public:
    explicit TRtabProvider(std::vector<std::pair<UnicodeString, std::vector<UnicodeString>>> Tables = {})
        : TKLReportDataProvider(nullptr), FTables(std::move(Tables)) {}
    std::unique_ptr<TKLReportQueryProcessor> CreateQueryProcessor(const UnicodeString&) override {
        return nullptr;
    }
    void GetTableList(TStrings& List) override {
        List.Clear();
        for (const auto& [Name, Fields] : FTables) List.Add(Name);
    }
    void GetFieldList(const UnicodeString& TableName, TStrings& List) override {
        List.Clear();
        for (const auto& [Name, Fields] : FTables)
            if (Name == TableName)
                for (const UnicodeString& F : Fields) List.Add(F);
    }
    UnicodeString GetDataQueryForTableName(const UnicodeString& TableName) override {
        return u"query:" + TableName;
    }

private:
    std::vector<std::pair<UnicodeString, std::vector<UnicodeString>>> FTables;
};

// Saves Image under the build's screenshot folder as NAME.png.
inline void RtabSaveShot(const QImage& Image, const char* Name) {
    QDir().mkpath(QStringLiteral(KL_TEST_SHOTS));
    Image.save(QStringLiteral(KL_TEST_SHOTS "/") + QString::fromUtf8(Name) + QStringLiteral(".png"));
}
// Saves what Control shows.
inline void RtabShot(TControl& Control, const char* Name) {
    RtabSaveShot(KLGrab(Control), Name);
}
