#pragma once

#include "browser/webbrowser.h"
#include "mpv/mediaplayer.h"
#include "platform/failure.h"
#include "player/imstatus.h"
#include "player/panel_player.h"
#include "player/playerhost.h"
#include "support/workfolder.h"
#include "widgets/flatbutton.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// A fake of the main window for the player panel's tests (the real one
// needs the whole program): a small window around the panel with real tray
// menu actions, a real exit button, a real browser standing in for the ZEZ.ivaz
// panel, and a record of the tray hints and pages the panel asked for.
// Header only; needs the player and browser libraries (zirko_player,
// zirko_browser).
class TestHost : public QWidget, public PlayerHost
{
public:
    TestHost()
    {
        m_stop = m_menu.addAction(QStringLiteral("STOP"));
        m_fullScreen = m_menu.addAction(QStringLiteral("FULL SCREEN"));
        m_menu.addSeparator();
        m_close = m_menu.addAction(QStringLiteral("exit.ZIRKO!"));
        m_stop->setEnabled(false);
        m_fullScreen->setEnabled(false);
        m_exit = new QPushButton(QStringLiteral("X"), this);
        m_browser = new WebBrowser(this);
        m_browser->hide();
    }

    // A panel in this window, with the tray items wired to it as the main
    // window wires its own.
    TPlayerPanel *makePanel()
    {
        auto *panel = new TPlayerPanel(this, this);
        connectGuarded(m_stop, &QAction::triggered, panel, &TPlayerPanel::but_wmp_stopClick);
        connectGuarded(m_fullScreen, &QAction::triggered, panel, &TPlayerPanel::but_wmp_fullscreenClick);
        return panel;
    }

    // A panel whose player tries a lost stream again twice, 200 and 400 ms
    // apart, so a test of a failing stream ends in a second.
    TPlayerPanel *makeQuickRetryPanel()
    {
        TPlayerPanel *panel = makePanel();
        MediaPlayer::ReconnectPolicy policy;
        policy.attempts = 2;
        policy.firstDelayMs = 200;
        policy.maxDelayMs = 400;
        panel->WMP()->setReconnectPolicy(policy);
        return panel;
    }

    void enableControl(Control control, bool enabled) override
    {
        switch (control) {
        case Control::TrayStop:
            m_stop->setEnabled(enabled);
            break;
        case Control::TrayFullScreen:
            m_fullScreen->setEnabled(enabled);
            break;
        case Control::ExitGlyph:
            m_exit->setEnabled(enabled);
            break;
        case Control::TrayClose:
            m_close->setEnabled(enabled);
            break;
        }
    }
    void setTrayHint(const QString &hint) override { hints << hint; }
    void setTrayStopCaption(const QString &caption) override { m_stop->setText(caption); }
    void WriteIMStatus(const QString &text) override { ::WriteIMStatus(text, &imStatusBuffer); }
    void navigateInfoPage(const QString &url) override
    {
        m_browser->Navigate(url);
        infoPage = url;
    }
    void showNetInfoPanel() override { ++netInfoShown; }

    QAction *trayStopItem() const { return m_stop; }
    QAction *trayFullScreenItem() const { return m_fullScreen; }
    QAction *trayCloseItem() const { return m_close; }
    QWidget *exitGlyph() const { return m_exit; }

    QString trayHint() const { return hints.isEmpty() ? QStringLiteral("ZIRKO!") : hints.last(); }

    QStringList hints;
    int netInfoShown = 0;
    QString infoPage; // the last page the panel asked for
    QString imStatusBuffer;

private:
    QMenu m_menu;
    QAction *m_stop;
    QAction *m_fullScreen;
    QAction *m_close;
    QPushButton *m_exit;
    WebBrowser *m_browser;
};

// Delivers one player event, or STOP, the way it reaches the panel in the
// program: the media player's own signals, a click on the STOP button, the
// tray item. Returns false for an unknown name.
inline bool deliverPlayerEvent(TPlayerPanel *panel, QAction *trayStop, const QString &event)
{
    // Null once the panel has released its player; only STOP is delivered then.
    PlayerState *events = panel->WMP() ? panel->WMP()->playerState() : nullptr;
    if (event == QLatin1String("open"))
        emit events->OnOpenStateChange(PlayerState::MediaOpen);
    else if (event == QLatin1String("opening"))
        emit events->OnOpenStateChange(PlayerState::MediaOpening);
    else if (event == QLatin1String("buffering start"))
        emit events->OnBuffering(true);
    else if (event == QLatin1String("buffering end"))
        emit events->OnBuffering(false);
    else if (event == QLatin1String("media change"))
        emit events->OnMediaChange();
    else if (event == QLatin1String("reconnect"))
        emit events->OnPlayerReconnect();
    else if (event == QLatin1String("disconnect"))
        emit events->OnDisconnect(0);
    else if (event == QLatin1String("error"))
        emit events->OnError();
    else if (event == QLatin1String("media error"))
        emit events->OnMediaError();
    else if (event == QLatin1String("STOP button"))
        QTest::mouseClick(panel->but_wmp_stop(), Qt::LeftButton);
    else if (event == QLatin1String("STOP tray item"))
        trayStop->trigger();
    else
        return false;
    return true;
}
