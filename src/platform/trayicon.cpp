#include "platform/trayicon.h"

#include "platform/plaintext.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

TCoolTrayIcon::TCoolTrayIcon(QObject *parent) : QObject(parent), m_tray(new QSystemTrayIcon(this))
{
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        switch (reason) {
        case QSystemTrayIcon::Trigger:
            simulateClick();
            break;
        case QSystemTrayIcon::Context:
            // With a context menu set, the tray implementation opens it itself;
            // it is set only while the icon is enabled.
            if (!m_tray->contextMenu())
                simulateRightClick(QCursor::pos());
            break;
        default:
            break;
        }
    });
}

TCoolTrayIcon::~TCoolTrayIcon() = default;

namespace {
int g_availableOverride = -1;
}

bool TCoolTrayIcon::isAvailable()
{
    if (g_availableOverride >= 0)
        return g_availableOverride == 1;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TCoolTrayIcon::overrideAvailable(int available)
{
    g_availableOverride = available < 0 ? -1 : (available ? 1 : 0);
}

void TCoolTrayIcon::setEnabled(bool enabled)
{
    m_enabled = enabled;
    updateContextMenu();
}

void TCoolTrayIcon::setHint(const QString &hint)
{
    m_hint = hint;
    // Station names and stream titles are shown as they are, never as markup.
    m_tray->setToolTip(PlainText::trayHint(hint));
}

void TCoolTrayIcon::setIcon(const QIcon &icon)
{
    m_tray->setIcon(icon);
}

void TCoolTrayIcon::setPopupMenu(QMenu *menu)
{
    m_menu = menu;
    updateContextMenu();
}

void TCoolTrayIcon::updateContextMenu()
{
    // Trays that draw the menu themselves (StatusNotifierItem hosts) never ask
    // the program first, so a disabled icon must not offer one at all.
    m_tray->setContextMenu(m_enabled ? m_menu.data() : nullptr);
}

void TCoolTrayIcon::show()
{
    m_tray->show();
}

void TCoolTrayIcon::hideMainWindow(QWidget *window)
{
    window->hide();
}

void TCoolTrayIcon::showMainWindow(QWidget *window)
{
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

void TCoolTrayIcon::simulateClick()
{
    if (m_enabled)
        emit OnClick(this);
}

bool TCoolTrayIcon::simulateRightClick(const QPoint &pos)
{
    if (!m_enabled || !m_menu)
        return false;
    m_menu->popup(pos);
    return true;
}
