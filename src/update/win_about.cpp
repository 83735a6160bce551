/*
 * Builds the about window once, with a placeholder in each version value, and refreshes the values
 * at each showing. A show event leads to FormShow, which starts the window's configuration
 * download and fills in the two versions known locally. When that download succeeds,
 * test_versionDoneFile fills in the two online versions from the configuration. A click on the
 * bottom line opens the web site and touches none of this.
 */
#include "update/win_about.h"

#include "core/httpget.h"
#include "core/settings.h"
#include "mpv/mpvversion.h"
#include "platform/failure.h"
#include "platform/shell.h"
#include "remote_config/cfgnet.h"
#include "remote_config/configdownload.h"
#include "update/updatelook.h"
#include "widgets/artlabel.h"
#include "widgets/colorpanel.h"
#include "widgets/flatbutton.h"
#include "widgets/glowglyph.h"
#include "widgets/look.h"

#include <QLabel>
#include <QShowEvent>

namespace {

constexpr int kWidth = 485;
constexpr int kHeight = 407;

// Serves twice: as the starting text of the four values and as the fallback for an online version
// the configuration lacks.
const QString kNoVersion = QStringLiteral("X.X.X");

} // namespace

Tform_about::Tform_about(QWidget *parent)
    : BorderlessWindow(Kind::Movable, QStringLiteral("ABOUT ZIRKO!"), kWidth, kHeight, parent)
{
    setObjectName(QStringLiteral("form_about"));
    setEscapeCloses(true);
    setOpensCentred(true);
    addDragControl(header());
    m_but_exit = exitGlyph();

    m_panel_down = new ColorPanel(Look::color(Look::kCream), client());
    m_panel_down->setObjectName(QStringLiteral("panel_down"));
    m_panel_down->setGeometry(0, headerHeight(), kWidth, kHeight - headerHeight());

    m_img_logo = Look::makeLogo(m_panel_down, 56, Look::LogoShadow::Green);
    m_img_logo->setGeometry(0, 8, kWidth, 74);

    m_txt_tagline = UpdateLook::textLine(Settings::instance().tagline(), 15, true, m_panel_down);
    m_txt_tagline->setObjectName(QStringLiteral("txt_tagline"));
    m_txt_tagline->setAlignment(Qt::AlignCenter);
    m_txt_tagline->setGeometry(10, 84, kWidth - 20, 24);

    m_panel_versions = UpdateLook::whitePanel(m_panel_down);
    m_panel_versions->setObjectName(QStringLiteral("panel_versions"));
    m_panel_versions->setGeometry(20, 124, kWidth - 40, 224);

    // Each row points at the two members it fills, so the loop below creates the labels and stores
    // them. A new pair needs its members, a row here and room above the bevel at 160.
    const struct
    {
        QLabel **caption;
        QLabel **value;
        const char *captionName;
        const char *captionText;
        const char *valueName;
    } rows[] = {
        {&m_txt_ver_you, &m_info_ver_you, "txt_ver_you", "Version:", "info_ver_you"},
        {&m_txt_ver_stabile_online, &m_info_ver_stabile_online, "txt_ver_stabile_online",
         "Stabile version on-line:", "info_ver_stabile_online"},
        {&m_txt_ver_beta_online, &m_info_ver_beta_online, "txt_ver_beta_online",
         "Beta version on-line:", "info_ver_beta_online"},
        {&m_txt_ver_wmp, &m_info_ver_wmp, "txt_ver_wmp", "Media player:", "info_ver_wmp"},
    };
    // Row 0 stays empty: the four pairs take rows 1 to 4, 24 pixels lower than if they counted
    // from 0.
    int row = 1;
    for (const auto &r : rows) {
        const UpdateLook::Pair pair = UpdateLook::labelPair(m_panel_versions, row++, r.captionName,
                                                            r.captionText, r.valueName, kNoVersion);
        *r.caption = pair.caption;
        *r.value = pair.value;
    }

    m_bevel = new ColorPanel(Look::color(Look::kWindowColor), m_panel_versions);
    m_bevel->setObjectName(QStringLiteral("bevel"));
    m_bevel->setGeometry(20, 160, m_panel_versions->width() - 40, 1);

    m_txt_copyright = new FlatButton(
        QStringLiteral("Copyright \u00A9 the ZIRKO! developers \u2013 GPL-3.0-or-later"), m_panel_versions);
    m_txt_copyright->setObjectName(QStringLiteral("txt_copyright"));
    // The shared style comes first, so that the font and colours set after it are the ones that
    // hold.
    Look::styleFlatButton(m_txt_copyright, 12);
    m_txt_copyright->setFont(Look::font(Look::Face::LucidaSans, 12, false));
    m_txt_copyright->setTextColor(Look::color(Look::kOliveText));
    m_txt_copyright->setBorderColor(Qt::white);
    m_txt_copyright->setFocusedColor(Look::color(Look::kCream));
    m_txt_copyright->setToolTip(Settings::instance().websiteName());
    m_txt_copyright->setGeometry(10, 176, m_panel_versions->width() - 20, 26);
    connectGuarded(m_txt_copyright, &QAbstractButton::clicked, this, &Tform_about::txt_copyrightClick);

    m_test_version = newConfigDownload(this);
    connectGuarded(m_test_version, &THTTPGet::OnDoneFile, this, &Tform_about::test_versionDoneFile);
}

Tform_about::~Tform_about() = default;

// The online values are left alone here, so at a second showing they keep the last result until
// test_versionDoneFile replaces it.
void Tform_about::FormShow()
{
    m_test_version->start();
    UpdateLook::setValue(m_info_ver_you, QString::fromLatin1(CfgNet::kRunningVersion));
    UpdateLook::setValue(m_info_ver_wmp, MpvVersions::get().playerWithFFmpeg());
}

// A missing key puts the placeholder back: with only v_stabile in the file, the beta value returns
// to X.X.X even if an earlier showing had filled it.
void Tform_about::test_versionDoneFile()
{
    const QString system = QStringLiteral("SYSTEM");
    UpdateLook::setValue(m_info_ver_stabile_online,
                         CfgNet::text(system, QStringLiteral("v_stabile"), kNoVersion));
    UpdateLook::setValue(m_info_ver_beta_online, CfgNet::text(system, QStringLiteral("v_beta"), kNoVersion));
}

void Tform_about::txt_copyrightClick()
{
    // Only http and https reach the browser; the result is not looked at.
    Shell::openWebSite(Settings::instance().url(Settings::Role::Website, QStringLiteral("/")));
}

void Tform_about::showEvent(QShowEvent *event)
{
    BorderlessWindow::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored, and must not start another download. Qt calls this override directly, not through
    // connectGuarded, hence runGuarded.
    if (!event->spontaneous())
        runGuarded([this] { FormShow(); });
}
