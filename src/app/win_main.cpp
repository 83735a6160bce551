#include "app/win_main.h"

#include "app/dailylistening.h"
#include "app/onairnotices.h"
#include "app/startup.h"

#include "browser/webbrowser.h"
#include "browser/webpanel.h"
#include "core/httpget.h"
#include "core/isconnected.h"
#include "core/settings.h"
#include "platform/failure.h"
#include "platform/startuphold.h"
#include "platform/trayicon.h"
#include "player/imstatus.h"
#include "player/panel_player.h"
#include "remote_config/cfgnet.h"
#include "web/advertstrip.h"
#include "web/panel_net_info.h"
#include "web/win_qdeck.h"
#include "widgets/artlabel.h"
#include "widgets/blinklabel.h"
#include "widgets/colorpanel.h"
#include "widgets/flatbutton.h"
#include "widgets/glowglyph.h"
#include "widgets/gradientground.h"
#include "widgets/look.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include <utility>

namespace {

constexpr int kClientWidth = 436;
constexpr int kClientHeight = 668;

const QString kPleaseWait = QStringLiteral("PLEASE WAIT");
const QString kNotConnected = QStringLiteral("NOT CONNECT SERVER");

// The files a run downloads, deleted in this order by both exit sequences.
const char *const kDownloadedFiles[] = {"config/cfg_net.ini", "db/db_radio_net.db", "db/db_tv_net.db",
                                        "db/db_webcam_net.db"};

QString localPath(const char *path)
{
    return QDir::toNativeSeparators(QString::fromLatin1(path));
}

QIcon programIcon()
{
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Look::color(Look::kWindowColor));
    p.setPen(QPen(Look::color(Look::kOutlineBrown), 3));
    p.drawEllipse(QRectF(3, 3, 58, 58));
    p.setFont(Look::font(Look::Face::ComicSans, 44, true));
    p.setPen(Look::color(Look::kDarkGreen));
    p.drawText(QRect(0, 0, 64, 62), Qt::AlignCenter, QStringLiteral("Z"));
    p.end();
    return QIcon(pm);
}

} // namespace

Tform_main::Tform_main(QWidget *parent)
    : BorderlessWindow(Kind::Main, QStringLiteral("ZIRKO!"), kClientWidth, kClientHeight, parent)
{
    setObjectName(QStringLiteral("form_main"));
    setWindowIcon(programIcon());
    // What the first picture of the window does not need (the web engine, the
    // sound server, libcurl) waits until it is on screen.
    StartUpHold::holdUntilPainted(this);

    client()->setAutoFillBackground(true);
    QPalette pal = client()->palette();
    pal.setColor(QPalette::Window, Look::color(Look::kCream));
    client()->setPalette(pal);

    buildHeader();
    buildButtons();
    // The tray menu first: its STOP and FULL SCREEN are wired to the player panel.
    buildTray();
    buildContent();
    buildAdvertStrip();
    // The tray menu's added items, after its own.
    m_dailyListening = new DailyListening(
        m_pop_menu_tray, m_panel_palyer, [this](const Channel &channel) { playChosenChannel(channel); },
        this);
    // What goes on air is told to the desktop too; deleted with daily listening.
    new OnAirNotices(m_panel_palyer, this, Settings::instance().notifications(), m_dailyListening);

    m_startUp = new StartUpChecks(this);
    m_test_connected = m_startUp->connectionTest();
    m_test_version = m_startUp->configDownload();
    connectGuarded(m_startUp, &StartUpChecks::connected, this, &Tform_main::test_connectedTrue);
    connectGuarded(m_startUp, &StartUpChecks::notConnected, this, &Tform_main::test_connectedFalse);
    connectGuarded(m_startUp, &StartUpChecks::configDownloaded, this, &Tform_main::test_versionDoneFile);
    connectGuarded(m_startUp, &StartUpChecks::configFailed, this, &Tform_main::test_versionError);
    // FormCreate runs once the entry has built and wired every window.
}

Tform_main::~Tform_main()
{
    // Daily listening follows the player panel and fills the tray menu: it
    // goes before them, so nothing the panel does while going reaches it.
    delete m_dailyListening;
}

void Tform_main::setWindows(BorderlessWindow *about, BorderlessWindow *version, BorderlessWindow *dbWebcam,
                            BorderlessWindow *dbTv, BorderlessWindow *dbRadio)
{
    m_form_about = about;
    m_form_version = version;
    m_form_db_webcam = dbWebcam;
    m_form_db_tv = dbTv;
    m_form_db_radio = dbRadio;
}

void Tform_main::buildHeader()
{
    m_but_about = header()->aboutGlyph();
    m_but_minimize = header()->minimizeGlyph();
    m_but_exit = header()->exitGlyph();
    connectGuarded(m_but_about, &QAbstractButton::clicked, this, &Tform_main::but_aboutClick);
    connectGuarded(m_but_minimize, &QAbstractButton::clicked, this, &Tform_main::but_minimizeClick);
}

void Tform_main::buildButtons()
{
    m_img_head = new GradientGround(Look::colors({Look::kCream, Look::kCream, Look::kWindowColor}), client());
    m_img_head->setObjectName(QStringLiteral("img_head"));
    m_img_head->setGeometry(0, 30, kClientWidth, 40);

    m_txt_tagline_head = new ArtLabel(Settings::instance().tagline(), m_img_head);
    m_txt_tagline_head->setObjectName(QStringLiteral("txt_tagline_head"));
    m_txt_tagline_head->setFont(Look::font(Look::Face::ComicSans, 17, true));
    m_txt_tagline_head->setTextColor(Look::color(Look::kWindowColor));
    m_txt_tagline_head->setOutlineColor(Look::color(Look::kOutlineBrown));
    m_txt_tagline_head->setShadowColor(Look::color(Look::kGlowColor));
    m_txt_tagline_head->setShadowLength(1);
    m_txt_tagline_head->setAlignment(Qt::AlignCenter);
    m_txt_tagline_head->setGeometry(0, 4, kClientWidth, 32);

    const struct
    {
        FlatButton **button;
        const char *name;
        const char *caption;
        void (Tform_main::*handler)();
    } buttons[] = {
        {&m_but_radio, "but_radio", "RADIO", &Tform_main::but_radioClick},
        {&m_but_tv, "but_tv", "TV", &Tform_main::but_tvClick},
        {&m_but_webcam, "but_webcam", "WEBCAM", &Tform_main::but_webcamClick},
        {&m_but_qdeck, "but_qdeck", "Q-DECK", &Tform_main::but_qdeckClick},
    };
    int x = 10;
    for (const auto &b : buttons) {
        auto *button = new FlatButton(QString::fromLatin1(b.caption), client());
        button->setObjectName(QString::fromLatin1(b.name));
        Look::styleFlatButton(button, 19);
        button->setGeometry(x, 74, 98, 25);
        button->setEnabled(false);
        connectGuarded(button, &QAbstractButton::clicked, this, b.handler);
        *b.button = button;
        x += 98 + 8;
    }

    m_info_status = new BlinkLabel(client());
    m_info_status->setObjectName(QStringLiteral("info_status"));
    m_info_status->setGeometry(0, 102, kClientWidth, 21);
    m_info_status->setFont(Look::font(Look::Face::LucidaConsole, 16, true));
    m_info_status->setTextColors(Look::color(Look::kGreen), Look::color(Look::kPaleYellow));
    m_info_status->setBackgroundColor(Look::color(Look::kStatusGround));
    m_info_status->setAlignment(Qt::AlignCenter);
    m_info_status->setInterval(300);
    m_info_status->setText(kPleaseWait);
}

void Tform_main::buildContent()
{
    m_panel_all = new ColorPanel(Look::color(Look::kWindowColor), client());
    m_panel_all->setObjectName(QStringLiteral("panel_all"));
    m_panel_all->setGeometry(10, 126, 416, 470);

    // Created back to front: the later sibling lies in front.
    m_panel_palyer = new TPlayerPanel(this, m_panel_all);
    m_panel_palyer->setGeometry(8, 10, 400, 450);
    m_panel_palyer->hide();
    m_info_channel = m_panel_palyer->info_channel();
    // The tray items STOP and FULL SCREEN do what the panel's buttons do.
    connectGuarded(m_pop_but_wmp_stop, &QAction::triggered, m_panel_palyer, &TPlayerPanel::but_wmp_stopClick);
    connectGuarded(m_pop_but_wmp_fullscreen, &QAction::triggered, m_panel_palyer,
                   &TPlayerPanel::but_wmp_fullscreenClick);

    m_panel_ad_exe_welcome = new ColorPanel(Qt::white, m_panel_all);
    m_panel_ad_exe_welcome->setObjectName(QStringLiteral("panel_ad_exe_welcome"));
    m_panel_ad_exe_welcome->setGeometry(8, 10, 400, 450);

    m_welcomePanel =
        new WebPanel(m_panel_ad_exe_welcome, QRect(0, 0, 400, 450), QStringLiteral("ad_exe_welcome"),
                     QStringLiteral("panel_hide_ad_exe_welcome"), Qt::white);
    m_welcomePanel->setConnectionTest([this] { m_startUp->testConnection(); });
    m_ad_exe_welcome = m_welcomePanel->browser();
    m_panel_hide_ad_exe_welcome = m_welcomePanel->cover();
    m_img_logo = Look::makeLogo(m_panel_hide_ad_exe_welcome, 64, Look::LogoShadow::Green);
    m_img_logo->setGeometry(79, 150, 242, 83);

    m_txt_tagline = new QLabel(Settings::instance().tagline(), m_panel_hide_ad_exe_welcome);
    m_txt_tagline->setObjectName(QStringLiteral("txt_tagline"));
    m_txt_tagline->setFont(Look::font(Look::Face::ComicSans, 15, true));
    QPalette tp = m_txt_tagline->palette();
    tp.setColor(QPalette::WindowText, Look::color(Look::kOliveText));
    m_txt_tagline->setPalette(tp);
    m_txt_tagline->setAlignment(Qt::AlignCenter);
    m_txt_tagline->setGeometry(0, 240, 400, 24);

    m_panel_net_info = new TNetInfoPanel(m_panel_all);
    m_panel_net_info->setGeometry(8, 10, 400, 450);
    m_panel_net_info->hide();
    m_panel_net_info->setConnectionTest([this] { m_startUp->testConnection(); });
    m_panel_net_info->setWebsiteSource([this] { return m_panel_palyer->channel().website; });
    m_web_net_info = m_panel_net_info->web_net_info();
}

void Tform_main::buildAdvertStrip()
{
    m_pod_ad_exe_main = new TAdvertStrip(client());
    m_pod_ad_exe_main->setGeometry(10, 598, 416, 70);
    m_pod_ad_exe_main->panel()->setConnectionTest([this] { m_startUp->testConnection(); });
    m_ad_exe_main = m_pod_ad_exe_main->ad_exe_main();
    m_panel_hide_ad_exe_main = m_pod_ad_exe_main->panel_hide_ad_exe_main();
    m_edit_search = m_pod_ad_exe_main->edit_search();
    m_but_search = m_pod_ad_exe_main->but_search();
}

void Tform_main::buildTray()
{
    m_pop_menu_tray = new QMenu(this);
    m_pop_menu_tray->setObjectName(QStringLiteral("pop_menu_tray"));
    auto addItem = [this](const char *name, const char *caption) {
        QAction *a = m_pop_menu_tray->addAction(QString::fromLatin1(caption));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    m_pop_but_wmp_stop = addItem("pop_but_wmp_stop", "STOP");
    m_pop_but_wmp_fullscreen = addItem("pop_but_wmp_fullscreen", "FULL SCREEN");
    m_pop_but_wmp_stop->setEnabled(false);
    m_pop_but_wmp_fullscreen->setEnabled(false);
    m_pop_menu_tray->addSeparator();
    m_txt_pop_maximize = addItem("txt_pop_maximize", "show.ZIRKO!");
    m_txt_pop_about = addItem("txt_pop_about", "about.ZIRKO!");
    m_txt_pop_close = addItem("txt_pop_close", "exit.ZIRKO!");
    connectGuarded(m_txt_pop_maximize, &QAction::triggered, this, &Tform_main::txt_pop_maximizeClick);
    connectGuarded(m_txt_pop_about, &QAction::triggered, this, &Tform_main::txt_pop_aboutClick);
    connectGuarded(m_txt_pop_close, &QAction::triggered, this, &Tform_main::txt_pop_closeClick);

    m_tray_icon = new TCoolTrayIcon(this);
    m_tray_icon->setObjectName(QStringLiteral("tray_icon"));
    m_tray_icon->setIcon(windowIcon());
    m_tray_icon->setHint(QStringLiteral("ZIRKO!"));
    m_tray_icon->setPopupMenu(m_pop_menu_tray);
    m_tray_icon->setEnabled(false);
    m_tray_icon->show();
    connectGuarded(m_tray_icon, &TCoolTrayIcon::OnClick, this, &Tform_main::tray_iconClick);
}

void Tform_main::WriteIMStatus(const QString &text)
{
    ::WriteIMStatus(text, &m_im_status_info);
}

void Tform_main::setTrayHint(const QString &hint)
{
    m_tray_icon->setHint(hint);
}

void Tform_main::enableControl(Control control, bool enabled)
{
    switch (control) {
    case Control::TrayStop:
        m_pop_but_wmp_stop->setEnabled(enabled);
        break;
    case Control::TrayFullScreen:
        m_pop_but_wmp_fullscreen->setEnabled(enabled);
        break;
    case Control::ExitGlyph:
        m_but_exit->setEnabled(enabled);
        break;
    case Control::TrayClose:
        m_txt_pop_close->setEnabled(enabled);
        break;
    }
}

void Tform_main::setTrayStopCaption(const QString &caption)
{
    m_pop_but_wmp_stop->setText(caption);
}

void Tform_main::navigateInfoPage(const QString &url)
{
    m_panel_net_info->navigatePage(url);
}

void Tform_main::showNetInfoPanel()
{
    m_panel_net_info->show();
}

void Tform_main::FormCreate()
{
    m_welcomePanel->Navigate(
        Settings::instance().url(Settings::Role::Ad, QStringLiteral("/ad_exe_welcome.html")));
    m_info_status->setText(kPleaseWait);
    m_info_status->show();
    m_startUp->testConnection();
    m_startUp->downloadConfig();
    WriteIMStatus(IMStatusDefaultText());
}

void Tform_main::FormShow()
{
    m_pod_ad_exe_main->panel()->Navigate(
        Settings::instance().url(Settings::Role::Ad, QStringLiteral("/ad_exe_main.html")));
    m_info_status->setText(kPleaseWait);
    m_info_status->show();
    m_startUp->testConnection();
}

void Tform_main::test_connectedTrue()
{
    m_info_status->setText(kPleaseWait);
    m_info_status->hide();
    // The file as it is on disk now; at the first test after start it is
    // normally absent, which covers both adverts and empties the box.
    if (CfgNet::advertOff(QStringLiteral("ad_exe_main")))
        m_panel_hide_ad_exe_main->show();
    if (CfgNet::advertOff(QStringLiteral("ad_exe_welcome")))
        m_panel_hide_ad_exe_welcome->show();
    m_edit_search->setText(CfgNet::text(QStringLiteral("AD"), QStringLiteral("ad_txt_search"), QString()));
}

void Tform_main::test_connectedFalse()
{
    m_info_status->setText(kNotConnected);
    m_info_status->show();
    QFile::remove(CfgNet::path());
}

void Tform_main::test_versionDoneFile()
{
    // A download that ends while the new-version window is up (a return from
    // the tray, a media key applet's Raise) is handled once it has closed, and
    // never opens it a second time.
    if (m_versionWindowUp) {
        m_versionDoneWhileUp = true;
        return;
    }
    m_info_status->hide();
    if (StartUpChecks::newerReleaseAnnounced() && m_form_version) {
        // The modal window's event loop must not run inside the download's
        // end event: it opens once this event has been handled, and the
        // buttons wait for it to close.
        m_versionWindowUp = true;
        QTimer::singleShot(0, this, &Tform_main::showVersionWindow);
        return;
    }
    enableMainButtons();
}

void Tform_main::showVersionWindow()
{
    if (m_form_version && !m_closing && !m_ending)
        runGuarded([this] { m_form_version->exec(); });
    m_versionWindowUp = false;
    runGuarded([this] { enableMainButtons(); });
    if (std::exchange(m_versionDoneWhileUp, false)) {
        runGuarded([this] {
            m_info_status->hide();
            enableMainButtons();
        });
    }
}

void Tform_main::enableMainButtons()
{
    // Read after the new-version window has closed, from the file as it is then.
    const struct
    {
        const char *key;
        FlatButton *button;
    } keys[] = {{"but_radio", m_but_radio},
                {"but_tv", m_but_tv},
                {"but_webcam", m_but_webcam},
                {"but_q-deck", m_but_qdeck}};
    for (const auto &k : keys) {
        if (StartUpChecks::mainButtonOn(k.key))
            k.button->setEnabled(true);
    }
}

void Tform_main::test_versionError()
{
    m_info_status->setText(kNotConnected);
    m_info_status->show();
}

void Tform_main::openDirectory(BorderlessWindow *window)
{
    m_panel_net_info->hide();
    // A chosen channel reaches PlayChannel before the window closes.
    if (window)
        window->exec();
    m_panel_palyer->show();
    m_panel_ad_exe_welcome->hide();
}

void Tform_main::but_radioClick()
{
    openDirectory(m_form_db_radio);
}

void Tform_main::but_tvClick()
{
    openDirectory(m_form_db_tv);
}

void Tform_main::but_webcamClick()
{
    openDirectory(m_form_db_webcam);
}

void Tform_main::but_qdeckClick()
{
    // A new portal window each time; earlier ones stay as they are.
    auto *form_qdeck = new Tform_qdeck(this);
    form_qdeck->show();
    m_panel_palyer->show();
    m_panel_ad_exe_welcome->hide();
}

void Tform_main::but_minimizeClick()
{
    QFile::remove(CfgNet::path());
    if (TCoolTrayIcon::isAvailable())
        TCoolTrayIcon::hideMainWindow(this);
    else
        showMinimized(); // nothing could bring a hidden window back without a tray
    m_tray_icon->setEnabled(true);
}

void Tform_main::showFromTray()
{
    // A window minimised in place of hiding is still visible: restoring it
    // shows nothing new, so its show handler is run here.
    const bool wasVisible = isVisible();
    TCoolTrayIcon::showMainWindow(this);
    if (wasVisible)
        FormShow();
}

void Tform_main::tray_iconClick()
{
    m_info_status->setText(kPleaseWait);
    m_info_status->show();
    m_startUp->testConnection();
    m_startUp->downloadConfig();
    showFromTray();
    m_tray_icon->setEnabled(false);
}

void Tform_main::txt_pop_maximizeClick()
{
    m_startUp->testConnection();
    m_startUp->downloadConfig();
    showFromTray();
    m_tray_icon->setEnabled(false);
}

void Tform_main::but_aboutClick()
{
    if (m_form_about)
        m_form_about->exec();
}

void Tform_main::txt_pop_aboutClick()
{
    but_aboutClick();
}

void Tform_main::stopDownloads()
{
    // The window set's downloads (this window's, the directory, version and
    // portal windows'): a transfer that ended after the files were deleted
    // would put its file back.
    for (THTTPGet *get : findChildren<THTTPGet *>())
        get->abort();
}

void Tform_main::deleteDownloadedFiles()
{
    // Missing files and files that cannot be deleted are skipped silently.
    for (const char *path : kDownloadedFiles)
        QFile::remove(localPath(path));
}

void Tform_main::releasePlayer()
{
    // Before anything else of the window is torn down, so the player's last
    // events find nothing half destroyed.
    m_panel_palyer->releasePlayer();
}

void Tform_main::exitSteps()
{
    stopDownloads();
    deleteDownloadedFiles();
    releasePlayer();
    m_closing = true;
    close();
}

void Tform_main::txt_pop_closeClick()
{
    WriteIMStatus(IMStatusDefaultText());
    exitSteps();
}

void Tform_main::but_exitClick()
{
    // The base window runs this from its own connection, which cannot guard
    // (widgets lie below platform): this override is the entry and guards it.
    runGuarded([this] { exitSteps(); });
}

bool Tform_main::playerBusy() const
{
    return TPlayerPanel::isBusy(m_panel_palyer->displayState());
}

void Tform_main::endSession()
{
    if (m_ending)
        return;
    // A modal window (a directory, the new-version or about window, an error
    // box) runs an event loop of its own inside the handler that opened it:
    // close it and come back once that handler has returned.
    if (QWidget *modal = QApplication::activeModalWidget(); modal && m_modalsClosed < 16) {
        ++m_modalsClosed;
        modal->close();
        QTimer::singleShot(0, this, &Tform_main::endSession);
        return;
    }
    m_ending = true;
    // A failing STOP step (the IM status file) must not keep the program
    // from ending: the exit steps run whatever happened.
    if (playerBusy())
        runGuarded([this] { m_panel_palyer->but_wmp_stopClick(); });
    runGuarded([this] { exitSteps(); });
}

void Tform_main::PlayChannel(const Channel &channel)
{
    m_panel_palyer->PlayChannel(channel);
    emit channelHandedOver(channel);
}

void Tform_main::playChosenChannel(const Channel &channel)
{
    // As a directory button shows the player panel; the window stays where it
    // is, and the channel is handed over as a directory window does.
    m_panel_palyer->show();
    m_panel_ad_exe_welcome->hide();
    PlayChannel(channel);
}

void Tform_main::PlayChannel(const QString &url_stream, const QString &url_net_info, const QString &channel,
                             const QString &url_www, const QString &station_name, ChannelKind kind)
{
    PlayChannel(Channel{url_stream, url_net_info, channel, url_www, station_name, kind});
}

void Tform_main::activateFromOtherCopy(const QString &token)
{
    // A Wayland compositor lets a window take the focus only with a token
    // from the user's action, which the other copy received at its start.
    if (!token.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    if (m_tray_icon->Enabled()) {
        tray_iconClick();
        return;
    }
    TCoolTrayIcon::showMainWindow(this);
}

void Tform_main::showEvent(QShowEvent *event)
{
    BorderlessWindow::showEvent(event);
    // Only the program's own show, not the window system mapping the window
    // again after a minimise.
    if (!event->spontaneous())
        runGuarded([this] { FormShow(); });
}

void Tform_main::closeEvent(QCloseEvent *event)
{
    if (!m_closing) {
        // Alt+F4, the taskbar's Close, the desktop asking: the same ending as
        // any other request from outside, after this event.
        event->ignore();
        QTimer::singleShot(0, this, &Tform_main::endSession);
        return;
    }
    BorderlessWindow::closeEvent(event);
    if (event->isAccepted())
        emit ended();
}

void Tform_main::changeEvent(QEvent *event)
{
    BorderlessWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !event->spontaneous())
        return;
    const auto *e = static_cast<QWindowStateChangeEvent *>(event);
    // Restored from the taskbar after "_" minimised it in place of hiding:
    // the same return as a tray click.
    if ((e->oldState() & Qt::WindowMinimized) && !isMinimized() && m_tray_icon->Enabled())
        runGuarded([this] { tray_iconClick(); });
}
