/*
 * Offers the installer of a new release and takes the window through one download of it. Two
 * transfers work side by side: the configuration download, started at each showing, fills the
 * version labels, while the installer download starts only from a confirmed save dialog.
 * Confirming the dialog locks the download button and the exit; the end of the transfer, good or
 * bad, frees the exit alone. The controls themselves hold the state, so their text, enabled flag
 * and visibility must change together.
 */
#include "update/win_version.h"

#include "core/httpget.h"
#include "core/settings.h"
#include "platform/failure.h"
#include "remote_config/cfgnet.h"
#include "remote_config/configdownload.h"
#include "update/downloadbar.h"
#include "update/updatelook.h"
#include "widgets/colorpanel.h"
#include "widgets/flatbutton.h"
#include "widgets/glowglyph.h"
#include "widgets/look.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QShowEvent>
#include <QStandardPaths>

namespace {

constexpr int kWidth = 485;
constexpr int kHeight = 407;

const QString kNoVersion = QStringLiteral("X.X.X");
// Used both as the name first offered in the save dialog and as the accepted type of the installer
// request.
const QString kInstallerName = QStringLiteral("ZIRKO.exe");

// One runner is shared by all windows of this class, and the reference lets the setter replace it.
// It starts as an empty function, which but_downloadClick takes to mean the real dialog.
Tform_version::SaveDialogRunner &saveDialogRunner()
{
    static Tform_version::SaveDialogRunner runner;
    return runner;
}

} // namespace

void Tform_version::setSaveDialogRunner(SaveDialogRunner runner)
{
    saveDialogRunner() = std::move(runner);
}

Tform_version::Tform_version(QWidget *parent)
    : BorderlessWindow(Kind::Movable, QStringLiteral("NEW VERSION"), kWidth, kHeight, parent)
{
    setObjectName(QStringLiteral("form_version"));
    setEscapeCloses(true);
    setOpensCentred(true);
    m_but_exit = exitGlyph();

    m_panel_down = new ColorPanel(Look::color(Look::kCream), client());
    m_panel_down->setObjectName(QStringLiteral("panel_down"));
    m_panel_down->setGeometry(0, headerHeight(), kWidth, kHeight - headerHeight());

    // The panel must exist before the first two calls, which place their controls on it. The
    // transfers come last because their handlers write to those controls.
    buildTexts();
    buildVersions();
    buildComponents();
}

Tform_version::~Tform_version() = default;

void Tform_version::buildTexts()
{
    m_but_download = new FlatButton(QStringLiteral("DOWNLOAD NEW VERSION"), m_panel_down);
    m_but_download->setObjectName(QStringLiteral("but_download"));
    Look::styleFlatButton(m_but_download, 19);
    m_but_download->setGeometry(62, 22, 361, 38);
    connectGuarded(m_but_download, &QAbstractButton::clicked, this, &Tform_version::but_downloadClick);

    const struct
    {
        QLabel **label;
        const char *name;
        const char *text;
    } lines[] = {
        {&m_txt_1, "txt_1", "Now available new version of ZIRKO!"},
        {&m_txt_2, "txt_2", "We recomend to install new version."},
        {&m_txt_3, "txt_3", "Your version can work incorrectly."},
        {&m_txt_4, "txt_4", "After download, turn off the ZIRKO!"},
        {&m_txt_5, "txt_5", "and then run instalator of new version."},
    };
    // The first line is large and takes 40 pixels, the others 24 each, so the lines start at 78,
    // 118, 142, 166 and 190. The last one ends at 212, above the progress bar at 226; a longer
    // list would run into the bar.
    int y = 78;
    for (const auto &l : lines) {
        // The large line is picked by the member it fills, not by its place in the table, so
        // reordering the rows keeps the sizes right.
        const bool large = l.label == &m_txt_1;
        auto *label = UpdateLook::textLine(QString::fromLatin1(l.text), large ? 20 : 15, large, m_panel_down);
        label->setObjectName(QString::fromLatin1(l.name));
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(10, y, kWidth - 20, large ? 32 : 22);
        y += large ? 40 : 24;
        *l.label = label;
    }

    m_progress = new DownloadBar(m_panel_down);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setPrefix(QStringLiteral("DOWNLOAD "));
    m_progress->setSuffix(QStringLiteral("%"));
    m_progress->setFont(Look::font(Look::Face::LucidaConsole, 15, true));
    m_progress->setTextColor(Look::color(Look::kBarText));
    m_progress->setFillColors(Look::headerGreens());
    m_progress->setBackgroundColor(Qt::white);
    m_progress->setGeometry(40, 226, kWidth - 80, 28);
}

void Tform_version::buildVersions()
{
    m_panel_versions = UpdateLook::whitePanel(m_panel_down);
    m_panel_versions->setObjectName(QStringLiteral("panel_versions"));
    m_panel_versions->setGeometry(40, 272, kWidth - 80, 72);

    const UpdateLook::Pair you =
        UpdateLook::labelPair(m_panel_versions, 0, "txt_ver_you", "Version:", "info_ver_you", kNoVersion);
    const UpdateLook::Pair stable =
        UpdateLook::labelPair(m_panel_versions, 1, "txt_ver_stabile_online",
                              "Stabile version on-line:", "info_ver_stabile_online", kNoVersion);
    m_txt_ver_you = you.caption;
    m_info_ver_you = you.value;
    m_txt_ver_stabile_online = stable.caption;
    m_info_ver_stabile_online = stable.value;
}

void Tform_version::buildComponents()
{
    m_test_version = newConfigDownload(this);
    connectGuarded(m_test_version, &THTTPGet::OnDoneFile, this, &Tform_version::test_versionDoneFile);

    // Everything but the target file is set here once; the file is known only after the save
    // dialog, so but_downloadClick sets it just before the start.
    m_get_download = new THTTPGet(this);
    m_get_download->setObjectName(QStringLiteral("get_download"));
    m_get_download->setURL(Settings::instance().url(Settings::Role::Download, QStringLiteral("/ZIRKO.exe")));
    m_get_download->setAcceptTypes(kInstallerName);
    m_get_download->setAgent(QStringLiteral("UtilMind HTTPGet"));
    // Text mode: an answer without a length fails as soon as a byte arrives.
    m_get_download->setBinaryData(false);
    m_get_download->setUseCache(false);
    m_get_download->setWaitThread(false);
    m_get_download->setMaxSize(THTTPGet::kInstallerCap);
    connectGuarded(m_get_download, &THTTPGet::OnProgress, this,
                   [this](THTTPGet *, qint64 total, qint64 readed) { get_downloadProgress(total, readed); });
    connectGuarded(m_get_download, &THTTPGet::OnDoneFile, this, &Tform_version::get_downloadDoneFile);
    connectGuarded(m_get_download, &THTTPGet::OnError, this, &Tform_version::get_downloadError);
}

void Tform_version::buildSaveDialog()
{
    // Qt's own dialog takes over where the desktop offers no file dialog of
    // its own; both are reachable by screen readers.
    m_SaveDialog = new QFileDialog(this, QStringLiteral("Save ZIRKO!"));
    m_SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
    m_SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    m_SaveDialog->setFileMode(QFileDialog::AnyFile);
    m_SaveDialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    m_SaveDialog->setNameFilter(QStringLiteral("ZIRKO! (*.exe)"));
    // A name typed without an extension gets this one: "setup" comes back from selectedFiles() as
    // "setup.exe".
    m_SaveDialog->setDefaultSuffix(QStringLiteral("exe"));
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // The reported download folder need not exist on disk; the home folder then takes its place.
    m_SaveDialog->setDirectory(QDir(downloads).exists() ? downloads : QDir::homePath());
    m_SaveDialog->selectFile(kInstallerName);
    // Runs as the dialog closes with a confirmed file, before exec() returns.
    connectGuarded(m_SaveDialog, &QDialog::accepted, this, &Tform_version::SaveDialogCanClose);
}

void Tform_version::FormShow()
{
    m_test_version->start();
}

// The running version is shown here rather than in FormShow, so both labels change together. If
// the download fails, both keep the text they had.
void Tform_version::test_versionDoneFile()
{
    UpdateLook::setValue(m_info_ver_you, QString::fromLatin1(CfgNet::kRunningVersion));
    UpdateLook::setValue(m_info_ver_stabile_online,
                         CfgNet::text(QStringLiteral("SYSTEM"), QStringLiteral("v_stabile"), kNoVersion));
}

// A cancelled dialog returns before the transfer is touched, and the button stays enabled for
// another try. A confirmed one has already run SaveDialogCanClose by the time the result is
// checked, so the controls are locked before the download starts.
void Tform_version::but_downloadClick()
{
    // Made at the first use: the dialog's file system model is not needed before.
    if (!m_SaveDialog)
        buildSaveDialog();
    const SaveDialogRunner &runner = saveDialogRunner();
    const int result = runner ? runner(*m_SaveDialog) : m_SaveDialog->exec();
    if (result != QDialog::Accepted)
        return;
    // With an empty selection, value(0) yields an empty string where indexing the list would be
    // invalid.
    const QString file = m_SaveDialog->selectedFiles().value(0);
    m_get_download->setFileName(file);
    m_get_download->start();
}

// Disabling the button keeps a second click from starting another transfer on the same component.
// Neither end handler enables it again, so a window makes one download at most; only the exit
// comes back.
void Tform_version::SaveDialogCanClose()
{
    m_but_download->setEnabled(false);
    m_but_exit->setEnabled(false);
    m_but_download->setText(QStringLiteral("DOWNLOAD..."));
}

void Tform_version::get_downloadProgress(qint64 TotalSize, qint64 Readed)
{
    m_progress->setBytes(TotalSize, Readed);
}

void Tform_version::get_downloadDoneFile()
{
    m_progress->hide();
    m_but_download->setText(QStringLiteral("DONE"));
    m_but_exit->setEnabled(true);
}

void Tform_version::get_downloadError()
{
    m_progress->hide();
    // Already disabled when the dialog was confirmed; repeating it keeps the final state
    // independent of the path that led here.
    m_but_download->setEnabled(false);
    m_but_download->setText(QStringLiteral("ERROR SERVER"));
    m_but_exit->setEnabled(true);
}

void Tform_version::showEvent(QShowEvent *event)
{
    BorderlessWindow::showEvent(event);
    // Only showings asked for by the program start the check; a restore by the window system does
    // not.
    if (!event->spontaneous())
        runGuarded([this] { FormShow(); });
}

void Tform_version::closeEvent(QCloseEvent *event)
{
    // The exit glyph is disabled while the installer downloads; a close
    // request of the window system waits for the end of the download too.
    if (m_get_download->isRunning()) {
        // Returning before the base class keeps the event ignored and the window open. The request
        // is not remembered: after the download the user has to close the window again.
        event->ignore();
        return;
    }
    BorderlessWindow::closeEvent(event);
}
