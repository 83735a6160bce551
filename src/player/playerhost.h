#pragma once

#include <QString>

class QAction;
class QLabel;
class QWidget;
class WebBrowser;

// The window around the player panel. The player display reaches beyond the
// panel: the tray icon's hint and its menu items "STOP", "FULL SCREEN" and
// "exit.ZIRKO!", the header's exit glyph, and the ZEZ.ivaz panel's browser and
// URL holder. The main window implements this interface and hands itself to the
// panel; the panel sets those items as it sets its own controls.
//
// The pointers are owned by the host, stay valid for the panel's whole life and
// are never null; the tray items STOP and FULL SCREEN must exist when the panel
// is created (it connects to them then), the others when they are first used.
// Everything is called on the user-interface thread.
class PlayerHost
{
public:
    virtual ~PlayerHost() = default;

    // The tray icon's hint (tool tip). It may hold a second line.
    virtual void setTrayHint(const QString &hint) = 0;

    // Rewrites the IM status file with text through the window's hidden text
    // buffer; raises Failure when the file cannot be written.
    virtual void WriteIMStatus(const QString &text) = 0;

    // Tray menu item "STOP" (`pop_but_wmp_stop`); the panel connects its
    // triggered() to STOP.
    virtual QAction *trayStopItem() const = 0;
    // Tray menu item "FULL SCREEN" (`pop_but_wmp_fullscreen`); the panel
    // connects its triggered() to FULL SCREEN.
    virtual QAction *trayFullScreenItem() const = 0;
    // Tray menu item "exit.ZIRKO!" (`txt_pop_close`).
    virtual QAction *trayCloseItem() const = 0;
    // The header's exit glyph "X" (`but_exit`).
    virtual QWidget *exitGlyph() const = 0;

    // The ZEZ.ivaz panel's browser (`web_net_info`) and the hidden label
    // holding the URL its START button reloads (`help_url_net_info`).
    virtual WebBrowser *netInfoBrowser() const = 0;
    virtual QLabel *netInfoUrlHolder() const = 0;
    // Brings the ZEZ.ivaz panel in front of the player panel.
    virtual void showNetInfoPanel() = 0;
};
