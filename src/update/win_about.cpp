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

const QString kNoVersion = QStringLiteral("X.X.X");

} // namespace

Tform_about::Tform_about(QWidget *parent)
    : BorderlessWindow(Kind::Movable, QStringLiteral("ABOUT ZIRKO!"), kWidth, kHeight, parent)
{
    setObjectName(QStringLiteral("form_about"));
    setEscapeCloses(true);
    setOpensCentred(true);
    addDragControl(header());
    but_exit = exitGlyph();

    panel_down = new ColorPanel(Look::color(Look::kCream), client());
    panel_down->setObjectName(QStringLiteral("panel_down"));
    panel_down->setGeometry(0, headerHeight(), kWidth, kHeight - headerHeight());

    img_logo = Look::makeLogo(panel_down, 56, Look::LogoShadow::Green);
    img_logo->setGeometry(0, 8, kWidth, 74);

    txt_tagline = UpdateLook::textLine(Settings::instance().tagline(), 15, true, panel_down);
    txt_tagline->setObjectName(QStringLiteral("txt_tagline"));
    txt_tagline->setAlignment(Qt::AlignCenter);
    txt_tagline->setGeometry(10, 84, kWidth - 20, 24);

    panel_versions = UpdateLook::whitePanel(panel_down);
    panel_versions->setObjectName(QStringLiteral("panel_versions"));
    panel_versions->setGeometry(20, 124, kWidth - 40, 224);

    const struct
    {
        QLabel **caption;
        QLabel **value;
        const char *captionName;
        const char *captionText;
        const char *valueName;
    } rows[] = {
        {&txt_ver_you, &info_ver_you, "txt_ver_you", "Version:", "info_ver_you"},
        {&txt_ver_stabile_online, &info_ver_stabile_online, "txt_ver_stabile_online",
         "Stabile version on-line:", "info_ver_stabile_online"},
        {&txt_ver_beta_online, &info_ver_beta_online, "txt_ver_beta_online",
         "Beta version on-line:", "info_ver_beta_online"},
        {&txt_ver_wmp, &info_ver_wmp, "txt_ver_wmp", "Media player:", "info_ver_wmp"},
    };
    int row = 1;
    for (const auto &r : rows) {
        const UpdateLook::Pair pair = UpdateLook::labelPair(panel_versions, row++, r.captionName,
                                                            r.captionText, r.valueName, kNoVersion);
        *r.caption = pair.caption;
        *r.value = pair.value;
    }

    bevel = new ColorPanel(Look::color(Look::kWindowColor), panel_versions);
    bevel->setObjectName(QStringLiteral("bevel"));
    bevel->setGeometry(20, 160, panel_versions->width() - 40, 1);

    txt_copyright = new FlatButton(
        QStringLiteral("Copyright \u00A9 the ZIRKO! developers \u2013 GPL-3.0-or-later"), panel_versions);
    txt_copyright->setObjectName(QStringLiteral("txt_copyright"));
    Look::styleFlatButton(txt_copyright, 12);
    txt_copyright->setFont(Look::font(Look::Face::LucidaSans, 12, false));
    txt_copyright->setFontColor(Look::color(Look::kOliveText));
    txt_copyright->setBorderColor(Qt::white);
    txt_copyright->setFocusedColor(Look::color(Look::kCream));
    txt_copyright->setToolTip(Settings::instance().websiteName());
    txt_copyright->setGeometry(10, 176, panel_versions->width() - 20, 26);
    connect(txt_copyright, &QAbstractButton::clicked, this, [this] { txt_copyrightClick(); });

    test_version = newConfigDownload(this);
    connect(test_version, &THTTPGet::OnDoneFile, this, [this] { test_versionDoneFile(); });
}

Tform_about::~Tform_about() = default;

void Tform_about::FormShow()
{
    runGuarded([this] {
        test_version->start();
        UpdateLook::setValue(info_ver_you, QString::fromLatin1(CfgNet::kRunningVersion));
        UpdateLook::setValue(info_ver_wmp, MpvVersions::get().playerWithFFmpeg());
    });
}

void Tform_about::test_versionDoneFile()
{
    runGuarded([this] {
        const QString system = QStringLiteral("SYSTEM");
        UpdateLook::setValue(info_ver_stabile_online,
                             CfgNet::text(system, QStringLiteral("v_stabile"), kNoVersion));
        UpdateLook::setValue(info_ver_beta_online,
                             CfgNet::text(system, QStringLiteral("v_beta"), kNoVersion));
    });
}

void Tform_about::txt_copyrightClick()
{
    // Only http and https reach the browser; the result is not looked at.
    runGuarded(
        [] { Shell::openWebSite(Settings::instance().url(Settings::Role::Website, QStringLiteral("/"))); });
}

void Tform_about::showEvent(QShowEvent *event)
{
    BorderlessWindow::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}
