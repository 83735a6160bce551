#pragma once

#include "core/channel.h"
#include "directories/win_db.h"

#include <QList>
#include <memory>

// The channels a directory window hands to the player, in order, taken from
// its hand-off as the main window takes them (replacing the hand-off set
// before). Header only; needs the directories library (zirko_directories).
class HandOffs
{
public:
    explicit HandOffs(Tform_db *window) : m_channels(std::make_shared<QList<Channel>>())
    {
        window->setHandOff([channels = m_channels](const Channel &channel) { *channels << channel; });
    }

    qsizetype size() const { return m_channels->size(); }
    const Channel &operator[](qsizetype i) const { return m_channels->at(i); }

private:
    std::shared_ptr<QList<Channel>> m_channels;
};
