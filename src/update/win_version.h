#pragma once

// The new-version window `form_version`: shown modally by the main window when
// the configuration file announces a newer stable release. 485 x 407 pixels of
// client area, centred on the screen when shown, draggable by the header
// ground and the title "NEW VERSION"; "X" closes it, which ends its modal
// showing. Created once at start, it lives until the end.
//
// For now it is the frame alone: the version texts and the installer download
// below the header are still to come.

#include "widgets/borderlesswindow.h"

class ColorPanel;

class Tform_version : public BorderlessWindow
{
    Q_OBJECT
public:
    explicit Tform_version(QWidget *parent = nullptr);

    ColorPanel *panel_down = nullptr;
};
