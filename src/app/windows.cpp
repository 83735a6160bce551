#include "app/windows.h"

#include "app/win_main.h"
#include "update/win_about.h"
#include "update/win_version.h"

#include "directories/win_db_radio.h"
#include "directories/win_db_tv.h"
#include "directories/win_db_webcam.h"

namespace {

template <typename Window> Window *createDirectory(Tform_main *main)
{
    auto *w = new Window(main);
    // The hand-over runs before the directory window closes itself.
    QObject::connect(w, &Window::playChannel, main, &Tform_main::PlayChannel, Qt::DirectConnection);
    return w;
}

} // namespace

ZirkoWindows::ZirkoWindows()
{
    form_main = new Tform_main;
    form_about = new Tform_about(form_main);
    form_version = new Tform_version(form_main);
    form_db_webcam = createDirectory<Tform_db_webcam>(form_main);
    form_db_tv = createDirectory<Tform_db_tv>(form_main);
    form_db_radio = createDirectory<Tform_db_radio>(form_main);
    form_main->setWindows(form_about, form_version, form_db_webcam, form_db_tv, form_db_radio);
}

ZirkoWindows::~ZirkoWindows()
{
    delete form_main;
}
