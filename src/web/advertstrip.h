#pragma once

// The main window's advert strip with the web search box.
//
// A frame `pod_ad_exe_main` (416 x 70, window colour) holding the advert web
// panel: the browser `ad_exe_main` (400 x 50, 8 pixels from the frame's left
// edge and 10 from its top) under its white cover `panel_hide_ad_exe_main`.
// The cover carries the search box `edit_search` (300 x 25, bold "Lucida
// Console" in green with a window-colour border) and the button "SEARCH"
// (`but_search`, 70 x 25), so the search box is in view exactly while the
// advert is covered.
//
// Search: Enter in the box or "SEARCH" opens the search engine's result page
// for the box's text in the default browser: "http://", the search host,
// "/?q=", then the text percent-encoded as UTF-8 (everything but letters,
// digits and "-._~"), so the engine receives the words exactly as typed,
// blanks, "&", "#", "+" and accents included. The text is not trimmed; an
// empty box opens the engine with an empty query. The URL goes through the
// shell's web-site check; nothing is reported when it cannot be opened.
//
// User-interface thread only.

#include "widgets/colorpanel.h"

class FlatButton;
class QLineEdit;
class WebBrowser;
class WebPanel;

class TAdvertStrip : public ColorPanel
{
    Q_OBJECT
public:
    explicit TAdvertStrip(QWidget *parent = nullptr);

    WebPanel *panel() const { return m_panel; }
    WebBrowser *ad_exe_main() const;
    ColorPanel *panel_hide_ad_exe_main() const;
    QLineEdit *edit_search() const { return m_edit_search; }
    FlatButton *but_search() const { return m_but_search; }

    // The search result page's URL for text.
    static QString searchUrl(const QString &text);

    void but_searchClick();

private:
    WebPanel *m_panel = nullptr;
    QLineEdit *m_edit_search = nullptr;
    FlatButton *m_but_search = nullptr;
};
