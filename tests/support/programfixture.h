#pragma once

// The whole program in a test: its servers, its working folder and a channel
// chosen in a directory window as a user would. Header-only; for tests that
// link zirko_app.

#include "app/win_main.h"
#include "app/windows.h"
#include "core/channellist.h"
#include "core/channelrecord.h"
#include "directories/channellistview.h"
#include "directories/win_db.h"
#include "platform/trayicon.h"
#include "support/faultserver.h"
#include "support/testmedia.h"
#include "widgets/flatbutton.h"

#include <QTest>
#include <QTimer>
#include <memory>

namespace ProgramFixture {

// Every server role on the fault server; libmpv with null outputs.
inline void useServer(const FaultServer &server)
{
    qputenv("ZIRKO_HOSTS", server.hostPort().toUtf8());
    qputenv("ZIRKO_VIDEO_OUTPUT", "null");
    qputenv("ZIRKO_AUDIO_OUTPUT", "null");
}

// The media server with the test media, and the fault server for every
// other role (with useServer).
class Servers
{
public:
    bool start()
    {
        if (!m_testMedia.start())
            return false;
        m_server = std::make_unique<FaultServer>();
        useServer(*m_server);
        return true;
    }
    MediaServer *media() { return m_testMedia.server(); }
    FaultServer *server() { return m_server.get(); }

private:
    TestMedia m_testMedia;
    std::unique_ptr<FaultServer> m_server;
};

// The program's windows with the main window shown once and then hidden in
// the tray, where the tray menu can be reached; null when it did not get
// there.
inline std::unique_ptr<ZirkoWindows> startInTray()
{
    auto windows = std::make_unique<ZirkoWindows>();
    Tform_main *main = windows->form_main;
    main->show();
    if (!QTest::qWaitForWindowExposed(main))
        return nullptr;
    main->but_minimizeClick();
    if (!main->isHidden() || !main->tray_icon()->Enabled())
        return nullptr;
    return windows;
}

// Shows the main window and waits until its configuration has switched
// RADIO on.
inline bool showUntilRadioOn(Tform_main *main)
{
    main->show();
    return QTest::qWaitForWindowExposed(main) &&
           QTest::qWaitFor([main] { return main->but_radio()->isEnabled(); }, 15000);
}

// RADIO, then in the directory window (modal, so driven from inside its own
// loop): DOWNLOAD LIST, and a double click on the list's only channel.
// Returns the stream URL the list showed for it (empty when the list never
// came); handedOver tells whether the window closed on the double click.
inline QString pickOnlyRadioChannel(Tform_main *main, Tform_db *radio, bool *handedOver = nullptr)
{
    QString shownStream;
    bool closed = false;
    QTimer::singleShot(0, radio, [&] {
        if (!QTest::qWaitFor([&] { return radio->isVisible(); }, 5000))
            return;
        QTest::mouseClick(radio->info_download(), Qt::LeftButton);
        if (QTest::qWaitFor([&] { return radio->model()->rowCount() == 1 && radio->db()->isVisible(); },
                            15000)) {
            shownStream = radio->model()->index(0, ChannelRecord::url_stream).data().toString();
            const QRect r = radio->db()->visualRect(radio->model()->index(0, ChannelRecord::station_name));
            QTest::mouseClick(radio->db()->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(radio->db()->viewport(), Qt::LeftButton, {}, r.center());
            closed = !radio->isVisible();
        }
        if (radio->isVisible())
            radio->close();
    });
    QTest::mouseClick(main->but_radio(), Qt::LeftButton);
    if (handedOver)
        *handedOver = closed;
    return shownStream;
}

} // namespace ProgramFixture
