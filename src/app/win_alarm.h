#pragma once

// The alarm window `form_alarm`, opened by the tray menu's ALARM > "SET...":
// the wake-up alarm's time of day (hours and minutes) and its channel, one
// of the favourites or recent channels, and "ON", which sets it. 330 x 250
// pixels of client area, centred on the screen when shown, draggable by its
// header; "X" closes it, as Escape does. Created once at start, like the other
// windows, it lives until the end.
//
// The window only asks: alarmSet() carries the choice to whoever keeps the
// alarm (the daily listening part of the main window). When the system's
// sound would silence the alarm (the speakers muted, or the wave volume at
// 0; setSilence() keeps the window told), "ON" sets the alarm all the same
// and the window stays open saying so; otherwise "ON" closes it. Without a
// channel to wake with, "ON" is disabled and the window says how to get one.
// User-interface thread only.

#include "core/channelstore.h"
#include "widgets/borderlesswindow.h"

#include <optional>

class ColorPanel;
class FlatButton;
class QComboBox;
class QLabel;
class QSpinBox;

class Tform_alarm : public BorderlessWindow
{
    Q_OBJECT
public:
    enum class Silence { None, Muted, ZeroVolume };

    explicit Tform_alarm(QWidget *parent = nullptr);
    ~Tform_alarm() override;

    // The channels offered: the favourites, then the recent channels that
    // are no favourite, each once. The one chosen stays chosen if offered.
    void setChannels(const QList<Channel> &favourites, const QList<Channel> &recent);
    // Shows the alarm set now (its time and channel), or 07:00 and the first
    // channel when none is.
    void showAlarm(const std::optional<ChannelStore::Alarm> &alarm);
    void setSilence(Silence silence);
    Silence silence() const { return m_silence; }

    // Controls, named as the window's design names them.
    QSpinBox *edit_hour() const { return m_edit_hour; }
    QSpinBox *edit_minute() const { return m_edit_minute; }
    QComboBox *list_channel() const { return m_list_channel; }
    FlatButton *but_alarm_on() const { return m_but_alarm_on; }
    QLabel *info_alarm() const { return m_info_alarm; }

    // The warning texts.
    static QString mutedText()
    {
        return QStringLiteral("The speakers are muted: the alarm would not be heard.");
    }
    static QString zeroVolumeText()
    {
        return QStringLiteral("The volume is at 0: the alarm would not be heard.");
    }
    static QString noChannelText()
    {
        return QStringLiteral(
            "Play a channel first: the alarm wakes you with a favourite or a recent channel.");
    }

signals:
    void alarmSet(const ChannelStore::Alarm &alarm);

public slots:
    void but_alarm_onClick();

private:
    void showInfo();

    QList<Channel> m_channels;
    Silence m_silence = Silence::None;
    bool m_setWhileSilenced = false;
    ColorPanel *m_panel_down = nullptr;
    QSpinBox *m_edit_hour = nullptr;
    QSpinBox *m_edit_minute = nullptr;
    QComboBox *m_list_channel = nullptr;
    FlatButton *m_but_alarm_on = nullptr;
    QLabel *m_info_alarm = nullptr;
};
