/*
 * Converts between stored colour integers and QColor. ColorFromBGR takes red from the low byte,
 * green from the next and blue from the third. When SystemColorFlag is set, it instead maps the
 * low-byte index to a role of the application's current palette through systemColor. ColorToBGR
 * always writes the plain form, so a system colour is stored back as its current RGB.
 */
#include "core/Colors.h"

#include <QGuiApplication>
#include <QPalette>

namespace
{

// Reads the palette on every call, so a palette change shows at the next conversion. Indexes 25 to
// 255 have no case and give the Window role.
QColor systemColor(uint32_t index)
{
    const QPalette palette = QGuiApplication::palette();
    auto role = [&](QPalette::ColorRole r, QPalette::ColorGroup g = QPalette::Active) {
        return palette.color(g, r);
    };
    switch (index) {
    case SysColorScrollBar:
    case SysColorBtnFace:
    case SysColorMenu:
    case SysColorActiveBorder:
    case SysColorInactiveBorder:
        return role(QPalette::Button);
    case SysColorBackground:
    case SysColorAppWorkspace:
        return role(QPalette::Dark);
    case SysColorActiveCaption:
        return role(QPalette::Highlight);
    case SysColorInactiveCaption:
        return role(QPalette::Highlight, QPalette::Inactive);
    case SysColorWindow:
        return role(QPalette::Base);
    case SysColorWindowFrame:
    case SysColor3DDkShadow:
        return role(QPalette::Shadow);
    case SysColorMenuText:
    case SysColorWindowText:
        return role(QPalette::Text);
    case SysColorCaptionText:
        return role(QPalette::HighlightedText);
    case SysColorInactiveCaptionText:
        return role(QPalette::HighlightedText, QPalette::Inactive);
    case SysColorHighlight:
        return role(QPalette::Highlight);
    case SysColorHighlightText:
        return role(QPalette::HighlightedText);
    case SysColorBtnShadow:
        return role(QPalette::Mid);
    case SysColorGrayText:
        return role(QPalette::Text, QPalette::Disabled);
    case SysColorBtnText:
        return role(QPalette::ButtonText);
    case SysColorBtnHighlight:
        return role(QPalette::Light);
    case SysColor3DLight:
        return role(QPalette::Midlight);
    case SysColorInfoText:
        return role(QPalette::ToolTipText);
    case SysColorInfoBk:
        return role(QPalette::ToolTipBase);
    default:
        return role(QPalette::Window);
    }
}

} // namespace

QColor ColorFromBGR(uint32_t value)
{
    // For example, 0x80000008 gives index 8, which is the Text role; bits 8 to 30 are ignored.
    if (value & SystemColorFlag)
        return systemColor(value & 0xFFu);
    // For example, 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
    return QColor(int(value & 0xFFu), int((value >> 8) & 0xFFu), int((value >> 16) & 0xFFu));
}

uint32_t ColorToBGR(const QColor &color)
{
    // toRgb turns HSV or CMYK colours into RGB before the channels are read.
    const QColor rgb = color.toRgb();
    return uint32_t(rgb.red()) | (uint32_t(rgb.green()) << 8) | (uint32_t(rgb.blue()) << 16);
}
