#pragma once

// The notification-area (tray) icon of the main window.
//
// A wrapper over QSystemTrayIcon with the behaviour the main window relies on:
// - Enabled: while false the icon ignores every click, the right click that
//   would open its menu included, and no tray offers a menu item that does
//   anything; while true a left click emits OnClick and a right click opens
//   the popup menu at the mouse position.
// - Hint: the icon's tool tip ("ZIRKO!" at start; the player changes it),
//   shown as plain text whatever it holds (see PlainText::trayHint()).
// - The popup menu is owned by the caller. The tray is never handed the
//   caller's menu itself but a copy the icon keeps in step with it (items,
//   submenus, captions, enabled and checked states, items added or removed
//   later): filled while Enabled, empty while not. A tray that draws the
//   menu itself (a StatusNotifierItem host, through com.canonical.dbusmenu)
//   keeps the last menu it was given, so emptying the copy is what withdraws
//   it there; a copy's item passes its trigger on to the caller's item only
//   while the icon is enabled and the item still belongs to the copy. The
//   copy's opening (aboutToShow) is passed on to the caller's menu and
//   submenus, so a menu filled on opening is filled before the tray reads it.
// - hideMainWindow()/showMainWindow() hide a window together with its taskbar
//   entry and bring both back (a hidden top-level window has no taskbar entry).
//
// Where the desktop offers no system tray (isAvailable() false) the icon is
// kept but never appears; the main window then minimises to the taskbar in
// place of hiding (see Tform_main). simulateClick() and simulateRightClick()
// are the entry points that a real click goes through; tests without a tray
// host use them. Everything runs on the user-interface thread.

#include <QHash>
#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QPointer>

class QActionGroup;
class QSystemTrayIcon;
class QWidget;

class TCoolTrayIcon : public QObject
{
    Q_OBJECT
public:
    explicit TCoolTrayIcon(QObject *parent = nullptr);
    ~TCoolTrayIcon() override;

    // Whether the desktop has a system tray now.
    static bool isAvailable();
    // Tests: answer isAvailable() with available (1) or not (0) instead of
    // asking the desktop; -1 asks the desktop again.
    static void overrideAvailable(int available);

    void setEnabled(bool enabled);
    bool Enabled() const { return m_enabled; }

    void setHint(const QString &hint);
    QString Hint() const { return m_hint; }

    void setIcon(const QIcon &icon);
    void setPopupMenu(QMenu *menu);
    QMenu *PopupMenu() const { return m_menu; }

    // Puts the icon into the notification area (where there is one).
    void show();

    // Hides window and its taskbar entry; shows both again (a non-spontaneous
    // show, so the window's show handler runs) and brings the window forward.
    static void hideMainWindow(QWidget *window);
    static void showMainWindow(QWidget *window);

    // A left click (press and release) on the icon, as the desktop reports it.
    void simulateClick();
    // A right click at global position pos; returns whether the menu opened.
    bool simulateRightClick(const QPoint &pos);

    // The menu handed to the tray (tests).
    QMenu *shownMenu() const { return m_shown; }

signals:
    void OnClick(TCoolTrayIcon *sender);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateContextMenu();
    void clearCopy();
    void copyMenu(QMenu *original, QMenu *copy);
    void copyAction(QAction *original, QMenu *into, QAction *before);
    void dropCopy(QAction *original);

    QSystemTrayIcon *m_tray = nullptr;
    QPointer<QMenu> m_menu;
    QMenu *m_shown = nullptr; // owned; the copy the tray is handed
    QHash<QAction *, QPointer<QAction>> m_copyOf;
    QHash<QMenu *, QPointer<QMenu>> m_menuCopyOf;
    QHash<QActionGroup *, QPointer<QActionGroup>> m_groupCopyOf;
    QString m_hint;
    bool m_enabled = false;
};
