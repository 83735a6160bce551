/*
 * Answers the help and version options on standard output and tells the caller whether anything
 * was answered. The arguments are parsed from plain argc and argv, so no application object is
 * needed. Help takes the parser's own option list plus a fixed epilogue; the version text joins
 * the program's, libmpv's and Qt's versions.
 */
#include "app/commandline.h"

#include "mpv/mpvversion.h"
#include "remote_config/cfgnet.h"

#include <QCommandLineParser>
#include <QStringList>
#include <cstdio>

namespace {

// "mpv 0.35.1 (client API 2.1)"; the client API alone when libmpv cannot tell its release.
QString libmpvVersion()
{
    const MpvVersions &versions = MpvVersions::get();
    const QString apiText = QStringLiteral("client API ") + versions.clientApi;
    // The word "mpv" is not added here, so versions.mpv has to carry it already.
    return versions.mpv.isEmpty() ? apiText
                                  : versions.mpv + QStringLiteral(" (") + apiText + QLatin1Char(')');
}

// Converted with fromLatin1 below, so characters outside Latin-1 would come out garbled.
const char *const kHelpEpilogue = R"(
Without an option ZIRKO! starts; a second start raises the running copy.
It works in the current folder, which must hold the folders config/, db/ and
plug-ins/ (the installed launcher prepares $XDG_DATA_HOME/zirko).

Settings (the environment wins over the user's file, which wins over the
system's file): ZIRKO_HOSTS, ZIRKO_CONFIG_HOST, ZIRKO_LIST_HOST,
ZIRKO_DOWNLOAD_HOST, ZIRKO_AD_HOST, ZIRKO_PORTAL_HOST, ZIRKO_WEBSITE_HOST,
ZIRKO_SEARCH_HOST, ZIRKO_TAGLINE, ZIRKO_IM_STATUS_DEFAULT, ZIRKO_LOUDNESS
(even or off), ZIRKO_NOTIFICATIONS (on or off); in the files $XDG_CONFIG_HOME/zirko/zirko.conf and
/etc/xdg/zirko/zirko.conf the same names in lower case. See zirko(1).
)";

} // namespace

namespace CommandLine {

QString versionText()
{
    // qVersion() is the Qt library running now, QT_VERSION_STR the one compiled against; the two
    // can differ.
    return QStringLiteral("ZIRKO! %1\nlibmpv: %2\nQt: %3 (built with %4)\n")
        .arg(QString::fromLatin1(CfgNet::kRunningVersion), libmpvVersion(), QString::fromLatin1(qVersion()),
             QStringLiteral(QT_VERSION_STR));
}

// An empty result means carry on starting; test for a value, not for non-zero, as the answered
// case holds 0.
std::optional<int> answer(int argc, char **argv)
{
    // argv[0] stays in the list because parse() skips the first entry as the program's name.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("ZIRKO! plays internet radio, TV and webcam streams."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and ends."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the versions of ZIRKO!, libmpv and Qt and ends."));
    parser.addOption(help);
    parser.addOption(version);
    // Unknown arguments make parse() fail; they are ignored all the same,
    // and the known options around them are still seen.
    parser.parse(args);

    // Help wins when both options are given.
    QString text;
    if (parser.isSet(help)) {
        // Without an application object the parser cannot name the program.
        text = parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("zirko")) +
               QString::fromLatin1(kHelpEpilogue);
    } else if (parser.isSet(version)) {
        text = versionText();
    } else {
        return std::nullopt;
    }
    const QByteArray out = text.toLocal8Bit();
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace CommandLine
