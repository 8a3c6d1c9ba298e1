// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The stored picture as the calculator gets it: decoded by Qt's own reader.
// The picture window shows it from the top-left corner at natural size, so
// both slippers must sit inside what a 1366x768 screen shows.

#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <QRect>

namespace {

constexpr int smallScreenWidth = 1366;
constexpr int smallScreenHeight = 768;

bool IsGreen(QRgb pixel)
{
    return qGreen(pixel) > qRed(pixel) + 40 && qGreen(pixel) > qBlue(pixel) + 40;
}

bool IsWhite(QRgb pixel)
{
    return qRed(pixel) >= 235 && qGreen(pixel) >= 235 && qBlue(pixel) >= 235;
}

int Count(const QImage& image, const QRect& area, bool (*test)(QRgb))
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += test(image.pixel(x, y)) ? 1 : 0;
    return n;
}

class DecodedPicture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        QImageReader reader(QStringLiteral(PICTURE_FILE));
        FFormat = new QByteArray(reader.format());
        FImage = new QImage(reader.read());
        FError = new QString(reader.errorString());
    }
    static void TearDownTestSuite()
    {
        delete FError;
        delete FImage;
        delete FFormat;
    }

    void SetUp() override { ASSERT_FALSE(FImage->isNull()) << FError->toStdString(); }

    static inline QByteArray* FFormat = nullptr;
    static inline QImage* FImage = nullptr;
    static inline QString* FError = nullptr;
};

TEST_F(DecodedPicture, QtReadsItAsA2560By1440Jpeg)
{
    EXPECT_EQ(*FFormat, QByteArray("jpeg"));
    EXPECT_EQ(FImage->size(), QSize(2560, 1440));
    EXPECT_FALSE(FImage->allGray()) << "the slippers are green";
}

TEST_F(DecodedPicture, BothSlippersFitOnA1366By768ScreenWithWhiteAround)
{
    // Halves of the visible corner: one slipper in each, each a sizeable green area.
    const QRect leftHalf(0, 0, smallScreenWidth / 2, smallScreenHeight);
    const QRect rightHalf(smallScreenWidth / 2, 0, smallScreenWidth / 2, smallScreenHeight);
    const int slipperArea = 100'000; // a slipper is about 300 by 650 pixels
    EXPECT_GT(Count(*FImage, leftHalf, IsGreen), slipperArea);
    EXPECT_GT(Count(*FImage, rightHalf, IsGreen), slipperArea);

    // Beyond the visible corner the picture is plain white.
    const QRect rightOfCorner(smallScreenWidth, 0, FImage->width() - smallScreenWidth, FImage->height());
    const QRect belowCorner(0, smallScreenHeight, smallScreenWidth, FImage->height() - smallScreenHeight);
    EXPECT_EQ(Count(*FImage, rightOfCorner, IsWhite), rightOfCorner.width() * rightOfCorner.height());
    EXPECT_EQ(Count(*FImage, belowCorner, IsWhite), belowCorner.width() * belowCorner.height());
}

} // namespace
