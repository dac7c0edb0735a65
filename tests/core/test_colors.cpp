/*
 * Checks how a stored 32-bit colour value maps to a QColor and back, and how values from
 * SystemColor and MaturityColors resolve to colours of the application palette. In a stored value,
 * red sits in the low byte, green in the middle byte and blue in the third byte; for example,
 * 0x000000FF is pure red.
 */
#include "core/Colors.h"
#include "core/DVTypes.h"

#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

namespace
{

TEST(Colors, StoredValuesAreBlueGreenRedFromTheHighByteDown)
{
    struct Case {
        uint32_t stored;
        QColor color;
    } const cases[] = {
        {0x000000FF, QColor(255, 0, 0)},     {0x0000FF00, QColor(0, 255, 0)},
        {0x00FF0000, QColor(0, 0, 255)},     {0x0031E919, QColor(0x19, 0xE9, 0x31)},
        {0x00FFFFFF, QColor(255, 255, 255)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ColorFromBGR(c.stored), c.color) << std::hex << c.stored;
        EXPECT_EQ(ColorToBGR(c.color), c.stored) << std::hex << c.stored;
    }
    // The alpha of 40 is dropped: only red 10 (0x0A), green 20 (0x14) and blue 30 (0x1E) are
    // packed, giving 0x1E140A.
    EXPECT_EQ(ColorToBGR(QColor(10, 20, 30, 40)), 0x001E140Au) << "alpha is not stored";
}

TEST(Colors, HighBitNamesAColourOfTheCurrentPalette)
{
    // The application palette is global, so the original is kept here and put back at the end for
    // the tests that follow.
    const QPalette saved = QGuiApplication::palette();
    QPalette palette = saved;
    palette.setColor(QPalette::Base, QColor(1, 2, 3));
    palette.setColor(QPalette::Highlight, QColor(4, 5, 6));
    palette.setColor(QPalette::Text, QColor(7, 8, 9));
    QGuiApplication::setPalette(palette);

    EXPECT_EQ(ColorFromBGR(SystemColor(SysColorWindow)), QColor(1, 2, 3));
    // The first maturity colour resolves through the palette to the same Base colour as the window
    // colour.
    EXPECT_EQ(ColorFromBGR(MaturityColors[0]), QColor(1, 2, 3));
    EXPECT_EQ(ColorFromBGR(SystemColor(SysColorHighlight)), QColor(4, 5, 6));
    EXPECT_EQ(ColorFromBGR(SystemColor(SysColorWindowText)), QColor(7, 8, 9));

    QGuiApplication::setPalette(saved);
}

} // namespace
