#pragma once

// The new-version window `form_version`: shown modally by the main window when
// the configuration file announces a newer stable release. 485 x 407 pixels of
// client area, centred on the screen when shown, draggable by the header
// ground and the title "NEW VERSION"; "X" (`but_exit`, hint "Exit") closes it,
// which ends its modal showing. Created once at start, it lives until the end
// and keeps its controls' state between showings.
//
// It offers the installer of the new release: "DOWNLOAD NEW VERSION" opens a
// save dialog (initial name "ZIRKO.exe", no question before replacing a file)
// and downloads "/ZIRKO.exe" from the download server into the chosen file,
// with the progress bar "DOWNLOAD n%". The file is written to a temporary file
// beside the chosen one and renamed into place when complete; a failed
// download leaves an existing file of that name as it was. The saved file is
// never run, opened or made executable.
//
// States, kept for the whole run (Done and Failed are final):
//   Offer        but_download enabled "DOWNLOAD NEW VERSION", exit enabled,
//                progress visible at 0 %                     (creation)
//   Downloading  but_download disabled "DOWNLOAD...", exit disabled,
//                progress visible and advancing               (file confirmed)
//   Done         but_download disabled "DONE", exit enabled, progress hidden
//   Failed       but_download disabled "ERROR SERVER", exit enabled, progress hidden
// While Downloading the window cannot be closed by the window system either.
//
// Every showing (FormShow) starts the window's own configuration download;
// its success (test_versionDoneFile) shows the running version and the file's
// "v_stabile" in the two version labels, which read "X.X.X" until then. A
// failed configuration download is not reported.
//
// Handlers run on the user-interface thread; a Failure raised by a step ends
// its handler and goes to the standard error box.

#include "widgets/borderlesswindow.h"

#include <functional>

class ColorPanel;
class DownloadBar;
class FlatButton;
class GlowGlyph;
class QFileDialog;
class QLabel;
class THTTPGet;

class Tform_version : public BorderlessWindow
{
    Q_OBJECT
public:
    explicit Tform_version(QWidget *parent = nullptr);
    ~Tform_version() override;

    // The tests' seam: runs the save dialog in place of the user and returns
    // the dialog's result, as QDialog::exec() does (the default). A test sets
    // a function that picks a file and accepts, or rejects; null restores the
    // default.
    using SaveDialogRunner = std::function<int(QFileDialog &dialog)>;
    static void setSaveDialogRunner(SaveDialogRunner runner);

    // Controls, named as the window's design names them (read by tests; only
    // this window sets them).
    GlowGlyph *but_exit() const { return m_but_exit; }
    ColorPanel *panel_down() const { return m_panel_down; }
    FlatButton *but_download() const { return m_but_download; }
    QLabel *txt_1() const { return m_txt_1; }
    QLabel *txt_2() const { return m_txt_2; }
    QLabel *txt_3() const { return m_txt_3; }
    QLabel *txt_4() const { return m_txt_4; }
    QLabel *txt_5() const { return m_txt_5; }
    DownloadBar *progress() const { return m_progress; }
    ColorPanel *panel_versions() const { return m_panel_versions; }
    QLabel *txt_ver_you() const { return m_txt_ver_you; }
    QLabel *info_ver_you() const { return m_info_ver_you; }
    QLabel *txt_ver_stabile_online() const { return m_txt_ver_stabile_online; }
    QLabel *info_ver_stabile_online() const { return m_info_ver_stabile_online; }

    // Components.
    THTTPGet *test_version() const { return m_test_version; }
    THTTPGet *get_download() const { return m_get_download; }
    // Created at the first click on but_download.
    QFileDialog *SaveDialog() const { return m_SaveDialog; }

public slots:
    void FormShow();
    void test_versionDoneFile();
    void but_downloadClick();
    void SaveDialogCanClose();
    // TotalSize: the length the server announced; Readed: bytes received so far.
    void get_downloadProgress(qint64 TotalSize, qint64 Readed);
    void get_downloadDoneFile();
    void get_downloadError();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildTexts();
    void buildVersions();
    void buildComponents();
    void buildSaveDialog();

    GlowGlyph *m_but_exit = nullptr;
    ColorPanel *m_panel_down = nullptr;
    FlatButton *m_but_download = nullptr;
    QLabel *m_txt_1 = nullptr;
    QLabel *m_txt_2 = nullptr;
    QLabel *m_txt_3 = nullptr;
    QLabel *m_txt_4 = nullptr;
    QLabel *m_txt_5 = nullptr;
    DownloadBar *m_progress = nullptr;
    ColorPanel *m_panel_versions = nullptr;
    QLabel *m_txt_ver_you = nullptr;
    QLabel *m_info_ver_you = nullptr;
    QLabel *m_txt_ver_stabile_online = nullptr;
    QLabel *m_info_ver_stabile_online = nullptr;
    THTTPGet *m_test_version = nullptr;
    THTTPGet *m_get_download = nullptr;
    QFileDialog *m_SaveDialog = nullptr;
};
