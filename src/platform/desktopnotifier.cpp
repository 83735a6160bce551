#include "platform/desktopnotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// A service that is started on demand answers within this time, or the
// notification is dropped; nothing waits for it meanwhile.
constexpr int kCallTimeoutMs = 5000;

} // namespace

DesktopNotifier::DesktopNotifier(QObject *parent) : QObject(parent) {}

void DesktopNotifier::notify(const QString &summary, const QString &body)
{
    if (!m_enabled)
        return;
    const Notice notice{summary, body};
    if (m_busy) {
        m_held = notice;
        return;
    }
    if (!m_askedCapabilities) {
        // Whether the body takes markup decides how its texts are escaped, so
        // the first notification waits for that answer.
        m_held = notice;
        askCapabilities();
        return;
    }
    send(notice);
}

void DesktopNotifier::askCapabilities()
{
    m_askedCapabilities = true;
    m_busy = true;
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto *watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QStringList> reply = *watcher;
        if (reply.isError()) {
            // No service: drop what waits, and ask again with the next
            // notification (a service may be started later in the session).
            m_askedCapabilities = false;
            m_busy = false;
            m_held.reset();
            return;
        }
        m_knowsMarkup = reply.value().contains(QStringLiteral("body-markup"));
        answered();
    });
}

void DesktopNotifier::send(const Notice &notice)
{
    m_busy = true;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const QString body = m_knowsMarkup ? notice.body.toHtmlEscaped() : notice.body;
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("zirko")}};
    call << QStringLiteral("ZIRKO!") << m_id << QStringLiteral("zirko") << notice.summary << body
         << QStringList() << hints << qint32(-1);
    auto *watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<quint32> reply = *watcher;
        if (!reply.isError())
            m_id = reply.value();
        answered();
    });
}

void DesktopNotifier::answered()
{
    m_busy = false;
    if (!m_held)
        return;
    const Notice next = *m_held;
    m_held.reset();
    send(next);
}
