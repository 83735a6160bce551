/*
 * Runs the Q-DECK portal window: one web panel for portal pages, one for an advert, and header
 * buttons and a popup menu that choose the page. The constructor builds everything with the
 * buttons and menu items hidden and loads the start page; FormShow then loads the advert and
 * reveals the controls that the configuration switches on. Both panels and the button handlers ask
 * one shared connection test, whose two answers act on the advert panel alone.
 */
#include "web/win_qdeck.h"

#include "browser/webbrowser.h"
#include "browser/webpanel.h"
#include "core/isconnected.h"
#include "core/settings.h"
#include "platform/failure.h"
#include "remote_config/cfgnet.h"
#include "widgets/artlabel.h"
#include "widgets/blinklabel.h"
#include "widgets/colorpanel.h"
#include "widgets/flatbutton.h"
#include "widgets/gradientground.h"
#include "widgets/look.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QShowEvent>

#include <iterator>

namespace {

// Name of the property that carries each menu action's page path. buildMenu writes it and
// menuItemClick reads it, so both must use this one constant.
const char kPageProperty[] = "zirkoPortalPage";

// The menu items in menu order, with their pages on the portal server.
const struct
{
    const char *name;
    const char *caption;
    const char *page;
} kMenuItems[] = {
    {"pop_but_add_channel", "ADD CHANNEL", "/q-deck_add_channel.html"},
    {"pop_but_game", "GAME", "/q-deck_game.html"},
    {"pop_but_chat", "CHAT", "/q-deck_chat.html"},
    {"pop_but_mail", "MAIL", "/q-deck_mail.html"},
    {"pop_but_data", "DATA", "/q-deck_data.html"},
    {"pop_but_news", "NEWS", "/q-deck_news.html"},
    {"pop_but_auctions", "AUCTIONS", "/q-deck_auctions.html"},
    {"pop_but_virtual_earth", "VIRTUAL EARTH", "/q-deck_virtual_earth.html"},
    {"pop_but_rss_channel", "RSS CHANNEL", "/q-deck_rss_channel.html"},
};

const char kSignInPage[] = "/index.php?option=com_content&task=view&id=56&Itemid=51";
const char kSignOutPage[] = "/index.php?option=logout";
const char kSettingsPage[] = "/index.php?option=com_user&task=UserDetails";

} // namespace

Tform_qdeck::Tform_qdeck(QWidget *parent) : FramedWindow(Kind::Movable, QStringLiteral("Q-DECK"), parent)
{
    setObjectName(QStringLiteral("form_qdeck"));
    setOpensCentred(true);
    // Never shown again once closed (the next Q-DECK press builds a new
    // window), so its pages go with it rather than running on unseen.
    setAttribute(Qt::WA_DeleteOnClose);
    header()->title()->setObjectName(QStringLiteral("txt_logo"));

    buildButtons();

    m_pagePanel = new WebPanel(panel_content(), kContentView, QStringLiteral("web_qdeck"),
                               QStringLiteral("panel_hide_qdeck"), Look::color(Look::kCream));
    m_web_qdeck = m_pagePanel->browser();
    m_panel_hide_qdeck = m_pagePanel->cover();
    // The label is a child of the cover, so it can be seen only while the cover is shown.
    m_txt_net_info_no = Look::makeWaitLabel(QStringLiteral("txt_net_info_no"), QStringLiteral("PLEASE WAIT"),
                                            m_panel_hide_qdeck);
    m_txt_net_info_no->setGeometry(188, 174, 380, 32);

    m_advertPanel = new WebPanel(pod_ad_exe_main(), kAdvertView, QStringLiteral("ad_exe_qdeck"),
                                 QStringLiteral("panel_hide_ad_exe_qdeck"), Look::color(Look::kCream));
    m_ad_exe_qdeck = m_advertPanel->browser();
    m_panel_hide_ad_exe_qdeck = m_advertPanel->cover();
    makeAdvertLogo(m_panel_hide_ad_exe_qdeck);

    buildMenu();

    m_test_connected = new TIsConnected(this);
    m_test_connected->setObjectName(QStringLiteral("test_connected"));
    connectGuarded(m_test_connected, &TIsConnected::OnTrue, this, &Tform_qdeck::test_connectedTrue);
    connectGuarded(m_test_connected, &TIsConnected::OnFalse, this, &Tform_qdeck::test_connectedFalse);
    // Both panels share the one test object. The call only asks; the answer arrives through OnTrue
    // or OnFalse, which do not tell which panel asked.
    m_pagePanel->setConnectionTest([this] { m_test_connected->check(); });
    m_advertPanel->setConnectionTest([this] { m_test_connected->check(); });

    // Both views before the window is first shown (the advert loads in FormShow).
    m_ad_exe_qdeck->prepareView();
    // Comes last because loading the page relies on the panel and the test connected above. The
    // guard keeps a Failure raised by the load from leaving the constructor, so the window still
    // comes into being.
    runGuarded([this] { FormCreate(); });
}

void Tform_qdeck::buildButtons()
{
    // Member pointers let one loop create, connect and store the four buttons. Each is 150 wide,
    // so x may not come closer than that to the next: MY SETTINGS covers 290 to 440 and SIGN IN
    // starts at 457.
    const struct
    {
        FlatButton *Tform_qdeck::*button;
        const char *name;
        const char *caption;
        int x;
        void (Tform_qdeck::*handler)();
    } buttons[] = {
        {&Tform_qdeck::m_but_qdeck, "but_qdeck", "Q-DECK", 11, &Tform_qdeck::but_qdeckClick},
        {&Tform_qdeck::m_but_mysettings, "but_mysettings", "MY SETTINGS", 290,
         &Tform_qdeck::but_mysettingsClick},
        {&Tform_qdeck::m_but_signin, "but_signin", "SIGN IN", 457, &Tform_qdeck::but_signinClick},
        {&Tform_qdeck::m_but_signout, "but_signout", "SIGN OUT", 623, &Tform_qdeck::but_signoutClick},
    };
    for (const auto &b : buttons) {
        auto *button = new FlatButton(QString::fromLatin1(b.caption), img_head());
        button->setObjectName(QString::fromLatin1(b.name));
        Look::styleFlatButton(button, 19);
        // The portal's buttons lie on the picture in its own colours.
        button->setBackgroundColor(Look::color(Look::kCream));
        button->setGeometry(b.x, 11, 150, 25);
        // An explicitly hidden child stays hidden when its window is shown; it appears only once
        // FormShow finds its switch on.
        button->hide();
        connectGuarded(button, &QAbstractButton::clicked, this, b.handler);
        this->*b.button = button;
    }
}

void Tform_qdeck::buildMenu()
{
    m_popmenu_but_qdeck = new QMenu(this);
    m_popmenu_but_qdeck->setObjectName(QStringLiteral("popmenu_but_qdeck"));
    // Must follow the order of kMenuItems, since both are walked with the same index. The
    // assertion compares only the lengths: two swapped entries would still compile, and FormShow
    // would then reveal the wrong items.
    QAction **items[] = {&m_pop_but_add_channel, &m_pop_but_game,          &m_pop_but_chat,
                         &m_pop_but_mail,        &m_pop_but_data,          &m_pop_but_news,
                         &m_pop_but_auctions,    &m_pop_but_virtual_earth, &m_pop_but_rss_channel};
    static_assert(std::size(items) == std::size(kMenuItems));
    for (std::size_t i = 0; i < std::size(kMenuItems); ++i) {
        const auto &m = kMenuItems[i];
        QAction *a = m_popmenu_but_qdeck->addAction(QString::fromLatin1(m.caption));
        a->setObjectName(QString::fromLatin1(m.name));
        a->setProperty(kPageProperty, QString::fromLatin1(m.page));
        a->setVisible(false);
        // One handler serves all items; the captured action tells it which page to load.
        connectGuarded(a, &QAction::triggered, this, [this, a] { menuItemClick(a); });
        *items[i] = a;
    }
}

QString Tform_qdeck::portalUrl(const QString &path)
{
    return Settings::instance().url(Settings::Role::Portal, path);
}

void Tform_qdeck::showEvent(QShowEvent *event)
{
    BorderlessWindow::showEvent(event);
    if (!event->spontaneous())
        runGuarded([this] { FormShow(); });
}

void Tform_qdeck::FormCreate()
{
    m_pagePanel->Navigate(portalUrl(QStringLiteral("/q-deck_start.html")));
}

void Tform_qdeck::FormShow()
{
    m_advertPanel->Navigate(
        Settings::instance().url(Settings::Role::Ad, QStringLiteral("/ad_exe_db_qdeck.html")));
    // In this order, each read from the file as it is on disk now.
    const struct
    {
        const char *key;
        QObject *control;
    } switches[] = {
        {"but_mysettings", m_but_mysettings},
        {"but_signin", m_but_signin},
        {"but_signout", m_but_signout},
        {"but_qdeck", m_but_qdeck},
        {"pop_but_game", m_pop_but_game},
        {"pop_but_chat", m_pop_but_chat},
        {"pop_but_news", m_pop_but_news},
        {"pop_but_auctions", m_pop_but_auctions},
        {"pop_but_data", m_pop_but_data},
        {"pop_but_mail", m_pop_but_mail},
        {"pop_but_add_channel", m_pop_but_add_channel},
        {"pop_but_virtual_earth", m_pop_but_virtual_earth},
        {"pop_but_rss_channel", m_pop_but_rss_channel},
    };
    // Switches only reveal: one that is off leaves its control as it is, and nothing here hides a
    // control again. With just but_qdeck and pop_but_chat on, the header shows Q-DECK alone and
    // its menu holds only CHAT. Without but_qdeck no menu item can be reached, whatever its own
    // switch says.
    for (const auto &s : switches) {
        if (!CfgNet::switchOn(QStringLiteral("WIN_QDECK"), QString::fromLatin1(s.key)))
            continue;
        // The table mixes buttons and menu actions, whose common base QObject has no visibility.
        // An action is not a widget, so the cast decides which call applies.
        if (auto *w = qobject_cast<QWidget *>(s.control))
            w->show();
        else if (auto *a = qobject_cast<QAction *>(s.control))
            a->setVisible(true);
    }
}

void Tform_qdeck::but_qdeckClick()
{
    // Waits here until the menu has closed, chosen or not.
    m_popmenu_but_qdeck->exec(QCursor::pos());
    // Asked even when the menu was closed without a choice.
    m_test_connected->check();
}

// The check follows at once and does not wait for the page, so the advert panel reacts to the
// connection even if the page never completes.
void Tform_qdeck::navigateAndTest(const char *path)
{
    // No cover: the current page stays in view while the new one loads.
    m_pagePanel->Navigate(portalUrl(QString::fromLatin1(path)));
    m_test_connected->check();
}

void Tform_qdeck::but_signinClick()
{
    navigateAndTest(kSignInPage);
}

void Tform_qdeck::but_signoutClick()
{
    navigateAndTest(kSignOutPage);
}

void Tform_qdeck::but_mysettingsClick()
{
    navigateAndTest(kSettingsPage);
}

void Tform_qdeck::menuItemClick(QAction *item)
{
    m_pagePanel->Navigate(portalUrl(item->property(kPageProperty).toString()));
    // Unlike navigateAndTest, a menu choice covers the old page while the new one loads. The cover
    // comes after Navigate, so a Failure raised there ends the handler with the current page still
    // in view.
    m_panel_hide_qdeck->show();
}

// The advert panel gets its own switch name to apply; the portal page and its cover are left as
// they are.
void Tform_qdeck::test_connectedTrue()
{
    m_advertPanel->applyAdvertSwitch(QStringLiteral("ad_exe_qdeck"));
}

// Only the advert is covered when the test fails. The page stays in view, and the waiting label
// keeps its text.
void Tform_qdeck::test_connectedFalse()
{
    m_advertPanel->coverOffline();
}
