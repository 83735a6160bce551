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

    // Controls, named as the window's design names them (read by tests; only
    // this window sets them).
    GlowGlyph *but_exit() const { return m_but_exit; }
    ColorPanel *panel_down() const { return m_panel_down; }
    ArtLabel *img_logo() const { return m_img_logo; }
    QLabel *txt_tagline() const { return m_txt_tagline; }
    ColorPanel *panel_versions() const { return m_panel_versions; }
    QLabel *txt_ver_you() const { return m_txt_ver_you; }
    QLabel *info_ver_you() const { return m_info_ver_you; }
    QLabel *txt_ver_stabile_online() const { return m_txt_ver_stabile_online; }
    QLabel *info_ver_stabile_online() const { return m_info_ver_stabile_online; }
    QLabel *txt_ver_beta_online() const { return m_txt_ver_beta_online; }
    QLabel *info_ver_beta_online() const { return m_info_ver_beta_online; }
    QLabel *txt_ver_wmp() const { return m_txt_ver_wmp; }
    QLabel *info_ver_wmp() const { return m_info_ver_wmp; }
    ColorPanel *bevel() const { return m_bevel; }
    FlatButton *txt_copyright() const { return m_txt_copyright; }

    // Components.
    THTTPGet *test_version() const { return m_test_version; }

public slots:
    void FormShow();
    void test_versionDoneFile();
    void txt_copyrightClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    GlowGlyph *m_but_exit = nullptr;
    ColorPanel *m_panel_down = nullptr;
    ArtLabel *m_img_logo = nullptr;
    QLabel *m_txt_tagline = nullptr;
    ColorPanel *m_panel_versions = nullptr;
    QLabel *m_txt_ver_you = nullptr;
    QLabel *m_info_ver_you = nullptr;
    QLabel *m_txt_ver_stabile_online = nullptr;
    QLabel *m_info_ver_stabile_online = nullptr;
    QLabel *m_txt_ver_beta_online = nullptr;
    QLabel *m_info_ver_beta_online = nullptr;
    QLabel *m_txt_ver_wmp = nullptr;
    QLabel *m_info_ver_wmp = nullptr;
    ColorPanel *m_bevel = nullptr;
    FlatButton *m_txt_copyright = nullptr;
    THTTPGet *m_test_version = nullptr;
};
