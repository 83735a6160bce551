#pragma once

class QObject;
class THTTPGet;

// A window's own configuration download `test_version`: "/cfg_net.ini" from
// the configuration server into "config/cfg_net.ini", with the settings every
// configuration download of the program uses (accept type "cfg_net.ini", agent
// "UtilMind HTTPGet", binary data, no cache, no waiting). The caller connects
// its events. It may run alongside the main window's download of the same
// file: each writes a temporary file and renames it into place.
THTTPGet *newConfigDownload(QObject *parent);
