#pragma once

#include <QString>

// The window around the player panel. The player display reaches beyond the
// panel: the tray icon's hint and its menu items "STOP", "FULL SCREEN" and
// "exit.ZIRKO!", the header's exit glyph, the IM status file and the ZEZ.ivaz
// panel. The panel tells the host what to show; the host owns those controls
// and wires its tray items STOP and FULL SCREEN to the panel's
// but_wmp_stopClick() and but_wmp_fullscreenClick() with connectGuarded().
//
// Everything is called on the user-interface thread.
class PlayerHost
{
public:
    virtual ~PlayerHost() = default;

    // The host's controls that the player display switches on and off.
    enum class Control {
        TrayStop,       // tray item "STOP" (`pop_but_wmp_stop`)
        TrayFullScreen, // tray item "FULL SCREEN" (`pop_but_wmp_fullscreen`)
        ExitGlyph,      // the header's exit glyph "X" (`but_exit`)
        TrayClose,      // tray item "exit.ZIRKO!" (`txt_pop_close`)
    };
    virtual void enableControl(Control control, bool enabled) = 0;

    // The tray icon's hint (tool tip). It may hold a second line.
    virtual void setTrayHint(const QString &hint) = 0;
    // The caption of the tray item STOP ("STOP", or "STOP: " and the station).
    virtual void setTrayStopCaption(const QString &caption) = 0;

    // Rewrites the IM status file with text through the window's hidden text
    // buffer; raises Failure when the file cannot be written.
    virtual void WriteIMStatus(const QString &text) = 0;

    // Loads a channel's page in the ZEZ.ivaz panel (without covering the page
    // in view) and keeps its URL for the panel's START button.
    virtual void navigateInfoPage(const QString &url) = 0;
    // Brings the ZEZ.ivaz panel in front of the player panel.
    virtual void showNetInfoPanel() = 0;
};
