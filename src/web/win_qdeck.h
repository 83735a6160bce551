#pragma once

// A portal window `form_qdeck`: a new one is created by each press of the
// main window's Q-DECK button, owned by the main window, and shown modelessly.
// 785 x 638 pixels of client area, centred on the screen when shown,
// draggable by the header ground and the title "Q-DECK" (`txt_logo`); "X"
// closes it, which hides it (the main window may keep or destroy it).
//
// For now it is the frame alone: the portal's buttons, menu, page view and
// advert strip below the header are still to come.

#include "widgets/borderlesswindow.h"

class ColorPanel;

class Tform_qdeck : public BorderlessWindow
{
    Q_OBJECT
public:
    explicit Tform_qdeck(QWidget *parent = nullptr);

    ColorPanel *panel_down = nullptr;
};
