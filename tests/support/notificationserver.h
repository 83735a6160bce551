/*
 * Runs dunst as a child process and turns its standard output into a list of notifications.
 * start() must succeed before a test sends anything, since it waits for the notification service
 * name to appear on the session bus. Each received() call adds new output to a buffer and parses
 * that whole buffer again, so the list is cumulative. The destructor ends the process and waits
 * for the name to be released.
 */
#pragma once

// A notification server of a test's own on its session bus: dunst, which
// prints every notification it receives (-print), read back as the summary,
// body, icon and id of each. Header-only.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

// A notification server of its own for one test.
class NotificationServer
{
public:
    struct Received
    {
        QString summary;
        QString body;
        QString icon;
        quint32 id = 0;
    };

    bool start()
    {
        m_process.setProgram(QStringLiteral("dunst"));
        m_process.setArguments({QStringLiteral("-print")});
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start();
        if (!m_process.waitForStarted())
            return false;
        // A started process may not own its bus name yet, so this polls every 20 ms for up to 10
        // s.
        const auto *bus = QDBusConnection::sessionBus().interface();
        QElapsedTimer t;
        t.start();
        while (!bus->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")) &&
               t.elapsed() < 10000)
            QTest::qWait(20);
        return bus->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications"));
    }
    ~NotificationServer()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished();
        // Allows up to 100 waits of 20 ms, about 2 s, for the name to go, so a following server
        // does not mistake the old registration for its own.
        const auto *bus = QDBusConnection::sessionBus().interface();
        for (int i = 0; i < 100 && bus->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications"));
             ++i)
            QTest::qWait(20);
    }

    // What it printed so far, one entry a notification.
    QList<Received> received()
    {
        m_out += m_process.readAllStandardOutput();
        QList<Received> out;
        // A block whose closing brace has not arrived yet does not match; it stays in m_out for a
        // later call.
        static const QRegularExpression block(QStringLiteral("\\{\\n(.*?)\\n\\}"),
                                              QRegularExpression::DotMatchesEverythingOption);
        for (auto it = block.globalMatch(QString::fromUtf8(m_out)); it.hasNext();) {
            const QString text = it.next().captured(1);
            auto field = [&](const char *name) {
                // The closing quote must end a line, so 'it's on' gives it's on, and a value may
                // span lines. A missing field gives an empty string.
                const QRegularExpression re(QStringLiteral("^\\t%1: '(.*?)'$").arg(QLatin1String(name)),
                                            QRegularExpression::MultilineOption |
                                                QRegularExpression::DotMatchesEverythingOption);
                return re.match(text).captured(1);
            };
            const QRegularExpression id(QStringLiteral("^\\tid: (\\d+)$"),
                                        QRegularExpression::MultilineOption);
            out.append({field("summary"), field("body"), field("icon"), id.match(text).captured(1).toUInt()});
        }
        return out;
    }

private:
    QProcess m_process;
    QByteArray m_out;
};
