#pragma once

// The about window `form_about`: shown modally from the main window's "?"
// glyph and the tray menu's "about.ZIRKO!". 485 x 407 pixels of client area,
// centred on the screen when shown, draggable by its header panel, the header
// ground and the title "ABOUT ZIRKO!"; "X" closes it, which ends its modal
// showing. The window is created once at start and lives until the end.
//
// For now it is the frame alone: the versions, the logo and the links below
// the header are still to come.

#include "widgets/borderlesswindow.h"

class ColorPanel;

class Tform_about : public BorderlessWindow
{
    Q_OBJECT
public:
    explicit Tform_about(QWidget *parent = nullptr);

    ColorPanel *panel_down = nullptr;
};
