#include "app/windows.h"

#include "app/dailylistening.h"
#include "app/win_alarm.h"
#include "app/win_main.h"
#include "platform/failure.h"
#include "platform/singleinstance.h"
#include "platform/unixsignals.h"
#include "update/win_about.h"
#include "update/win_version.h"

#include "directories/win_db_radio.h"
#include "directories/win_db_tv.h"
#include "directories/win_db_webcam.h"

#include <QApplication>
#include <QSessionManager>
#include <QTimer>

#include <csignal>

namespace {

template <typename Window> Window *createDirectory(Tform_main *main)
{
    auto *w = new Window(main);
    // A direct call inside the directory window's handler: a failing step of
    // PlayChannel ends that handler and the window stays open.
    w->setHandOff([main](const Channel &channel) { main->PlayChannel(channel); });
    DailyListening *daily = main->dailyListening();
    w->setChannelStore(daily->channelStore());
    QObject::connect(w, &Tform_db::favouritesChanged, daily, &DailyListening::noteFavouritesChanged);
    return w;
}

} // namespace

ZirkoWindows::ZirkoWindows(SingleInstance *single)
{
    form_main = new Tform_main;
    form_about = new Tform_about(form_main);
    form_version = new Tform_version(form_main);
    form_db_webcam = createDirectory<Tform_db_webcam>(form_main);
    form_db_tv = createDirectory<Tform_db_tv>(form_main);
    form_db_radio = createDirectory<Tform_db_radio>(form_main);
    form_main->setWindows(form_about, form_version, form_db_webcam, form_db_tv, form_db_radio);
    form_alarm = new Tform_alarm(form_main);
    form_main->dailyListening()->setAlarmWindow(form_alarm);
    if (single)
        connectGuarded(single, &SingleInstance::activateRequested, form_main,
                       &Tform_main::activateFromOtherCopy);
    // Only now may a handler run: every window it could open or hand over to
    // exists and is wired.
    runGuarded([this] { form_main->FormCreate(); });
}

ZirkoWindows::~ZirkoWindows()
{
    m_signals.reset();
    delete form_main;
}

void ZirkoWindows::watchEndings()
{
    Tform_main *main = form_main;
    m_signals = std::make_unique<UnixSignals>(std::initializer_list<int>{SIGTERM, SIGINT, SIGHUP});
    QObject::connect(m_signals.get(), &UnixSignals::received, main, &Tform_main::endSession,
                     Qt::QueuedConnection);
    // The desktop session asks before it ends; the answer is to end.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, main,
                     [main](QSessionManager &) { QTimer::singleShot(0, main, &Tform_main::endSession); });
}
