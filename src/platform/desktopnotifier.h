#pragma once

#include <QObject>
#include <QString>

#include <optional>

// Desktop notifications through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus), with the program's
// icon. The program keeps at most one notification on screen: each call
// passes back the id the service returned for the last one, so the service
// replaces it in place instead of stacking a new one.
//
// Nothing here ever waits for the service: every call is asynchronous, and a
// call made while the previous one is still unanswered is held (only the
// newest) and sent with the id once that answer is in. Where no service
// answers, notifications are dropped without a message. Texts from outside
// (station names, stream titles) are escaped in the body when the service
// reads markup there, and the summary is plain text by the protocol.
//
// Runs on the user-interface thread; no signals.
class DesktopNotifier : public QObject
{
    Q_OBJECT
public:
    explicit DesktopNotifier(QObject *parent = nullptr);

    // Off: notify() does nothing (the installation setting).
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }

    // Shows summary and body (body may be empty), replacing the notification
    // shown last.
    void notify(const QString &summary, const QString &body);

private:
    struct Notice
    {
        QString summary;
        QString body;
    };
    void askCapabilities();
    void send(const Notice &notice);
    void answered();

    bool m_enabled = true;
    bool m_busy = false; // a call is unanswered
    bool m_knowsMarkup = false;
    bool m_askedCapabilities = false;
    quint32 m_id = 0;
    std::optional<Notice> m_held;
};
