#pragma once

#include "support/mediaserver.h"

#include <QTemporaryDir>
#include <memory>

// The media the player tests play: made by scripts/make-test-media.sh into a
// temporary folder of this object's own, and served by a MediaServer on
// 127.0.0.1. Making them takes a few seconds; do it once per test program
// (initTestCase).
class TestMedia
{
public:
    // Makes the files and starts the server; false when either fails (the
    // reason is printed).
    bool start();

    MediaServer *server() const { return m_server.get(); }
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<MediaServer> m_server;
};
