#pragma once

// The program's window set, created at start-up in a fixed order: the main
// window `form_main` first, then `form_about`, `form_version`,
// `form_db_webcam`, `form_db_tv`, `form_db_radio` and the alarm window
// `form_alarm` (the tray's ALARM > SET...). The others are owned
// by the main window, stay hidden until it shows them modally, and live until
// the program ends. Once all are built and wired (the directory windows'
// hand-off to PlayChannel, the main window's links to the others, the
// single-instance requests when one is given), the main window's FormCreate
// runs: connection test, configuration download, IM status file. Destroying
// the set destroys the main window and with it every window, which stops
// running downloads without reporting them. User-interface thread only.

#include <memory>

class BorderlessWindow;
class SingleInstance;
class UnixSignals;
class Tform_main;
class Tform_about;
class Tform_version;
class Tform_alarm;

class ZirkoWindows
{
public:
    // single: the running copy's single-instance server; its requests to come
    // forward are wired before the first handler runs.
    explicit ZirkoWindows(SingleInstance *single = nullptr);
    ~ZirkoWindows();
    ZirkoWindows(const ZirkoWindows &) = delete;
    ZirkoWindows &operator=(const ZirkoWindows &) = delete;

    // Endings from outside the program (SIGTERM, SIGINT, SIGHUP, the end of
    // the desktop session) run the main window's endSession() from the event
    // loop. One set per process may watch.
    void watchEndings();

    Tform_main *form_main = nullptr;
    Tform_about *form_about = nullptr;
    Tform_version *form_version = nullptr;
    BorderlessWindow *form_db_webcam = nullptr;
    BorderlessWindow *form_db_tv = nullptr;
    BorderlessWindow *form_db_radio = nullptr;
    Tform_alarm *form_alarm = nullptr;

private:
    std::unique_ptr<UnixSignals> m_signals;
};
