// Helpers of the forms-layer tests: a shown form to put controls on, and screenshots for review.
#pragma once
#include <QDir>
#include <QImage>
#include <QString>
#include <memory>

#include "vcl/KLForms.h"

// A form on the screen, ClientWidth x ClientHeight, that owns the controls made on it.
inline std::unique_ptr<TForm> MakeShownForm(int Width = 400, int Height = 300) {
    std::unique_ptr<TForm> Form(CreateForm<TForm>(nullptr));
    Form->SetBounds(0, 0, Width, Height);
    Form->Show();
    return Form;
}

template <class T>
T* MakeOn(TForm& Form, int Left, int Top, int Width = 0, int Height = 0) {
    auto* C = new T(&Form);
    C->SetParent(&Form);
    C->SetBounds(Left, Top, Width > 0 ? Width : C->Width(), Height > 0 ? Height : C->Height());
    return C;
}

// Saves Image as NAME.png in the build's screenshot folder and answers the path.
inline QString SaveShot(const QImage& Image, const char* Name) {
    QDir().mkpath(QStringLiteral(KL_TEST_SHOTS));
    QString Path = QStringLiteral(KL_TEST_SHOTS "/") + QString::fromUtf8(Name) + QStringLiteral(".png");
    Image.save(Path);
    return Path;
}
