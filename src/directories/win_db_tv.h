#pragma once

// The TV directory `form_db_tv`: the directory window design (win_db.h) with
// the TV list "/db_tv_net.db".

#include "directories/win_db.h"

class Tform_db_tv : public Tform_db
{
    Q_OBJECT
public:
    static const DirectoryParams kParams;

    explicit Tform_db_tv(QWidget *parent = nullptr);
};
