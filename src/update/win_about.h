#pragma once

// The about window `form_about`: shown modally from the main window's "?"
// glyph and the tray menu's "about.ZIRKO!" (also while the main window is
// hidden in the tray; showing this window leaves the main window as it is).
// 485 x 407 pixels of client area, centred on the screen when shown,
// draggable by its header panel, the header ground and the title
// "ABOUT ZIRKO!"; "X" (`but_exit`, hint "Exit") closes it, which ends its
// modal showing. Created once at start, it lives until the end and keeps its
// labels between showings.
//
// Below the header: the logo and the product tagline (a setting), then a
// white panel with four caption/value pairs, a separator line and the bottom
// line `txt_copyright` (the project's copyright notice and licence), which
// opens the product web site in the default browser when clicked.
//
//   "Version:"                  the running version, set at every showing
//   "Stabile version on-line:"  "v_stabile" of "SYSTEM" } after each successful
//   "Beta version on-line:"     "v_beta" of "SYSTEM"    } configuration download
//   "Media player:"             the player's version text, at every showing
// Every value reads "X.X.X" until it is first set; an online value whose key
// the file lacks reads "X.X.X". A failed configuration download changes
// nothing and is not reported.
//
// Every showing (FormShow) starts the window's own configuration download.
// Handlers run on the user-interface thread; a Failure raised by a step ends
// its handler and goes to the standard error box.

#include "widgets/borderlesswindow.h"

class ArtLabel;
class ColorPanel;
class FlatButton;
class GlowGlyph;
class QLabel;
class THTTPGet;

class Tform_about : public BorderlessWindow
{
    Q_OBJECT
public:
    explicit Tform_about(QWidget *parent = nullptr);
    ~Tform_about() override;

    // Controls, named as the window's design names them.
    GlowGlyph *but_exit = nullptr;
    ColorPanel *panel_down = nullptr;
    ArtLabel *img_logo = nullptr;
    QLabel *txt_tagline = nullptr;
    ColorPanel *panel_versions = nullptr;
    QLabel *txt_ver_you = nullptr;
    QLabel *info_ver_you = nullptr;
    QLabel *txt_ver_stabile_online = nullptr;
    QLabel *info_ver_stabile_online = nullptr;
    QLabel *txt_ver_beta_online = nullptr;
    QLabel *info_ver_beta_online = nullptr;
    QLabel *txt_ver_wmp = nullptr;
    QLabel *info_ver_wmp = nullptr;
    ColorPanel *bevel = nullptr;
    FlatButton *txt_copyright = nullptr;

    // Components.
    THTTPGet *test_version = nullptr;

public slots:
    void FormShow();
    void test_versionDoneFile();
    void txt_copyrightClick();

protected:
    void showEvent(QShowEvent *event) override;
};
