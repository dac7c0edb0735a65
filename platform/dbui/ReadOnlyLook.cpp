#include "platform/dbui/ReadOnlyLook.h"

#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace dv::dbui
{

namespace
{
// Whether the field shows the read-only look, and the palette it had of its own before.
constexpr char LookProperty[] = "dvReadOnlyLook";
constexpr char OwnPaletteProperty[] = "dvEditablePalette";
} // namespace

void ShowReadOnly(QWidget &field, bool readOnly)
{
    if (field.property(LookProperty).toBool() == readOnly)
        return;
    if (readOnly) {
        field.setProperty(OwnPaletteProperty, field.testAttribute(Qt::WA_SetPalette)
                                                  ? QVariant::fromValue(field.palette())
                                                  : QVariant());
        QPalette pal = field.palette();
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            pal.setColor(group, QPalette::Base, pal.color(group, QPalette::Window));
        field.setPalette(pal);
    } else {
        // Back to the palette it had: its own, or the one it takes from the window.
        const QVariant own = field.property(OwnPaletteProperty);
        field.setPalette(own.isValid() ? own.value<QPalette>() : QPalette());
        field.setProperty(OwnPaletteProperty, QVariant());
    }
    field.setProperty(LookProperty, readOnly);
}

} // namespace dv::dbui
