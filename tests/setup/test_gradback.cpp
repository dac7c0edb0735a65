// The gradient heading: the ramp as pixels (every column painted, grey rising to white) at a
// wide and a narrow width and for start greys at and beyond both ends, and its two captions.
#include "setup/MyGradBack.h"

#include <QImage>

#include <gtest/gtest.h>

using dv::setup::TGradBack;

namespace
{

// The control drawn onto red, so that a column it leaves unpainted shows.
QImage Render(TGradBack &ramp, int width, int height = 24)
{
    ramp.resize(width, height);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    ramp.render(&image);
    return image;
}

TEST(GradBack, StartColorIsKeptWithinTheGreyLevels)
{
    const struct {
        int given, kept;
    } cases[] = {{-5, 1}, {0, 1}, {1, 1}, {128, 128}, {254, 254}, {255, 255}, {300, 255}};
    for (const auto &c : cases) {
        TGradBack ramp;
        ramp.SetStartColor(c.given);
        EXPECT_EQ(ramp.StartColor(), c.kept) << c.given;
    }
}

TEST(GradBack, RampRisesFromTheStartGreyToWhiteWithoutGaps)
{
    const struct {
        int start, width;
    } cases[] = {{128, 600}, {128, 50}, {1, 600}, {1, 50}, {254, 50}, {200, 3}};
    for (const auto &c : cases) {
        TGradBack ramp;
        ramp.SetStartColor(c.start);
        const QImage image = Render(ramp, c.width);
        const std::string where =
            "start " + std::to_string(c.start) + ", width " + std::to_string(c.width);
        int previous = 0;
        for (int x = 0; x < c.width; ++x) {
            for (int y = 0; y < image.height(); ++y) {
                const QRgb px = image.pixel(x, y);
                ASSERT_TRUE(qRed(px) == qGreen(px) && qGreen(px) == qBlue(px))
                    << where << ": column " << x << " not painted";
                ASSERT_EQ(qRed(px), qRed(image.pixel(x, 0))) << where << ": column " << x;
            }
            const int grey = qRed(image.pixel(x, 0));
            ASSERT_GE(grey, previous) << where << ": column " << x;
            previous = grey;
        }
        const int first = qRed(image.pixel(0, 0));
        EXPECT_GE(first, c.start) << where;
        // Band 1 starts at 0 as well and covers band 0; narrower than the number of levels,
        // every band that starts within the first pixel covers it.
        const int levels = 255 - c.start;
        EXPECT_LE(first, c.start + (levels + c.width - 1) / c.width) << where;
        EXPECT_EQ(qRed(image.pixel(c.width - 1, 0)), 255) << where;
    }
}

TEST(GradBack, StartAtWhiteFillsTheControlWhite)
{
    TGradBack ramp;
    ramp.SetStartColor(400);
    const QImage image = Render(ramp, 80);
    for (int x = 0; x < 80; ++x)
        ASSERT_EQ(image.pixel(x, 5), qRgb(255, 255, 255)) << x;
}

// Dark pixels (text) in the columns [from, to).
int DarkPixels(const QImage &image, int from, int to)
{
    int dark = 0;
    for (int x = from; x < to; ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qRed(image.pixel(x, y)) < 60)
                ++dark;
    return dark;
}

TEST(GradBack, CaptionsStandLeftAndRightCentredInHeight)
{
    TGradBack ramp;
    ramp.SetStartColor(128);
    ramp.SetLeftCaption(QStringLiteral("Allgemein"));
    ramp.SetRightCaption(QStringLiteral("Allgemeine Darstellungsoptionen"));
    const QImage image = Render(ramp, 500, 34);
    EXPECT_GT(DarkPixels(image, 8, 120), 20);
    EXPECT_EQ(DarkPixels(image, 0, 8), 0);
    EXPECT_GT(DarkPixels(image, 300, 492), 20);
    EXPECT_EQ(DarkPixels(image, 492, 500), 0);
    EXPECT_EQ(DarkPixels(image, 160, 240), 0);
    // Nothing in the top and bottom rows: the text is centred.
    for (int x = 0; x < 500; ++x) {
        EXPECT_GT(qRed(image.pixel(x, 0)), 100);
        EXPECT_GT(qRed(image.pixel(x, 33)), 100);
    }
    if (const QByteArray dir = qgetenv("DV_SHOT_DIR"); !dir.isEmpty())
        image.save(QString::fromLocal8Bit(dir) + QStringLiteral("/gradback.png"));
}

} // namespace
