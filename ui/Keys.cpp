/*
 * Reads key events so that keypad keys and main-keyboard keys count alike. The keypad flag is
 * masked out of the modifiers, and the Enter and plain-key tests build on that.
 */
#include "ui/Keys.h"

#include <QKeyEvent>

namespace dv
{

Qt::KeyboardModifiers HeldModifiers(Qt::KeyboardModifiers modifiers)
{
    return modifiers & ~Qt::KeypadModifier;
}

Qt::KeyboardModifiers HeldModifiers(const QKeyEvent &key)
{
    return HeldModifiers(key.modifiers());
}

bool IsEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool PressedAlone(const QKeyEvent &key)
{
    return HeldModifiers(key) == Qt::NoModifier;
}

bool IsPlainEnter(const QKeyEvent &key)
{
    return IsEnterKey(key.key()) && PressedAlone(key);
}

} // namespace dv
