// Keys as the windows read them. A key of the numeric keypad comes with a modifier of its own
// (Qt::KeypadModifier) that says only where the key sits: the keypad's Enter is Enter, and a
// key pressed on the keypad with nothing held is pressed alone. Every window that acts on Enter
// or on a plain key asks here, so that both Enter keys do the same everywhere.
#pragma once

#include <Qt>

class QKeyEvent;

namespace dv
{

// The modifiers the user holds with the key (Shift, Ctrl, Alt, Meta), without the keypad flag.
Qt::KeyboardModifiers HeldModifiers(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers HeldModifiers(const QKeyEvent &key);
// True for Return and for the keypad's Enter.
bool IsEnterKey(int key);
// A key pressed without Shift, Ctrl, Alt or Meta (on the keypad or not).
bool PressedAlone(const QKeyEvent &key);
// Return or Enter, pressed alone.
bool IsPlainEnter(const QKeyEvent &key);

} // namespace dv
