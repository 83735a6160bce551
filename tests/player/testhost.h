#pragma once

#include "platform/mediaplayer.h"
#include "browser/webbrowser.h"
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

// A small window around the player panel for the tests: real tray menu
// actions, a real exit button, a real browser and URL holder standing in for
// the ZEZ.ivaz panel, and a record of the tray hints the panel set.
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
        m_urlHolder = new QLabel(QStringLiteral("http://portal.invalid/help_net_info.html"), this);
        m_urlHolder->hide();
    }

    void setTrayHint(const QString &hint) override { hints << hint; }
    void WriteIMStatus(const QString &text) override { ::WriteIMStatus(text, &imStatusBuffer); }
    QAction *trayStopItem() const override { return m_stop; }
    QAction *trayFullScreenItem() const override { return m_fullScreen; }
    QAction *trayCloseItem() const override { return m_close; }
    QWidget *exitGlyph() const override { return m_exit; }
    WebBrowser *netInfoBrowser() const override { return m_browser; }
    QLabel *netInfoUrlHolder() const override { return m_urlHolder; }
    void showNetInfoPanel() override { ++netInfoShown; }

    QString trayHint() const { return hints.isEmpty() ? QStringLiteral("ZIRKO!") : hints.last(); }

    QStringList hints;
    int netInfoShown = 0;
    QString imStatusBuffer;

private:
    QMenu m_menu;
    QAction *m_stop;
    QAction *m_fullScreen;
    QAction *m_close;
    QPushButton *m_exit;
    WebBrowser *m_browser;
    QLabel *m_urlHolder;
};

// Delivers one player event, or STOP, the way it reaches the panel in the
// program: the media player's own signals, a click on the STOP button, the
// tray item. Returns false for an unknown name.
inline bool deliverPlayerEvent(TPlayerPanel *panel, QAction *trayStop, const QString &event)
{
    MediaPlayer *wmp = panel->WMP();
    if (event == QLatin1String("open"))
        emit wmp->OnOpenStateChange(MediaPlayer::MediaOpen);
    else if (event == QLatin1String("opening"))
        emit wmp->OnOpenStateChange(MediaPlayer::MediaOpening);
    else if (event == QLatin1String("buffering start"))
        emit wmp->OnBuffering(true);
    else if (event == QLatin1String("buffering end"))
        emit wmp->OnBuffering(false);
    else if (event == QLatin1String("media change"))
        emit wmp->OnMediaChange();
    else if (event == QLatin1String("reconnect"))
        emit wmp->OnPlayerReconnect();
    else if (event == QLatin1String("disconnect"))
        emit wmp->OnDisconnect(0);
    else if (event == QLatin1String("error"))
        emit wmp->OnError();
    else if (event == QLatin1String("media error"))
        emit wmp->OnMediaError();
    else if (event == QLatin1String("STOP button"))
        QTest::mouseClick(panel->but_wmp_stop(), Qt::LeftButton);
    else if (event == QLatin1String("STOP tray item"))
        trayStop->trigger();
    else
        return false;
    return true;
}
