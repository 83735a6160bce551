#pragma once

// The program's window set, created at start-up in a fixed order: the main
// window `form_main` first (its creation handler runs at once: connection
// test, configuration download, IM status file), then `form_about`,
// `form_version`, `form_db_webcam`, `form_db_tv` and `form_db_radio`. The
// other five are owned by the main window, stay hidden until it shows them
// modally, and live until the program ends; destroying the set destroys the
// main window and with it every window, which stops running downloads
// without reporting them. User-interface thread only.

class BorderlessWindow;
class Tform_main;
class Tform_about;
class Tform_version;

class ZirkoWindows
{
public:
    ZirkoWindows();
    ~ZirkoWindows();
    ZirkoWindows(const ZirkoWindows &) = delete;
    ZirkoWindows &operator=(const ZirkoWindows &) = delete;

    Tform_main *form_main = nullptr;
    Tform_about *form_about = nullptr;
    Tform_version *form_version = nullptr;
    BorderlessWindow *form_db_webcam = nullptr;
    BorderlessWindow *form_db_tv = nullptr;
    BorderlessWindow *form_db_radio = nullptr;
};
