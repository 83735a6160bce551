#pragma once

// The webcam directory `form_db_webcam`: the directory window design
// (win_db.h) with the webcam list "/db_webcam_net.db"; its list's column 5 is
// captioned "url_net_info".

#include "directories/win_db.h"

class Tform_db_webcam : public Tform_db
{
    Q_OBJECT
public:
    static const DirectoryParams kParams;

    explicit Tform_db_webcam(QWidget *parent = nullptr);
};
