#include "platform/trayicon.h"

#include "platform/plaintext.h"

#include <QActionEvent>
#include <QActionGroup>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

namespace {

void copyState(const QAction *from, QAction *to)
{
    to->setSeparator(from->isSeparator());
    to->setText(from->text());
    to->setIcon(from->icon());
    to->setCheckable(from->isCheckable());
    to->setChecked(from->isChecked());
    to->setEnabled(from->isEnabled());
    to->setVisible(from->isVisible());
}

// Passes a menu's opening on to the menu it copies, while the icon is enabled.
void forwardOpening(QMenu *copy, QMenu *original, const bool *enabled)
{
    QObject::connect(copy, &QMenu::aboutToShow, original, [original, enabled] {
        if (*enabled)
            emit original->aboutToShow();
    });
}

} // namespace

TCoolTrayIcon::TCoolTrayIcon(QObject *parent)
    : QObject(parent), m_tray(new QSystemTrayIcon(this)), m_shown(new QMenu)
{
    m_shown->setObjectName(QStringLiteral("tray_menu_shown"));
    connect(m_shown, &QMenu::aboutToShow, this, [this] {
        if (m_enabled && m_menu)
            emit m_menu->aboutToShow();
    });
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

TCoolTrayIcon::~TCoolTrayIcon()
{
    // The tray first: Qt's D-Bus tray holds on to the copy's platform menu.
    delete m_tray;
    delete m_shown;
}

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
    if (enabled == m_enabled)
        return;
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
    if (m_menu)
        m_menu->removeEventFilter(this);
    m_menu = menu;
    updateContextMenu();
}

void TCoolTrayIcon::updateContextMenu()
{
    // Trays that draw the menu themselves (StatusNotifierItem hosts) never ask
    // the program first, and Qt's D-Bus tray keeps the last menu it was given
    // whatever setContextMenu() is told later: the copy it holds is emptied.
    // Trays drawn by Qt (XEmbed) honour the withdrawal, so a right click there
    // opens nothing rather than an empty menu.
    clearCopy();
    if (m_enabled && m_menu) {
        copyMenu(m_menu, m_shown);
        m_tray->setContextMenu(m_shown);
    } else {
        m_tray->setContextMenu(nullptr);
        if (m_menu)
            m_menu->hide();
    }
}

void TCoolTrayIcon::clearCopy()
{
    m_shown->hide();
    const QList<QAction *> items = m_shown->actions();
    for (QAction *a : items) {
        m_shown->removeAction(a);
        // Later: the item may be the one whose trigger is running now.
        if (QMenu *sub = a->menu())
            sub->deleteLater();
        else
            a->deleteLater();
    }
    m_copyOf.clear();
    m_menuCopyOf.clear();
    m_groupCopyOf.clear();
}

void TCoolTrayIcon::copyMenu(QMenu *original, QMenu *copy)
{
    m_menuCopyOf.insert(original, copy);
    // Several installs on one menu count once.
    original->installEventFilter(this);
    if (copy != m_shown)
        forwardOpening(copy, original, &m_enabled);
    const QList<QAction *> items = original->actions();
    for (QAction *a : items)
        copyAction(a, copy, nullptr);
}

void TCoolTrayIcon::copyAction(QAction *original, QMenu *into, QAction *before)
{
    QAction *copy = nullptr;
    if (QMenu *sub = original->menu()) {
        auto *subCopy = new QMenu(into);
        copy = subCopy->menuAction();
        copyMenu(sub, subCopy);
    } else {
        copy = new QAction(into);
    }
    copyState(original, copy);
    if (QActionGroup *group = original->actionGroup(); group && group->isExclusive()) {
        // Shown as radio items; the caller's group still decides.
        QPointer<QActionGroup> &groupCopy = m_groupCopyOf[group];
        if (!groupCopy || groupCopy->parent() != into) {
            groupCopy = new QActionGroup(into);
            groupCopy->setExclusionPolicy(group->exclusionPolicy());
        }
        groupCopy->addAction(copy);
    }
    m_copyOf.insert(original, copy);
    into->insertAction(before, copy);

    connect(original, &QAction::changed, copy, [original, copy] { copyState(original, copy); });
    connect(copy, &QAction::triggered, this, [this, original = QPointer<QAction>(original), copy] {
        if (!m_enabled || !original || m_copyOf.value(original) != copy)
            return;
        QPointer<QAction> live(copy);
        original->trigger();
        // A checkable copy toggled itself; the caller's item has the last word.
        if (original && live)
            copyState(original, live);
    });
}

void TCoolTrayIcon::dropCopy(QAction *original)
{
    QPointer<QAction> copy = m_copyOf.take(original);
    if (!copy)
        return;
    if (QMenu *sub = original->menu())
        m_menuCopyOf.remove(sub);
    const QList<QObject *> holders = copy->associatedObjects();
    for (QObject *holder : holders) {
        if (auto *w = qobject_cast<QWidget *>(holder))
            w->removeAction(copy);
    }
    if (QMenu *subCopy = copy->menu())
        subCopy->deleteLater();
    else
        copy->deleteLater();
}

bool TCoolTrayIcon::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ActionAdded && event->type() != QEvent::ActionRemoved)
        return false;
    // qobject_cast: nothing for a menu on its way out.
    auto *original = qobject_cast<QMenu *>(watched);
    const QPointer<QMenu> copy = original ? m_menuCopyOf.value(original) : nullptr;
    if (!copy)
        return false;
    auto *e = static_cast<QActionEvent *>(event);
    if (event->type() == QEvent::ActionAdded)
        copyAction(e->action(), copy, e->before() ? m_copyOf.value(e->before()).data() : nullptr);
    else
        dropCopy(e->action());
    return false;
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
