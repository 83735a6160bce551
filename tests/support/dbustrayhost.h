#pragma once

// A desktop's tray host on the test's session bus, driving a program's tray
// icons as a StatusNotifierItem host does: a watcher service
// (org.kde.StatusNotifierWatcher) with a host registered, the items the
// program registers with it, each item's menu read and clicked through
// com.canonical.dbusmenu (AboutToShow, GetLayout, Event "clicked").
//
// Qt chooses its D-Bus tray when the first tray icon of the process is made,
// and only when a watcher with a registered host answers then: make the host
// before anything makes a QSystemTrayIcon (initTestCase). Qt asks the watcher
// with blocking calls from the user-interface thread, so the watcher answers
// on a thread of its own; the host's own calls to the program's icons wait
// with the event loop running, so they can be made from the test's thread
// whatever thread serves the icon.
//
// Part of the support library (its watcher is moc'd there); Qt DBus and Test.

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <QVariantMap>

#include <functional>
#include <memory>

// One item of a dbusmenu layout, with its children.
struct TrayMenuItem
{
    int id = 0;
    QVariantMap properties;
    QList<TrayMenuItem> children;

    // The caption as shown: dbusmenu's "_" mnemonic marks undone.
    QString label() const
    {
        const QString raw = properties.value(QStringLiteral("label")).toString();
        QString out;
        for (int i = 0; i < raw.size(); ++i) {
            if (raw.at(i) == QLatin1Char('_')) {
                if (i + 1 < raw.size() && raw.at(i + 1) == QLatin1Char('_'))
                    out += raw.at(++i);
                continue;
            }
            out += raw.at(i);
        }
        return out;
    }
    bool isSeparator() const { return properties.value(QStringLiteral("type")).toString() == "separator"; }
    bool isEnabled() const { return properties.value(QStringLiteral("enabled"), true).toBool(); }
    bool isVisible() const { return properties.value(QStringLiteral("visible"), true).toBool(); }
    QString toggleType() const { return properties.value(QStringLiteral("toggle-type")).toString(); }
    bool isChecked() const { return properties.value(QStringLiteral("toggle-state")).toInt() == 1; }

    // The visible children's captions, "-" for a separator.
    QStringList labels() const
    {
        QStringList out;
        for (const TrayMenuItem &c : children) {
            if (c.isVisible())
                out << (c.isSeparator() ? QStringLiteral("-") : c.label());
        }
        return out;
    }

    // The first visible item below this one with the caption, depth first.
    const TrayMenuItem *find(const QString &caption) const
    {
        for (const TrayMenuItem &c : children) {
            if (!c.isVisible())
                continue;
            if (!c.isSeparator() && c.label() == caption)
                return &c;
            if (const TrayMenuItem *below = c.find(caption))
                return below;
        }
        return nullptr;
    }

    // The ids of every item below this one.
    QList<int> allIds() const
    {
        QList<int> out;
        for (const TrayMenuItem &c : children)
            out << c.id << c.allIds();
        return out;
    }
};

// The watcher service; lives on the host's thread.
class StatusNotifierWatcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredStatusNotifierItems)

public:
    bool isStatusNotifierHostRegistered() const
    {
        QMutexLocker lock(&m_lock);
        return !m_hosts.isEmpty();
    }
    int protocolVersion() const { return 0; }
    QStringList registeredStatusNotifierItems() const
    {
        QMutexLocker lock(&m_lock);
        return m_items;
    }

public slots:
    // Qt's items register with their connection's unique name.
    void RegisterStatusNotifierItem(const QString &service)
    {
        {
            QMutexLocker lock(&m_lock);
            m_items << service;
        }
        emit StatusNotifierItemRegistered(service);
    }
    void RegisterStatusNotifierHost(const QString &service)
    {
        {
            QMutexLocker lock(&m_lock);
            m_hosts << service;
        }
        emit StatusNotifierHostRegistered();
    }

signals:
    void StatusNotifierItemRegistered(const QString &service);
    void StatusNotifierItemUnregistered(const QString &service);
    void StatusNotifierHostRegistered();

private:
    mutable QMutex m_lock;
    QStringList m_items;
    QStringList m_hosts;
};

class DBusTrayHost
{
public:
    DBusTrayHost()
        : m_watcherBus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kWatcherConnection)),
          m_hostBus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kHostConnection))
    {
        m_watcher = std::make_unique<StatusNotifierWatcher>();
        m_up =
            m_watcherBus.isConnected() && m_hostBus.isConnected() &&
            m_watcherBus.registerObject(QStringLiteral("/StatusNotifierWatcher"), m_watcher.get(),
                                        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                            QDBusConnection::ExportAllProperties);
        // Registered first: what registering makes moves along.
        m_thread.start();
        m_watcher->moveToThread(&m_thread);
        m_up = m_up && m_watcherBus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
        if (!m_up)
            return;
        const QString hostName =
            QStringLiteral("org.kde.StatusNotifierHost-%1").arg(QCoreApplication::applicationPid());
        m_up = m_hostBus.registerService(hostName);
        QDBusMessage reg = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
            QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("RegisterStatusNotifierHost"));
        reg << hostName;
        m_up = m_up && call(reg).type() == QDBusMessage::ReplyMessage;
    }

    ~DBusTrayHost()
    {
        m_watcherBus.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
        m_watcherBus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        QDBusConnection::disconnectFromBus(kWatcherConnection);
        QDBusConnection::disconnectFromBus(kHostConnection);
        m_thread.quit();
        m_thread.wait();
        m_watcher.reset();
    }

    DBusTrayHost(const DBusTrayHost &) = delete;
    DBusTrayHost &operator=(const DBusTrayHost &) = delete;

    bool isUp() const { return m_up; }
    QString lastError() const { return m_lastError; }

    // The items registered so far, oldest first (an item that went away stays).
    QStringList items() const { return m_watcher->registeredStatusNotifierItems(); }
    // Waits until more than `before` items have registered; the newest one.
    QString waitForItem(int before = 0, int timeoutMs = 5000) const
    {
        if (!QTest::qWaitFor([&] { return items().size() > before; }, timeoutMs))
            return QString();
        return items().constLast();
    }

    // The item's menu object ("" where it offers none).
    QString menuPath(const QString &item)
    {
        QDBusMessage get = QDBusMessage::createMethodCall(
            item, kItemPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
        const QDBusMessage reply = call(get);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return QString();
        const QString path = qvariant_cast<QDBusVariant>(reply.arguments().constFirst())
                                 .variant()
                                 .value<QDBusObjectPath>()
                                 .path();
        return path == QLatin1String("/NO_DBUSMENU") ? QString() : path;
    }

    // The menu as a host shows it on a right click: AboutToShow, then the
    // whole layout. A root with no children where the item offers no menu.
    TrayMenuItem menu(const QString &item)
    {
        TrayMenuItem root;
        const QString path = menuPath(item);
        if (path.isEmpty())
            return root;
        QDBusMessage about = menuCall(item, path, QStringLiteral("AboutToShow"));
        about << 0;
        call(about);
        QDBusMessage get = menuCall(item, path, QStringLiteral("GetLayout"));
        get << 0 << -1 << QStringList();
        const QDBusMessage reply = call(get);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
            return root;
        return readItem(qvariant_cast<QDBusArgument>(reply.arguments().at(1)));
    }

    // A click on the menu item with that id, as a host sends it whether or
    // not the item is still offered; false when the call itself failed.
    // Qt answers first and runs the item's trigger later, from the event
    // loop: wait for what the item does (QTRY_*).
    bool clickId(const QString &item, int id)
    {
        const QString path = menuPath(item);
        QDBusMessage event =
            menuCall(item, path.isEmpty() ? QStringLiteral("/MenuBar") : path, QStringLiteral("Event"));
        event << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
        return call(event).type() == QDBusMessage::ReplyMessage;
    }

    // Opens the menu and clicks the first visible item with that caption
    // (submenus included); false when no such item is offered.
    bool click(const QString &item, const QString &caption)
    {
        const TrayMenuItem root = menu(item);
        const TrayMenuItem *found = root.find(caption);
        if (!found) {
            m_lastError = QStringLiteral("no item \"%1\" offered").arg(caption);
            return false;
        }
        return clickId(item, found->id);
    }

    // A left click on the icon.
    bool activate(const QString &item)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(
            item, kItemPath, QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"));
        m << 0 << 0;
        return call(m).type() == QDBusMessage::ReplyMessage;
    }

private:
    static inline const QString kWatcherConnection = QStringLiteral("zirko-test-tray-watcher");
    static inline const QString kHostConnection = QStringLiteral("zirko-test-tray-host");
    static inline const QString kItemPath = QStringLiteral("/StatusNotifierItem");

    static QDBusMessage menuCall(const QString &item, const QString &path, const QString &method)
    {
        return QDBusMessage::createMethodCall(item, path, QStringLiteral("com.canonical.dbusmenu"), method);
    }

    // (ia{sv}av): id, properties, children each in a variant.
    static TrayMenuItem readItem(const QDBusArgument &arg)
    {
        TrayMenuItem item;
        arg.beginStructure();
        arg >> item.id >> item.properties;
        arg.beginArray();
        while (!arg.atEnd()) {
            QDBusVariant child;
            arg >> child;
            item.children << readItem(qvariant_cast<QDBusArgument>(child.variant()));
        }
        arg.endArray();
        arg.endStructure();
        return item;
    }

    // Waits for the answer with the event loop running: the program's icon
    // may be served by this very thread.
    QDBusMessage call(const QDBusMessage &message, int timeoutMs = 5000)
    {
        QDBusPendingCall pending = m_hostBus.asyncCall(message, timeoutMs);
        if (!QTest::qWaitFor([&] { return pending.isFinished(); }, timeoutMs + 1000)) {
            m_lastError = QStringLiteral("no answer to ") + message.member();
            return QDBusMessage();
        }
        const QDBusMessage reply = pending.reply();
        if (reply.type() == QDBusMessage::ErrorMessage)
            m_lastError = reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
        return reply;
    }

    QDBusConnection m_watcherBus;
    QDBusConnection m_hostBus;
    QThread m_thread;
    std::unique_ptr<StatusNotifierWatcher> m_watcher;
    bool m_up = false;
    QString m_lastError;
};
