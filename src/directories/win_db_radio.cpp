/*
 * Holds the radio window's constant parameters, including its Radio channel kind, and hands them
 * to the shared base constructor.
 */
#include "win_db_radio.h"

const DirectoryParams Tform_db_radio::kParams = {
    "form_db_radio",         "RADIO",           "db/db_radio_net.db",
    "/db_radio_net.db",      "db_radio_net.db", "ad_exe_db_radio",
    "/ad_exe_db_radio.html", "ad_exe_db_radio", "p5",
    ChannelKind::Radio,
};

Tform_db_radio::Tform_db_radio(QWidget *parent) : Tform_db(kParams, parent) {}
