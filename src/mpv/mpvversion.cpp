#include "mpv/mpvversion.h"

#include <clocale>
#include <mpv/client.h>

namespace {

QString property(mpv_handle *mpv, const char *name)
{
    char *v = mpv_get_property_string(mpv, name);
    if (!v)
        return {};
    const QString text = QString::fromUtf8(v);
    mpv_free(v);
    return text;
}

MpvVersions ask()
{
    MpvVersions versions;
    const unsigned long api = mpv_client_api_version();
    if (api == 0) // libmpv could not be loaded
        return versions;
    versions.clientApi = QStringLiteral("%1.%2").arg(api >> 16).arg(api & 0xFFFF);
    // The version properties answer only once a core is initialised, so a
    // core without outputs, files, scripts or a terminal is set up for the
    // question and destroyed at once. It opens nothing and plays nothing.
    // libmpv refuses to start under a locale with a decimal comma.
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle *mpv = mpv_create();
    if (!mpv)
        return versions;
    static const char *const options[][2] = {{"config", "no"},   {"load-scripts", "no"}, {"ytdl", "no"},
                                             {"terminal", "no"}, {"vo", "null"},         {"ao", "null"},
                                             {"idle", "yes"}};
    bool ok = true;
    for (const auto &o : options)
        ok = ok && mpv_set_option_string(mpv, o[0], o[1]) >= 0;
    if (ok && mpv_initialize(mpv) >= 0) {
        versions.mpv = property(mpv, "mpv-version");
        versions.ffmpeg = property(mpv, "ffmpeg-version");
    }
    mpv_terminate_destroy(mpv);
    return versions;
}

} // namespace

QString MpvVersions::player() const
{
    return mpv.isEmpty() ? QStringLiteral("libmpv ") + clientApi : mpv;
}

QString MpvVersions::playerWithFFmpeg() const
{
    if (mpv.isEmpty() || ffmpeg.isEmpty())
        return player();
    return mpv + QStringLiteral(", FFmpeg ") + ffmpeg;
}

const MpvVersions &MpvVersions::get()
{
    static const MpvVersions versions = ask();
    return versions;
}
