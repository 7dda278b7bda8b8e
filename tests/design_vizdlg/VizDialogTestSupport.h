// Support of the colour scale and diagram dialog tests: a provider with two tables, screenshots, and
// pixel helpers.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <map>
#include <string>
#include <vector>

#include "ReportTableFixtures.h"
#include "vcl/testing/KLDialogTesting.h"

// Tables "Orders" (Amount, Price) and "Empty" (no fields).
struct TTwoTablesProvider : TKLTestTablesProvider {
    TTwoTablesProvider() : TKLTestTablesProvider({{u"Empty", {}}, {u"Orders", {u"Amount", u"Price"}}}) {}
};

// Saves what Control shows under the screenshots folder and answers it.
inline QImage SaveShot(TControl& Control, const char* Name) {
    QApplication::processEvents();
    QImage Shot = KLGrab(Control).convertToFormat(QImage::Format_RGB32);
    QDir().mkpath(QStringLiteral(KL_TEST_SHOTS));
    Shot.save(QString::fromUtf8(KL_TEST_SHOTS "/") + QString::fromUtf8(Name) + QStringLiteral(".png"));
    return Shot;
}

// The number of pixels of Image within Rect whose colour is within Tolerance of Color.
inline int CountPixels(const QImage& Image, const QRect& Rect, QRgb Color, int Tolerance = 24) {
    int N = 0;
    QRect R = Rect.intersected(Image.rect());
    for (int Y = R.top(); Y <= R.bottom(); ++Y)
        for (int X = R.left(); X <= R.right(); ++X) {
            QRgb P = Image.pixel(X, Y);
            if (std::abs(qRed(P) - qRed(Color)) <= Tolerance &&
                std::abs(qGreen(P) - qGreen(Color)) <= Tolerance &&
                std::abs(qBlue(P) - qBlue(Color)) <= Tolerance)
                ++N;
        }
    return N;
}

// A TColor ($BBGGRR) as a Qt colour.
inline QRgb ToRgb(TColor C) {
    return qRgb(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF);
}
