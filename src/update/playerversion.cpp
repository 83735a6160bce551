#include "update/playerversion.h"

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

QString ask()
{
    // The version properties answer only once a core is initialised, so a
    // core without outputs, files, scripts or a terminal is set up for the
    // question and destroyed at once. It opens nothing and plays nothing.
    // libmpv refuses to start under a locale with a decimal comma.
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle *mpv = mpv_create();
    if (!mpv)
        return {};
    QString text;
    static const char *const options[][2] = {{"config", "no"},   {"load-scripts", "no"}, {"ytdl", "no"},
                                             {"terminal", "no"}, {"vo", "null"},         {"ao", "null"},
                                             {"idle", "yes"}};
    bool ok = true;
    for (const auto &o : options)
        ok = ok && mpv_set_option_string(mpv, o[0], o[1]) >= 0;
    if (ok && mpv_initialize(mpv) >= 0) {
        text = property(mpv, "mpv-version");
        const QString ffmpeg = property(mpv, "ffmpeg-version");
        if (!text.isEmpty() && !ffmpeg.isEmpty())
            text += QStringLiteral(", FFmpeg ") + ffmpeg;
    }
    mpv_terminate_destroy(mpv);
    return text;
}

} // namespace

namespace PlayerVersion {

QString versionInfo()
{
    static const QString text = [] {
        const QString v = ask();
        if (!v.isEmpty())
            return v;
        const unsigned long api = mpv_client_api_version();
        return QStringLiteral("libmpv %1.%2").arg(api >> 16).arg(api & 0xFFFF);
    }();
    return text;
}

} // namespace PlayerVersion
