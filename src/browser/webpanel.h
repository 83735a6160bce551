#pragma once

// A web panel: a browser control (WebBrowser) with a cover panel of exactly the
// same size and place lying over it. Every page the program shows lives in one.
//
// The cover is visible when the panel is built and hides when a document has
// finished loading; a failed load shows it again, and so does an advert switch
// that reads exactly "0". While covered the panel shows the cover's own
// content (the window puts a logo, the search box or a blinking label on it).
// The browser's own Visible flag is kept as the control's state; it never
// decides what is seen.
//
// Steps of the four browser events, the same for every panel:
//   command state change  Visible flag false; cover unchanged
//   document complete     body style (no scroll bars, no border), cover hidden,
//                         Visible flag true, then the window's connection test
//                         (which re-applies the advert switches at once)
//   navigate error        [the window's pre-step,] Visible flag false, cover shown
//                         (a failed load, and a page whose process ended)
//   file download         Visible flag true; cover unchanged
// The panel binds them to its browser when it is built. A Failure raised by a
// step (the connection test's handlers may raise one) ends that step list and
// goes to the standard error box.
//
// First navigation. While the start-up hold holds (platform/startuphold.h),
// Navigate() only remembers the URL (the last one per panel); the remembered
// loads start in the order they were first asked for once the main window has
// been painted, so the web engine starts after the first picture of the
// program is on screen. The covers hide the browsers until their pages
// complete anyway.
//
// Everything runs on the user-interface thread.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>

class ColorPanel;
class QColor;
class QWidget;
class WebBrowser;

class WebPanel : public QObject
{
    Q_OBJECT
public:
    // Builds the browser (named browserName) and, in front of it, the cover
    // (named coverName, filled with coverColor) at place inside parent. The
    // panel object is a child of parent.
    WebPanel(QWidget *parent, const QRect &place, const QString &browserName, const QString &coverName,
             const QColor &coverColor);

    WebBrowser *browser() const { return m_browser; }
    ColorPanel *cover() const { return m_cover; }

    // The window's connection test, run as the last step of document complete.
    void setConnectionTest(std::function<void()> test) { m_connectionTest = std::move(test); }
    // A step the window runs first on a navigate error (the ZEZ.ivaz panel's
    // "NO CONTENT").
    void setNavigateErrorPreStep(std::function<void()> step) { m_errorPreStep = std::move(step); }

    // Starts loading url (or remembers it while navigations are held).
    void Navigate(const QString &url);

    // The advert switch: covers the panel when key of section "AD" of the
    // configuration file reads exactly "0" (a missing file or key reads "0").
    // Never uncovers.
    void applyAdvertSwitch(const QString &key);
    // The portal window's not-connected step: Visible flag false, cover shown.
    void coverOffline();

    // The event steps (public for the windows' own handlers and tests).
    void CommandStateChange();
    void DocumentComplete();
    void NavigateError();
    void FileDownload();

    // The address a held first navigation will load; empty when none waits.
    QString heldNavigation() const { return m_heldUrl; }

private:
    WebBrowser *m_browser = nullptr;
    ColorPanel *m_cover = nullptr;
    std::function<void()> m_connectionTest;
    std::function<void()> m_errorPreStep;
    bool m_navigationHeld = false;
    QString m_heldUrl;
};
