/*
 * Builds the alarm form and turns its hour, minute and channel fields into one alarm, emitted when
 * ON is clicked. The channel list and the combo box are filled together in the same order, so a
 * row number finds the channel, while each row's data holds the stream address used to find it
 * again. An alarm's channel can be selected only once setChannels() has offered it. The info line
 * is worked out afresh by showInfo() whenever something it depends on changes.
 */
#include "app/win_alarm.h"

#include "platform/failure.h"
#include "update/updatelook.h"
#include "widgets/colorpanel.h"
#include "widgets/flatbutton.h"
#include "widgets/look.h"

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>

#include <algorithm>

namespace {

constexpr int kWidth = 330;
constexpr int kHeight = 250;

// Two digits always, as a clock shows them ("07", "05").
class TwoDigitBox : public QSpinBox
{
public:
    using QSpinBox::QSpinBox;

protected:
    QString textFromValue(int value) const override
    {
        // Width 2, base 10, padded with zeros: 7 becomes "07" and 23 stays "23".
        return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
    }
};

QSpinBox *timeField(const char *name, int maximum, QWidget *parent)
{
    auto *box = new TwoDigitBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(0, maximum);
    // Stepping up from the maximum goes to 0 and down from 0 to the maximum, so 23 is followed by
    // 0 in the hour field.
    box->setWrapping(true);
    box->setAlignment(Qt::AlignCenter);
    box->setFont(Look::font(Look::Face::LucidaConsole, 19, true));
    box->setStyleSheet(QStringLiteral("QSpinBox { border: 1px solid %1; color: %2; background: white; }")
                           .arg(Look::color(Look::kWindowColor).name(), Look::color(Look::kGreen).name()));
    return box;
}

QString channelText(const Channel &c)
{
    // A name that only repeats the station is dropped. Station "A" with name "B" gives "A (B)";
    // with neither, the stream address stands in, so the row is not blank.
    if (c.name.isEmpty() || c.name == c.station)
        return c.station.isEmpty() ? c.stream : c.station;
    return c.station.isEmpty() ? c.name : c.station + QStringLiteral(" (") + c.name + QLatin1Char(')');
}

} // namespace

Tform_alarm::Tform_alarm(QWidget *parent)
    : BorderlessWindow(Kind::Movable, QStringLiteral("ALARM"), kWidth, kHeight, parent)
{
    setObjectName(QStringLiteral("form_alarm"));
    setEscapeCloses(true);
    setOpensCentred(true);
    addDragControl(header());

    m_panel_down = new ColorPanel(Look::color(Look::kCream), client());
    m_panel_down->setObjectName(QStringLiteral("panel_down"));
    m_panel_down->setGeometry(0, headerHeight(), kWidth, kHeight - headerHeight());

    QLabel *timeCaption = UpdateLook::textLine(QStringLiteral("Wake me at"), 15, true, m_panel_down);
    timeCaption->setGeometry(16, 14, 120, 30);
    m_edit_hour = timeField("edit_hour", 23, m_panel_down);
    m_edit_hour->setGeometry(140, 12, 64, 32);
    QLabel *colon = UpdateLook::textLine(QStringLiteral(":"), 19, true, m_panel_down);
    colon->setAlignment(Qt::AlignCenter);
    colon->setGeometry(204, 12, 16, 32);
    m_edit_minute = timeField("edit_minute", 59, m_panel_down);
    m_edit_minute->setGeometry(220, 12, 64, 32);

    QLabel *channelCaption = UpdateLook::textLine(QStringLiteral("with"), 15, true, m_panel_down);
    channelCaption->setGeometry(16, 58, 120, 28);
    m_list_channel = new QComboBox(m_panel_down);
    m_list_channel->setObjectName(QStringLiteral("list_channel"));
    m_list_channel->setFont(Look::font(Look::Face::LucidaSans, 13, false));
    m_list_channel->setGeometry(16, 88, kWidth - 32, 28);

    m_info_alarm = UpdateLook::textLine(QString(), 13, true, m_panel_down);
    m_info_alarm->setObjectName(QStringLiteral("info_alarm"));
    m_info_alarm->setWordWrap(true);
    m_info_alarm->setAlignment(Qt::AlignCenter);
    m_info_alarm->setStyleSheet(QStringLiteral("color: %1;").arg(Look::color(Look::kCaptionOrange).name()));
    m_info_alarm->setGeometry(16, 122, kWidth - 32, 44);

    m_but_alarm_on = new FlatButton(QStringLiteral("ON"), m_panel_down);
    m_but_alarm_on->setObjectName(QStringLiteral("but_alarm_on"));
    Look::styleFlatButton(m_but_alarm_on, 19);
    m_but_alarm_on->setGeometry((kWidth - 100) / 2, 172, 100, 34);
    connectGuarded(m_but_alarm_on, &QAbstractButton::clicked, this, &Tform_alarm::but_alarm_onClick);

    showAlarm(std::nullopt);
}

Tform_alarm::~Tform_alarm() = default;

void Tform_alarm::setChannels(const QList<Channel> &favourites, const QList<Channel> &recent)
{
    // Taken before the list is cleared, which loses the selection, and kept as a stream address
    // because the row may move.
    const QString chosen = m_list_channel->currentData().toString();
    m_channels.clear();
    // Favourites go first, so a stream in both lists keeps its favourite entry: favourites A, B
    // and recent B, C give A, B, C.
    for (const QList<Channel> *list : {&favourites, &recent})
        for (const Channel &c : *list)
            if (std::none_of(m_channels.cbegin(), m_channels.cend(),
                             [&](const Channel &o) { return o.stream == c.stream; }))
                m_channels.append(c);
    m_list_channel->clear();
    for (const Channel &c : std::as_const(m_channels))
        m_list_channel->addItem(channelText(c), c.stream);
    const int again = m_list_channel->findData(chosen);
    // When the earlier choice is gone, the combo box stays on its first row.
    if (again >= 0)
        m_list_channel->setCurrentIndex(again);
    m_but_alarm_on->setEnabled(!m_channels.isEmpty());
    showInfo();
}

void Tform_alarm::showAlarm(const std::optional<ChannelStore::Alarm> &alarm)
{
    const QTime time = alarm ? alarm->time : QTime(7, 0);
    m_edit_hour->setValue(time.hour());
    m_edit_minute->setValue(time.minute());
    if (alarm) {
        const int i = m_list_channel->findData(alarm->channel.stream);
        if (i >= 0)
            m_list_channel->setCurrentIndex(i);
    }
    // The warning belongs to the last press of ON, so showing an alarm afresh drops it.
    m_setWhileSilenced = false;
    showInfo();
}

void Tform_alarm::setSilence(Silence silence)
{
    m_silence = silence;
    // Updates a window left open after ON: its warning goes when the sound is back, or changes
    // from muted to zero volume.
    showInfo();
}

void Tform_alarm::showInfo()
{
    QString text;
    if (m_channels.isEmpty())
        text = noChannelText();
    else if (m_setWhileSilenced && m_silence == Silence::Muted)
        text = mutedText();
    else if (m_setWhileSilenced && m_silence == Silence::ZeroVolume)
        text = zeroVolumeText();
    m_info_alarm->setText(text);
}

void Tform_alarm::but_alarm_onClick()
{
    const int i = m_list_channel->currentIndex();
    // An empty combo box has index -1, so nothing is emitted without a channel.
    if (i < 0 || i >= m_channels.size())
        return;
    // Emitted before the silence state is read, so a directly connected slot that calls
    // setSilence() still decides whether the window closes.
    emit alarmSet({QTime(m_edit_hour->value(), m_edit_minute->value()), m_channels[i]});
    if (m_silence == Silence::None) {
        close();
        return;
    }
    m_setWhileSilenced = true;
    showInfo();
}
