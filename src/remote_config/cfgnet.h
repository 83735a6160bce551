#pragma once

#include "zirko/version.h"

#include <QString>

// The remote configuration file "config/cfg_net.ini" and the typed readers the
// windows call. Every reader opens the file anew; a missing file, section or key
// gives the reader's default.
namespace CfgNet {

// Relative to the current directory.
QString path();

// The server path and accept type of the configuration download.
inline constexpr const char *kServerPath = "/cfg_net.ini";
inline constexpr const char *kAcceptTypes = "cfg_net.ini";

// The version of this program (the project version the build was configured with).
inline constexpr const char *kRunningVersion = ZIRKO_VERSION;

// Switch-on keys (sections "WIN_MAIN", "WIN_QDECK"): true only for exactly "1".
bool switchOn(const QString &section, const QString &key);

// Advert switches (section "AD"): true (the advert is switched off) for exactly
// "0"; a missing key reads as "0".
bool advertOff(const QString &key);

// A text value with its default.
QString text(const QString &section, const QString &key, const QString &def);

// "v_stabile" of "SYSTEM" is newer than the running version. A file, section or
// key that is missing announces no version and is never newer.
bool stableVersionIsNewer();

// The version rule: the dotted parts are compared in order, numerically where
// both parts are digits, else byte by byte; when all shared parts are equal the
// one with more parts is newer. "4.1.10.0" is newer than "4.1.8.4".
bool isNewerVersion(const QString &candidate, const QString &running = QString::fromLatin1(kRunningVersion));

} // namespace CfgNet
