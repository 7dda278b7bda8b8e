// EditorTestSupport.h — an editor widget on the screen over a document built in code, the places of
// its text, and screenshots for review.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>
#include <memory>

#include "editor/KLEditorWidget.h"
#include "kalamos/KLDocumentBuilder.h"
#include "kalamos/KLEdit.h"
#include "kalamos/KLTable.h"

inline TFontInfo TestFont(int Style = 0) {
    TFontInfo F;
    F.FontName = u"DejaVu Sans";
    F.Size = 12;
    F.Style = Style;
    return F;
}

// A shown editor widget of Width x Height whose document Build fills.
struct TShownEditor {
    TCustomKalamosEdit Editor{nullptr};
    std::unique_ptr<TKLEditorWidget> Widget;
    explicit TShownEditor(const std::function<void(TKLDocumentBuilder&)>& Build, int Width = 480,
                          int Height = 360) {
        Editor.GetKLData().SetFlags(kldfRootDocument);
        KLBuildDocument(Editor.GetKLData(), Build);
        Widget = std::make_unique<TKLEditorWidget>(&Editor);
        Widget->resize(Width, Height);
        Widget->show();
        Widget->activateWindow();
        Widget->setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Widget.get()));
        Widget->DocumentReplaced();
    }
    TCustomKLData& Doc() { return Editor.GetKLData(); }
    QWidget* View() { return Widget->viewport(); }
    // The view point of the place (Data, ItemNo, Offs): just right of its caret, half way down.
    QPoint PointOf(TCustomKLData& Data, int ItemNo, int Offs) {
        TRect R = KLCaretRect(*Widget->Layout(), {&Data, ItemNo, Offs});
        return Widget->FromLayout(QPoint(R.Left + 1, (R.Top + R.Bottom) / 2));
    }
    void Click(QPoint P, Qt::KeyboardModifiers M = Qt::NoModifier) {
        QTest::mouseClick(View(), Qt::LeftButton, M, P);
    }
    void Key(int K, Qt::KeyboardModifiers M = Qt::NoModifier) {
        QTest::keyClick(Widget.get(), Qt::Key(K), M);
    }
    void Type(const char* Text) { QTest::keyClicks(Widget.get(), QString::fromUtf8(Text)); }
    TKLDocPos Caret() const { return Widget->Caret(); }
    std::vector<int> CaretAt() const { return {Caret().ItemNo, Caret().Offs}; }
};

inline QString SaveShot(const QImage& Image, const char* Name) {
    QDir().mkpath(QStringLiteral(KL_TEST_SHOTS));
    QString Path = QStringLiteral(KL_TEST_SHOTS "/") + QString::fromUtf8(Name) + QStringLiteral(".png");
    Image.save(Path);
    return Path;
}
