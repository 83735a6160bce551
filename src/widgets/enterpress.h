#pragma once

#include <QAbstractButton>
#include <QKeyEvent>

// Enter (the main key or the keypad's) presses a focused button as Space does,
// for the product's own buttons and glyphs, which Qt presses with Space only.
// Returns true when the event was Enter and has been handled (accepted; the
// button clicked if it is enabled); anything else is left to the caller.
inline bool pressOnEnter(QAbstractButton *button, QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    if (button->isEnabled())
        button->click();
    event->accept();
    return true;
}
