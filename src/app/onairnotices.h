#pragma once

#include "core/channel.h"

#include <QObject>
#include <QPointer>

class DesktopNotifier;
class QWidget;
class TPlayerPanel;

// Tells the desktop what is on air with a notification (DesktopNotifier: one
// notification, replaced in place): when a channel goes on air, its station
// as the summary; when the stream announces a new now-playing title, the
// station and the title as the body. Nothing is shown while window (the main
// window) is the active window, where the player shows both itself. The
// same channel on air again after a reconnection, and a title the stream
// repeats, show nothing new; after STOP the next channel on air does.
//
// Off when the installation setting says so (Settings::notifications()).
// Follows the panel's signals on the user-interface thread.
class OnAirNotices : public QObject
{
    Q_OBJECT
public:
    OnAirNotices(TPlayerPanel *panel, QWidget *window, bool enabled, QObject *parent = nullptr);

private:
    void onAir(const Channel &channel);
    void titleShown(const QString &title);
    void show(const QString &body);

    TPlayerPanel *m_panel;
    QPointer<QWidget> m_window;
    DesktopNotifier *m_notifier;
    QString m_stream; // the channel announced last, until STOP
    QString m_title;
};
