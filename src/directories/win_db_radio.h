#pragma once

// The radio directory `form_db_radio`: the directory window design (win_db.h)
// with the radio list "/db_radio_net.db". Its "DOWNLOAD LIST ?" handler is
// but_radioClick.

#include "directories/win_db.h"

class Tform_db_radio : public Tform_db
{
    Q_OBJECT
public:
    static const DirectoryParams kParams;

    explicit Tform_db_radio(QWidget *parent = nullptr);

    void but_radioClick() { info_downloadClick(); }

protected:
    void downloadButtonClicked() override { but_radioClick(); }
};
