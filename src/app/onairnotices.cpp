/*
 * Remembers the stream and the title last announced and lets a panel signal through to show() only
 * when one of them changes.
 */
#include "app/onairnotices.h"

#include "platform/desktopnotifier.h"
#include "player/panel_player.h"

#include <QWidget>

OnAirNotices::OnAirNotices(TPlayerPanel *panel, QWidget *window, bool enabled, QObject *parent)
    : QObject(parent), m_panel(panel), m_window(window), m_notifier(new DesktopNotifier(this))
{
    m_notifier->setEnabled(enabled);
    connect(panel, &TPlayerPanel::wentOnAir, this, &OnAirNotices::onAir);
    connect(panel, &TPlayerPanel::nowPlayingShown, this, &OnAirNotices::titleShown);
    connect(panel, &TPlayerPanel::stopping, this, [this] {
        m_stream.clear();
        m_title.clear();
    });
}

void OnAirNotices::onAir(const Channel &channel)
{
    // Every media change of the stream comes here; only a new channel is news.
    if (channel.stream == m_stream)
        return;
    m_stream = channel.stream;
    // The new channel may open with the same title as the old one; without this, titleShown()
    // would take it for a repeat.
    m_title.clear();
    show(QString());
}

void OnAirNotices::titleShown(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    show(title);
}

void OnAirNotices::show(const QString &body)
{
    // The callers have already stored the stream or title, so a notice dropped here is not made up
    // for when the window loses focus.
    if (m_window && m_window->isActiveWindow())
        return;
    m_notifier->notify(m_panel->channel().station, body);
}
