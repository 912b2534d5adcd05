#include "VolControl.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kSilenceDb = -60.0;
} // namespace

VolControl::VolControl(OBSSource source_, bool showConfig, bool vertical_, TVCDpiHelper dpiHelper)
    : source(std::move(source_)), vertical(vertical_)
{
    const char *name = obs_source_get_name(source);
    setObjectName(QString::fromUtf8(name ? name : ""));
    setProperty("vertical", vertical);

    m_nameLabel = new QLabel(objectName(), this);
    m_nameLabel->setObjectName(QStringLiteral("volLabel"));
    m_mute = new QCheckBox(this);
    m_mute->setObjectName(QStringLiteral("mute"));
    m_mute->setChecked(obs_source_muted(source));
    m_meter = new VolumeMeter(vertical, this);
    m_meter->setObjectName(QStringLiteral("volMeter"));
    if (showConfig) {
        m_config = new QPushButton(this);
        m_config->setObjectName(QStringLiteral("volConfig"));
        m_config->setFlat(true);
        connect(m_config, &QPushButton::clicked, this, &VolControl::ConfigClicked);
    }

    auto *layout = new QBoxLayout(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_nameLabel);
    layout->addWidget(m_meter, 1);
    layout->addWidget(m_mute);
    if (m_config)
        layout->addWidget(m_config);
    dpiHelper.setMinimumSize(this, vertical ? QSize(60, 180) : QSize(200, 30));

    connect(m_mute, &QCheckBox::clicked, this, [this](bool checked) { obs_source_set_muted(source, checked); });

    muteSignal.Connect(obs_source_get_signal_handler(source), "mute", OBSVolumeMuted, this);
    volmeter = obs_volmeter_create(OBS_FADER_LOG);
    obs_volmeter_add_callback(volmeter, OBSVolumeLevel, this);
    obs_volmeter_attach_source(volmeter, source);
}

VolControl::~VolControl()
{
    muteSignal.Disconnect();
    obs_volmeter_remove_callback(volmeter, OBSVolumeLevel, this);
    obs_volmeter_detach_source(volmeter);
    obs_volmeter_destroy(volmeter);
}

QString VolControl::GetName() const
{
    return m_nameLabel->text();
}

void VolControl::SetNameLabel(const QString &name)
{
    m_nameLabel->setText(name);
}

void VolControl::SetMuted(bool muted)
{
    const QSignalBlocker blocker(m_mute);
    m_mute->setChecked(muted);
}

void VolControl::SetMeterDecayRate(double rate)
{
    m_meter->setDecayRate(rate);
}

double VolControl::meterDecayRate() const
{
    return m_meter->decayRate();
}

void VolControl::SetPeakMeterType(bool truePeak_)
{
    truePeak = truePeak_;
    obs_volmeter_set_peak_meter_type(volmeter, truePeak ? TRUE_PEAK_METER : SAMPLE_PEAK_METER);
}

void VolControl::VolumeMuted(bool muted)
{
    SetMuted(muted);
}

void VolControl::OBSVolumeMuted(void *data, calldata_t *params)
{
    const bool muted = calldata_bool(params, "muted");
    QMetaObject::invokeMethod(static_cast<VolControl *>(data), "VolumeMuted", Qt::QueuedConnection,
                              Q_ARG(bool, muted));
}

void VolControl::OBSVolumeLevel(void *data, const float[MAX_AUDIO_CHANNELS], const float peak[MAX_AUDIO_CHANNELS],
                                const float[MAX_AUDIO_CHANNELS])
{
    float loudest = -INFINITY;
    for (int i = 0; i < MAX_AUDIO_CHANNELS; ++i)
        loudest = std::max(loudest, peak[i]);
    static_cast<VolControl *>(data)->m_meter->setPeak(loudest);
}

VolumeMeter::VolumeMeter(bool vertical, QWidget *parent) : QWidget(parent), m_vertical(vertical)
{
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &VolumeMeter::tick);
    timer->start(34);
}

void VolumeMeter::setPeak(float peakDb)
{
    m_peakDb.store(std::isfinite(peakDb) ? peakDb : static_cast<float>(kSilenceDb));
    m_newPeak.store(true);
}

void VolumeMeter::tick()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const double seconds = m_lastTick ? (now - m_lastTick) / 1000.0 : 0.0;
    m_lastTick = now;
    double shown = std::max(kSilenceDb, m_shownDb - m_decayRate * seconds);
    if (m_newPeak.exchange(false))
        shown = std::max(shown, std::clamp(static_cast<double>(m_peakDb.load()), kSilenceDb, 0.0));
    if (shown != m_shownDb) {
        m_shownDb = shown;
        update();
    }
}

QSize VolumeMeter::sizeHint() const
{
    return m_vertical ? QSize(8, 150) : QSize(150, 8);
}

void VolumeMeter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x30, 0x30, 0x30));
    const double fraction = (m_shownDb - kSilenceDb) / -kSilenceDb;
    QColor colour = m_shownDb > -9.0 ? QColor(0xd0, 0x40, 0x40)
                    : m_shownDb > -20.0 ? QColor(0xd0, 0xc0, 0x40)
                                        : QColor(0x40, 0xc0, 0x60);
    if (m_vertical) {
        const int h = static_cast<int>(height() * fraction);
        painter.fillRect(0, height() - h, width(), h, colour);
    } else {
        painter.fillRect(0, 0, static_cast<int>(width() * fraction), height(), colour);
    }
}
