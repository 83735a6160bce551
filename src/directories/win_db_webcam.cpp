/*
 * Holds the webcam window's constant parameters, where "url_net_info" replaces the "p5" of its
 * siblings, for the shared base constructor.
 */
#include "win_db_webcam.h"

const DirectoryParams Tform_db_webcam::kParams = {
    "form_db_webcam",         "WEBCAM",           "db/db_webcam_net.db",
    "/db_webcam_net.db",      "db_webcam_net.db", "ad_exe_db_webcam",
    "/ad_exe_db_webcam.html", "ad_exe_db_webcam", "url_net_info",
    ChannelKind::Webcam,
};

Tform_db_webcam::Tform_db_webcam(QWidget *parent) : Tform_db(kParams, parent) {}
