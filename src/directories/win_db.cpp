#include "win_db.h"

#include "browser/webbrowser.h"
#include "browser/webpanel.h"
#include "core/channellist.h"
#include "core/channelstore.h"
#include "core/httpget.h"
#include "core/isconnected.h"
#include "core/settings.h"
#include "directories/channellistview.h"
#include "platform/failure.h"
#include "platform/shell.h"
#include "widgets/artlabel.h"
#include "widgets/colorpanel.h"
#include "widgets/flatbutton.h"
#include "widgets/glowglyph.h"
#include "widgets/gradientground.h"
#include "widgets/look.h"
#include "widgets/percentbar.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QShowEvent>
#include <algorithm>
#include <climits>

namespace {

const QString kDownloadCaption = QStringLiteral("DOWNLOAD LIST ?");
const QString kWaitCaption = QStringLiteral("PLEASE WAIT");
const QString kErrorCaption = QStringLiteral("ERROR SERVER");
const QString kNoValue = QStringLiteral("<...>");

ArtLabel *selectionLabel(const QString &name, const QString &text, bool caption, const QRect &place,
                         QWidget *parent)
{
    auto *l = new ArtLabel(text, parent);
    l->setObjectName(name);
    l->setFont(Look::font(Look::Face::LucidaConsole, 11, true));
    l->setTextColor(caption ? Look::color(Look::kCaptionOrange) : QColor(Qt::black));
    l->setOutlineColor(Look::color(Look::kPaleYellow));
    l->setShadowColor(Look::color(Look::kGlowColor));
    l->setShadowLength(3);
    l->setAlignment((caption ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    l->setGeometry(place);
    return l;
}

} // namespace

Tform_db::Tform_db(const DirectoryParams &params, QWidget *parent)
    : FramedWindow(Kind::Fixed, QString::fromLatin1(params.title), parent), m_params(params)
{
    setObjectName(QString::fromLatin1(params.windowName));
    setEscapeCloses(true);
    buildLayout();

    m_get_db = new THTTPGet(this);
    m_get_db->setObjectName(QStringLiteral("get_db"));
    m_get_db->setURL(Settings::instance().url(Settings::Role::List, QString::fromLatin1(params.serverPath)));
    m_get_db->setFileName(listFilePath());
    m_get_db->setAcceptTypes(QString::fromLatin1(params.acceptTypes));
    m_get_db->setAgent(QStringLiteral("UtilMind HTTPGet"));
    m_get_db->setBinaryData(false);
    m_get_db->setUseCache(false);
    m_get_db->setWaitThread(false);
    m_get_db->setMaxSize(THTTPGet::kListCap);
    connectGuarded(m_get_db, &THTTPGet::OnProgress, this,
                   [this](THTTPGet *, qint64 total, qint64 readed) { get_dbProgress(total, readed); });
    connectGuarded(m_get_db, &THTTPGet::OnDoneFile, this,
                   [this](THTTPGet *, const QString &, qint64) { get_dbDoneFile(); });
    connectGuarded(m_get_db, &THTTPGet::OnError, this, &Tform_db::get_dbError);

    m_test_connected = new TIsConnected(this);
    m_test_connected->setObjectName(QStringLiteral("test_connected"));
    connectGuarded(m_test_connected, &TIsConnected::OnTrue, this, &Tform_db::test_connectedTrue);
}

Tform_db::~Tform_db() = default;

void Tform_db::buildLayout()
{
    m_txt_logo = header()->title();
    m_txt_logo->setObjectName(QStringLiteral("txt_logo"));
    m_but_exit = exitGlyph();

    m_but_refresh = new GlowGlyph(QStringLiteral("R"), tr("Refresh List"), header());
    m_but_refresh->setObjectName(QStringLiteral("but_refresh"));
    m_but_refresh->setFont(Look::font(Look::Face::LucidaConsole, 16, true));
    m_but_refresh->setTextColor(Look::color(Look::kGlyphColor));
    m_but_refresh->setGlowColor(Look::color(Look::kGlowColor));
    m_but_refresh->move(723, -1);
    connectGuarded(m_but_refresh, &QAbstractButton::clicked, this, &Tform_db::but_refreshClick);

    m_Background1 =
        new GradientGround(Look::colors({Look::kCream, Look::kCream, Look::kCream}), panel_down());
    m_Background1->setObjectName(QStringLiteral("Background1"));
    m_Background1->setGeometry(0, 58, kClientWidth, 548);
    // Between the header picture and the list's and advert's frames.
    m_Background1->stackUnder(panel_content());

    m_txt_channel = selectionLabel(QStringLiteral("txt_channel"), QStringLiteral("CHANNEL:"), true,
                                   QRect(7, 2, 130, 20), panel_down());
    m_info_channel =
        selectionLabel(QStringLiteral("info_channel"), kNoValue, false, QRect(143, 2, 130, 20), panel_down());
    m_txt_station_name = selectionLabel(QStringLiteral("txt_station_name"), QStringLiteral("STATION NAME:"),
                                        true, QRect(7, 26, 130, 20), panel_down());
    m_info_station_name = selectionLabel(QStringLiteral("info_station_name"), kNoValue, false,
                                         QRect(143, 26, 250, 20), panel_down());
    m_txt_stream_format =
        selectionLabel(QStringLiteral("txt_stream_format"), QStringLiteral("STREAM FORMAT:"), true,
                       QRect(391, 2, 130, 20), panel_down());
    m_info_stream_format = selectionLabel(QStringLiteral("info_stream_format"), kNoValue, false,
                                          QRect(527, 2, 242, 20), panel_down());
    m_txt_url_www = selectionLabel(QStringLiteral("txt_url_www"), QStringLiteral("WWW:"), true,
                                   QRect(391, 26, 130, 20), panel_down());
    // The web site's host as set, port included, so that "Visit Website" reaches it.
    m_info_url_www =
        selectionLabel(QStringLiteral("info_url_www"), Settings::instance().host(Settings::Role::Website),
                       false, QRect(527, 26, 242, 20), panel_down());
    m_info_url_www->setCursor(Qt::PointingHandCursor);
    m_info_url_www->installEventFilter(this);

    // The bar lies beneath the list and its cover; only the frame around them
    // shows the progress.
    m_progress = new PercentBar(panel_content());
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setGeometry(0, 0, 765, 390);
    m_progress->setGrowDown(true);
    m_progress->setFillColors(Look::colors({Look::kWindowColor, Look::kCream, Look::kWhite}));
    m_progress->setBackgroundColor(Look::color(Look::kWindowColor));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->hide();

    m_db = new ChannelListView(panel_content());
    m_db->setGeometry(kContentView);
    m_db->channelModel()->setColumnCaption(5, QString::fromLatin1(m_params.column5Caption));
    m_db->setContextMenuPolicy(Qt::CustomContextMenu);
    connectGuarded(m_db, &ChannelListView::listClicked, this, &Tform_db::db2Click);
    connectGuarded(m_db, &ChannelListView::listDoubleClicked, this, &Tform_db::db2DblClick);
    connectGuarded(m_db->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                   [this] { db2SelectItem(); });
    // The row with the focus mark is the selected row: a current row that the
    // view sets without selecting (the list taking the focus) is selected too.
    connect(m_db->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid() && m_db->selectedRow() != current.row())
                    selectShownRow(current.row());
            });

    m_panel_hide_db = new ColorPanel(Look::color(Look::kCream), panel_content());
    m_panel_hide_db->setObjectName(QStringLiteral("panel_hide_db"));
    m_panel_hide_db->setGeometry(kContentView);

    m_info_download = new FlatButton(kDownloadCaption, m_panel_hide_db);
    m_info_download->setObjectName(QStringLiteral("info_download"));
    m_info_download->setGeometry(251, 170, 254, 25);
    Look::styleFlatButton(m_info_download, 19);
    connectGuarded(m_info_download, &QAbstractButton::clicked, this, [this] {
        // Pressed from the keyboard: the cover keeps the focus while the list
        // loads (the button is disabled), and the list takes it when it comes.
        if (m_info_download->hasFocus())
            m_panel_hide_db->setFocus(Qt::OtherFocusReason);
        downloadButtonClicked();
    });

    // The list under its cover is out of the keyboard's reach.
    m_db->setFocusPolicy(Qt::NoFocus);
    m_panel_hide_db->installEventFilter(this);

    m_help_url_www = new QLabel(Settings::instance().host(Settings::Role::Website), m_panel_hide_db);
    m_help_url_www->setObjectName(QStringLiteral("help_url_www"));
    m_help_url_www->hide();

    m_advertPanel = new WebPanel(pod_ad_exe_main(), kAdvertView, QString::fromLatin1(m_params.advertBrowser),
                                 QStringLiteral("panel_hide_ad_exe_db"), Look::color(Look::kCream));
    m_advertPanel->setConnectionTest([this] { m_test_connected->check(); });
    m_ad_exe_db = m_advertPanel->browser();
    m_panel_hide_ad_exe_db = m_advertPanel->cover();

    m_img_logo = makeAdvertLogo(m_panel_hide_ad_exe_db);

    m_popmenu_db = new QMenu(this);
    m_popmenu_db->setObjectName(QStringLiteral("popmenu_db"));
    m_but_pop_play_channel = m_popmenu_db->addAction(tr("Play Channel"));
    m_but_pop_play_channel->setObjectName(QStringLiteral("but_pop_play_channel"));
    m_but_pop_play_channel->setEnabled(false);
    m_but_pop_visit_website = m_popmenu_db->addAction(tr("Visit Website"));
    m_but_pop_visit_website->setObjectName(QStringLiteral("but_pop_visit_website"));
    m_but_pop_visit_website->setEnabled(false);
    connectGuarded(m_but_pop_play_channel, &QAction::triggered, this, &Tform_db::but_pop_play_channelClick);
    connectGuarded(m_but_pop_visit_website, &QAction::triggered, this, &Tform_db::but_pop_visit_websiteClick);
    // Daily listening's item, after the menu's own and a separator.
    m_popmenu_db->addSeparator();
    m_but_pop_favourite = m_popmenu_db->addAction(ChannelStore::favouriteCaption(false));
    m_but_pop_favourite->setObjectName(QStringLiteral("but_pop_favourite"));
    m_but_pop_favourite->setEnabled(false);
    connectGuarded(m_but_pop_favourite, &QAction::triggered, this, &Tform_db::but_pop_favouriteClick);
    connect(m_popmenu_db, &QMenu::aboutToShow, this, &Tform_db::updateFavouriteItem);
    connect(m_db, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_popmenu_db->popup(m_db->viewport()->mapToGlobal(pos)); });

    buildFilter();
}

ChannelListModel *Tform_db::model() const
{
    return m_db->channelModel();
}

QString Tform_db::listFilePath() const
{
    return QDir::toNativeSeparators(QString::fromLatin1(m_params.listFile));
}

QString Tform_db::advertUrl() const
{
    return Settings::instance().url(Settings::Role::Ad, QString::fromLatin1(m_params.advertPage));
}

void Tform_db::showEvent(QShowEvent *event)
{
    BorderlessWindow::showEvent(event);
    if (!event->spontaneous()) {
        runGuarded([this] { FormShow(); });
        // The keyboard starts in the filter box, unless it was left elsewhere.
        QWidget *focus = focusWidget();
        if (!focus || !focus->isVisibleTo(this) || !focus->isEnabled())
            m_edit_filter->setFocus(Qt::OtherFocusReason);
    }
}

void Tform_db::done(int result)
{
    runGuarded([this] { FormClose(); });
    BorderlessWindow::done(result);
}

bool Tform_db::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_info_url_www && event->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton && m_info_url_www->rect().contains(me->position().toPoint()))
            runGuarded([this] { info_url_wwwClick(); });
        return false;
    }
    if (watched == m_panel_hide_db && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        m_db->setFocusPolicy(m_panel_hide_db->isHidden() ? Qt::StrongFocus : Qt::NoFocus);
    if (event->type() == QEvent::KeyPress && filterKeyPress(watched, static_cast<QKeyEvent *>(event)))
        return true;
    return BorderlessWindow::eventFilter(watched, event);
}

void Tform_db::deleteListFile()
{
    // A missing file or a refused deletion is of no concern here.
    QFile::remove(listFilePath());
}

// --- Window and download --------------------------------------------------

void Tform_db::setVisible(bool visible)
{
    // The window is modal while its advert's page loads, so its native window
    // must not be made again under the page view (WebBrowser says how). Not in
    // the constructor: the windows are built at start-up, and asking how the
    // page views draw sets up OpenGL.
    if (visible)
        WebBrowser::prepareHostWindow(this);
    BorderlessWindow::setVisible(visible);
}

void Tform_db::FormShow()
{
    m_advertPanel->Navigate(advertUrl());
    // The connection test applies the advert switch to the cover.
    m_test_connected->check();
}

void Tform_db::FormClose()
{
    // A running transfer keeps its file and goes on into the hidden window.
    if (!m_get_db->isRunning())
        deleteListFile();
}

void Tform_db::test_connectedTrue()
{
    m_advertPanel->applyAdvertSwitch(QString::fromLatin1(m_params.advertSwitch));
}

void Tform_db::but_refreshClick()
{
    m_panel_hide_db->show();
    m_info_download->setText(kWaitCaption);
    StartListDownload();
}

void Tform_db::info_downloadClick()
{
    m_info_download->setText(kWaitCaption);
    m_info_download->setEnabled(false);
    StartListDownload();
}

void Tform_db::StartListDownload()
{
    clearFilter();
    m_db->setEnabled(false);
    if (!m_get_db->isRunning())
        deleteListFile();
    model()->clear();
    m_progress->setValue(0);
    m_progress->show();
    m_get_db->setFileName(listFilePath());
    m_get_db->start(); // ignored while a transfer runs: that one goes on
}

void Tform_db::get_dbProgress(qint64 TotalSize, qint64 Readed)
{
    const int maximum = int(std::clamp<qint64>(TotalSize, 0, INT_MAX));
    m_progress->setMaximum(maximum);
    // A position outside the range changes nothing; without an announced
    // length the maximum is 0 and the bar stays empty.
    if (Readed >= m_progress->minimum() && Readed <= m_progress->maximum() && maximum > 0)
        m_progress->setValue(int(Readed));
}

void Tform_db::get_dbDoneFile()
{
    // Still waiting on the cover after a press of the button from the keyboard.
    const bool keyboardWaits = m_panel_hide_db->hasFocus();
    LoadChannelList(model(), listFilePath());
    m_progress->hide();
    m_db->setEnabled(true);
    m_panel_hide_db->hide();
    deleteListFile();
    if (keyboardWaits && isVisible()) {
        m_db->setFocusPolicy(Qt::StrongFocus);
        m_db->setFocus(Qt::OtherFocusReason);
        if (model()->rowCount() > 0) {
            // The first row, selected and shown in the labels as a click shows it.
            selectShownRow(0);
            db2Click();
        }
    }
}

void Tform_db::get_dbError()
{
    m_progress->hide();
    m_db->setEnabled(false);
    // The button offers the retry, so a failure never looks like a download
    // still running.
    m_info_download->setText(kErrorCaption);
    m_info_download->setEnabled(true);
    if (m_panel_hide_db->hasFocus())
        m_info_download->setFocus(Qt::OtherFocusReason);
}

// --- List -------------------------------------------------------------------

void Tform_db::db2Click()
{
    const int row = m_db->selectedRow();
    if (row < 0)
        return;
    const ChannelListModel *m = model();
    m_help_url_www->setText(m->text(row, ChannelRecord::url_www));
    m_but_pop_visit_website->setEnabled(true);
    m_info_channel->setText(m->text(row, ChannelRecord::channel));
    m_info_station_name->setText(m->text(row, ChannelRecord::station_name));
    m_info_stream_format->setText(m->text(row, ChannelRecord::stream_format));
    m_info_url_www->setText(m->text(row, ChannelRecord::url_www));
}

void Tform_db::db2DblClick()
{
    playSelected();
}

void Tform_db::db2SelectItem()
{
    m_but_pop_play_channel->setEnabled(true);
    updateFavouriteItem();
}

void Tform_db::but_pop_play_channelClick()
{
    playSelected();
}

void Tform_db::selectShownRow(int row)
{
    // Current in a column the user sees, so the arrows move on from it (they
    // do not from a hidden column).
    m_db->selectionModel()->setCurrentIndex(model()->index(row, ChannelRecord::channel),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void Tform_db::playFromKeyboard()
{
    // Enter: the selected row, or the first shown row when none is; the steps
    // of a double click on it (its click, then the hand-off).
    if (m_db->selectedRow() < 0 && model()->rowCount() > 0 && m_db->isEnabled() &&
        m_panel_hide_db->isHidden())
        selectShownRow(0);
    if (m_db->selectedRow() < 0)
        return;
    db2Click();
    db2DblClick();
}

Channel Tform_db::selectedChannel() const
{
    const int row = m_db->selectedRow();
    if (row < 0)
        return {};
    const ChannelListModel *m = model();
    return Channel{m->text(row, ChannelRecord::url_stream),   m->text(row, ChannelRecord::url_net_info),
                   m->text(row, ChannelRecord::channel),      m->text(row, ChannelRecord::url_www),
                   m->text(row, ChannelRecord::station_name), m_params.kind};
}

void Tform_db::playSelected()
{
    if (m_db->selectedRow() < 0)
        return;
    const Channel channel = selectedChannel();
    // A hand-off that raises a Failure ends the handler here; the window stays.
    if (m_handOff)
        m_handOff(channel);
    close();
}

void Tform_db::setChannelStore(ChannelStore *store)
{
    m_channelStore = store;
    updateFavouriteItem();
}

void Tform_db::updateFavouriteItem()
{
    const bool selected = m_db->selectedRow() >= 0;
    const bool favourite =
        selected && m_channelStore && m_channelStore->isFavourite(selectedChannel().stream);
    m_but_pop_favourite->setText(ChannelStore::favouriteCaption(favourite));
    m_but_pop_favourite->setEnabled(selected && m_channelStore);
}

void Tform_db::but_pop_favouriteClick()
{
    if (!m_channelStore || m_db->selectedRow() < 0)
        return;
    const bool written = m_channelStore->toggleFavourite(selectedChannel());
    updateFavouriteItem();
    emit favouritesChanged();
    if (!written)
        throw Failure(m_channelStore->errorString());
}

void Tform_db::but_pop_visit_websiteClick()
{
    visitWebsite();
}

void Tform_db::info_url_wwwClick()
{
    visitWebsite();
}

void Tform_db::visitWebsite()
{
    m_but_pop_visit_website->setEnabled(false);
    Shell::openWebSite(m_help_url_www->text());
}

// --- Filter -----------------------------------------------------------------

void Tform_db::buildFilter()
{
    // Beside the title, in the look of the program's other text fields.
    m_edit_filter = new QLineEdit(header());
    m_edit_filter->setObjectName(QStringLiteral("edit_filter"));
    m_edit_filter->setAccessibleName(tr("Filter"));
    m_edit_filter->setPlaceholderText(tr("FILTER"));
    Look::styleTextField(m_edit_filter);
    m_edit_filter->setGeometry(360, 5, 215, 22);
    m_edit_filter->installEventFilter(this);
    connectGuarded(m_edit_filter, &QLineEdit::textChanged, this, &Tform_db::edit_filterChange);

    m_txt_filter_count = new ArtLabel(header());
    m_txt_filter_count->setObjectName(QStringLiteral("txt_filter_count"));
    m_txt_filter_count->setFont(Look::font(Look::Face::LucidaConsole, 13, true));
    m_txt_filter_count->setTextColor(Look::color(Look::kWindowColor));
    m_txt_filter_count->setOutlineColor(Look::color(Look::kOutlineBrown));
    m_txt_filter_count->setShadowColor(Look::kTitleShadow);
    m_txt_filter_count->setShadowLength(1);
    m_txt_filter_count->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_txt_filter_count->setGeometry(581, 5, 138, 22);

    m_db->installEventFilter(this);
    connectGuarded(model(), &ChannelListModel::countsChanged, this, &Tform_db::updateFilterCount);
    updateFilterCount();
}

void Tform_db::edit_filterChange()
{
    model()->setFilter(m_edit_filter->text());
    // The selected row stays in sight; without one the shown rows start at the top.
    const int row = m_db->selectedRow();
    if (row >= 0)
        m_db->scrollTo(model()->index(row, ChannelRecord::channel));
    else
        m_db->scrollToTop();
}

void Tform_db::clearFilter()
{
    m_edit_filter->clear();
}

void Tform_db::updateFilterCount()
{
    const ChannelListModel *m = model();
    const QLocale locale;
    m_txt_filter_count->setText(m->totalRowCount() == 0
                                    ? QString()
                                    : QStringLiteral("%1 / %2").arg(locale.toString(m->rowCount()),
                                                                    locale.toString(m->totalRowCount())));
}

bool Tform_db::filterKeyPress(QObject *watched, QKeyEvent *event)
{
    if (watched != m_db && watched != m_edit_filter)
        return false;
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        // An empty box leaves Escape to the window, which closes.
        if (m_edit_filter->text().isEmpty())
            escapePressed();
        else
            clearFilter();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        runGuarded([this] { playFromKeyboard(); });
        return true;
    }
    if (watched == m_edit_filter) {
        const bool listReady = m_db->isEnabled() && m_panel_hide_db->isHidden() && model()->rowCount() > 0;
        if ((key == Qt::Key_Down || key == Qt::Key_Up) && listReady) {
            // Into the list, on the first or the last shown row.
            m_db->setFocus(Qt::OtherFocusReason);
            selectShownRow(key == Qt::Key_Down ? 0 : model()->rowCount() - 1);
            m_db->scrollTo(m_db->currentIndex());
            return true;
        }
        if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            m_db->setFocus(Qt::OtherFocusReason);
            QCoreApplication::sendEvent(m_db, event);
            return true;
        }
        return false;
    }
    // The list: what is typed goes into the box; shortcuts stay with the list.
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QString text = event->text();
    if (!command && (key == Qt::Key_Backspace || (!text.isEmpty() && text.at(0).isPrint()))) {
        QCoreApplication::sendEvent(m_edit_filter, event);
        return true;
    }
    return false;
}
