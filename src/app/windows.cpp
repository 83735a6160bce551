#include "app/windows.h"

#include "app/win_main.h"
#include "update/win_about.h"
#include "update/win_version.h"

#if __has_include("directories/win_db_radio.h")
#include "directories/win_db_radio.h"
#include "directories/win_db_tv.h"
#include "directories/win_db_webcam.h"
#define ZIRKO_HAVE_DIRECTORIES 1
#endif

namespace {

#ifdef ZIRKO_HAVE_DIRECTORIES
template <typename Window> Window *createDirectory(Tform_main *main)
{
    auto *w = new Window(main);
    // The hand-over runs before the directory window closes itself.
    QObject::connect(w, &Window::playChannel, main, &Tform_main::PlayChannel, Qt::DirectConnection);
    return w;
}
#else
BorderlessWindow *createPlaceholder(Tform_main *main, const char *name, const char *title)
{
    auto *w = new BorderlessWindow(BorderlessWindow::Kind::Fixed, QString::fromLatin1(title), 785, 638, main);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
#endif

} // namespace

ZirkoWindows::ZirkoWindows()
{
    form_main = new Tform_main;
    form_about = new Tform_about(form_main);
    form_version = new Tform_version(form_main);
#ifdef ZIRKO_HAVE_DIRECTORIES
    form_db_webcam = createDirectory<Tform_db_webcam>(form_main);
    form_db_tv = createDirectory<Tform_db_tv>(form_main);
    form_db_radio = createDirectory<Tform_db_radio>(form_main);
#else
    form_db_webcam = createPlaceholder(form_main, "form_db_webcam", "WEBCAM");
    form_db_tv = createPlaceholder(form_main, "form_db_tv", "TELEVISION");
    form_db_radio = createPlaceholder(form_main, "form_db_radio", "RADIO");
#endif
    form_main->setWindows(form_about, form_version, form_db_webcam, form_db_tv, form_db_radio);
}

ZirkoWindows::~ZirkoWindows()
{
    delete form_main;
}
