#pragma once

// The notification-area (tray) icon of the main window.
//
// A wrapper over QSystemTrayIcon with the behaviour the main window relies on:
// - Enabled: while false the icon ignores every click, the right click that
//   would open its menu included; while true a left click emits OnClick and a
//   right click opens the popup menu at the mouse position.
// - Hint: the icon's tool tip ("ZIRKO!" at start; the player changes it),
//   shown as plain text whatever it holds (see PlainText::trayHint()).
// - The popup menu is owned by the caller.
// - hideMainWindow()/showMainWindow() hide a window together with its taskbar
//   entry and bring both back (a hidden top-level window has no taskbar entry).
//
// Where the desktop offers no system tray (isAvailable() false) the icon is
// kept but never appears; the main window then minimises to the taskbar in
// place of hiding (see Tform_main). simulateClick() and simulateRightClick()
// are the entry points that a real click goes through; tests without a tray
// host use them. Everything runs on the user-interface thread.

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QPointer>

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

signals:
    void OnClick(TCoolTrayIcon *sender);

private:
    void updateContextMenu();

    QSystemTrayIcon *m_tray = nullptr;
    QPointer<QMenu> m_menu;
    QString m_hint;
    bool m_enabled = false;
};
