/*
 * Holds the TV window's constant parameters, channel kind Tv among them, for the shared base
 * constructor.
 */
#include "win_db_tv.h"

const DirectoryParams Tform_db_tv::kParams = {
    "form_db_tv",   "TELEVISION",    "db/db_tv_net.db",    "/db_tv_net.db",
    "db_tv_net.db", "ad_exe_db_tv",  "/ad_exe_db_tv.html", "ad_exe_db_tv",
    "p5",           ChannelKind::Tv,
};

Tform_db_tv::Tform_db_tv(QWidget *parent) : Tform_db(kParams, parent) {}
