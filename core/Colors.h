// Colours are stored as BGR integers 0x00BBGGRR (the settings' colour pairs, the colour
// tables, the web-search button font). A value with the high bit set names a system colour
// by its index in the low byte (window 5, window text 8, highlight 13, ...), which takes the
// current palette's colour.
#pragma once

#include <QColor>

#include <cstdint>

inline constexpr uint32_t SystemColorFlag = 0x80000000u;

// System colour indexes (low byte of a value with SystemColorFlag).
enum SystemColorIndex : uint32_t {
    SysColorScrollBar = 0,
    SysColorBackground = 1,
    SysColorActiveCaption = 2,
    SysColorInactiveCaption = 3,
    SysColorMenu = 4,
    SysColorWindow = 5,
    SysColorWindowFrame = 6,
    SysColorMenuText = 7,
    SysColorWindowText = 8,
    SysColorCaptionText = 9,
    SysColorActiveBorder = 10,
    SysColorInactiveBorder = 11,
    SysColorAppWorkspace = 12,
    SysColorHighlight = 13,
    SysColorHighlightText = 14,
    SysColorBtnFace = 15,
    SysColorBtnShadow = 16,
    SysColorGrayText = 17,
    SysColorBtnText = 18,
    SysColorInactiveCaptionText = 19,
    SysColorBtnHighlight = 20,
    SysColor3DDkShadow = 21,
    SysColor3DLight = 22,
    SysColorInfoText = 23,
    SysColorInfoBk = 24,
};

constexpr uint32_t SystemColor(SystemColorIndex index)
{
    return SystemColorFlag | index;
}

// The colour a stored value stands for; a system colour reads the application's palette.
QColor ColorFromBGR(uint32_t value);
// The stored value of a colour (always a plain BGR value, alpha dropped).
uint32_t ColorToBGR(const QColor &color);
