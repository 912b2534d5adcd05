/*
 * Binds one libobs source to a row of mixer widgets through a fader, a volume meter and signal
 * connections. User actions reach the source from the slots: the slider through the fader, the
 * check boxes through direct libobs calls. Changes made elsewhere come back through static
 * callbacks, which queue them to the row's thread when raised on another, and the slots they reach
 * update the widgets without sending the change out again. Levels go straight to the meter. The
 * constructor adds the libobs callbacks before it attaches the source, and the destructor removes
 * them before it destroys the objects they use.
 */
#include "VolControl.h"

#include "SliderAbsoluteSetStyle.h"
#include "SliderIgnoreScroll.h"
#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "TVCFrontendApi.h"
#include "VolumeMeter.h"
#include "frontkit-outputs.h"
#include "frontkit.h"
#include "tracelog.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDateTime>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

#include <cstring>

namespace {

const char *kModule = "audio-mixer";
const char *kFile = "volume-control";
// The filter type behind the noise box: isNoiseFilter matches on it and rnNoiseChecked creates
// filters from it.
const char *kNoiseId = "noise_suppress_filter_rnnoise";
// Makes a row read its source's monitoring type again; the next one is what a row sends out after
// its own box changed.
constexpr int kMonitorEvent = 3;
constexpr int kMixerMonitorEvent = 4;
constexpr int kFilterAnalogType = 7;

QString T(const char *key)
{
    return TVCApplication::LocaleText(key);
}

void step(const QString &text)
{
    // toUtf8 gives a temporary that lives until the call has returned, long enough for the pointer
    // taken from it.
    tvc_ui_step(false, kModule, text.toUtf8().constData(), "Click", kFile, __LINE__);
}

// A null filter, a missing id and an empty id count as no match, so the callbacks can hand over
// what calldata gives them without a test of their own.
bool isNoiseFilter(obs_source_t *filter)
{
    const char *id = filter ? obs_source_get_id(filter) : nullptr;
    return id && *id && std::strcmp(id, kNoiseId) == 0;
}

} // namespace

VolControl::VolControl(OBSSource source_, bool showConfig, bool vertical_, TVCDpiHelper dpiHelper)
    : source(std::move(source_)), vertical(vertical_)
{
    obs_fader = obs_fader_create(OBS_FADER_LOG);
    obs_volmeter = obs_volmeter_create(OBS_FADER_LOG);

    dpiHelper.setCss(this, QList<QByteArray>{QByteArrayLiteral("VolControl")});
    if (tvc_frontend_callbacks *api = tvc_frontend_get_callbacks())
        api->tvc_frontend_add_event_callback(kMonitorEvent, OnFrontendEvent, this);

    const QString sourceName = QString::fromUtf8(obs_source_get_name(source));
    const char *id = obs_source_get_id(source);

    nameLabel_ = new QLabel(this);
    nameLabel_->setObjectName(QStringLiteral("audioMixerNameLabel"));
    nameLabel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The row filters its own events, so eventFilter sees its resizes and can fit the name again.
    installEventFilter(this);
    volLabel = new QLabel(this);
    volLabel->setObjectName(QStringLiteral("volumeValueLabel"));
    monitorCheck = new QCheckBox(this);
    monitorCheck->setObjectName(QStringLiteral("volumeMonitorCheck"));
    connect(monitorCheck, &QCheckBox::stateChanged, this, &VolControl::monitorCheckChange);
    // The box is already connected to monitorCheckChange, but SetMonitoringCheck blocks its
    // signals, so reading the type does not write one.
    SetMonitoringCheck(obs_source_get_monitoring_type(source));

    // Made without a parent; the layout brings it into the row further down.
    volMeter = new VolumeMeter(nullptr, obs_volmeter, false);
    slider = new SliderIgnoreScroll(this);
    slider->setOrientation(Qt::Horizontal);
    slider->setRange(0, 4096);

    // For other source types rnNoiseCheck stays null, which is why AddFilter, RemoveFilter and
    // SourceEnabled test it before they touch the box.
    if (id && *id && tvc_source_support_rnnoise(id)) {
        rnNoiseCheck = new QCheckBox(this);
        rnNoiseCheck->setObjectName(QStringLiteral("volumeRNNoiseCheckbox"));
        rnNoiseCheck->setChecked(false);
        rnNoiseCheck->setToolTip(T("audio.mixer.rnnoise.on"));
        // clicked comes from the user and not from setChecked, so code can set the box without
        // switching the filter again.
        connect(rnNoiseCheck, &QCheckBox::clicked, this, &VolControl::rnNoiseClicked);

        struct Found {
            bool enabled = false;
            obs_source_t *filter = nullptr;
        } found;
        // A later match overwrites an earlier one, so with several noise filters the last one
        // enumerated is tracked. The pointer is merely borrowed until TrackFilter stores it in an
        // OBSSource.
        obs_source_enum_filters(
            source,
            [](obs_source_t *, obs_source_t *filter, void *data) {
                if (isNoiseFilter(filter))
                    *static_cast<Found *>(data) = {obs_source_enabled(filter), filter};
            },
            &found);
        rnNoiseCheck->setChecked(found.enabled);
        SetNoiseToolTip(found.enabled);
        TrackFilter(found.filter);
    }

    mute = new MuteCheckBox(this);
    setObjectName(sourceName);
    const double dpi = TVCDpiHelper::getDpi(this);

    if (showConfig) {
        config = new QPushButton(this);
        config->setObjectName(QStringLiteral("volumeMenuButton"));
        config->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
        config->setMaximumSize(TVCDpiHelper::calculate(dpi, QSize(22, 22)));
        config->setAccessibleName(T("VolControl.Properties").arg(sourceName));
        connect(config, &QPushButton::clicked, this, &VolControl::ConfigClicked);
    }

    auto *mainLayout = new QVBoxLayout;
    mainLayout->setContentsMargins(16, 4, 0, 13);
    mainLayout->setSpacing(2);

    auto *topLine = new QHBoxLayout;
    topLine->setContentsMargins(0, 0, 4, 0);
    topLine->setSpacing(0);
    auto *leftGroup = new QHBoxLayout;
    leftGroup->setSpacing(5);
    leftGroup->setContentsMargins(0, 0, 0, 0);
    leftGroup->setAlignment(Qt::AlignLeft);
    auto *separator = new QLabel(this);
    separator->setObjectName(QStringLiteral("volumeSperatorLabel"));
    leftGroup->addWidget(nameLabel_);
    leftGroup->addWidget(separator);
    leftGroup->addWidget(volLabel);
    auto *rightGroup = new QHBoxLayout;
    rightGroup->setSpacing(0);
    rightGroup->setContentsMargins(15, 0, 0, 0);
    rightGroup->setAlignment(Qt::AlignRight);
    rightGroup->addWidget(monitorCheck);
    topLine->addLayout(leftGroup);
    topLine->addLayout(rightGroup);

    auto *bottomLine = new QHBoxLayout;
    bottomLine->setContentsMargins(0, 3, 0, 0);
    bottomLine->setSpacing(10);
    auto *controls = new QHBoxLayout;
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(10);
    auto *sliderBox = new QHBoxLayout;
    sliderBox->setContentsMargins(0, 0, 2, 0);
    sliderBox->setSpacing(0);
    sliderBox->addWidget(slider);
    controls->addLayout(sliderBox);
    controls->addWidget(mute);
    if (rnNoiseCheck)
        controls->addWidget(rnNoiseCheck);
    bottomLine->addLayout(controls);
    if (config)
        bottomLine->addWidget(config);

    mainLayout->addLayout(topLine);
    mainLayout->addWidget(volMeter);
    mainLayout->addLayout(bottomLine);

    // The meter passes wheel events and focus to its proxy, so scrolling or clicking on the meter
    // reaches the slider.
    volMeter->setFocusProxy(slider);
    setLayout(mainLayout);
    // Sets name as well as the label; updateText needs name for the slider's accessible text, so
    // this comes before the first VolumeChanged.
    SetNameLabel(sourceName);
    slider->setMinimum(0);
    slider->setMaximum(4096);

    const bool muted = obs_source_muted(source);
    mute->setToolTip(muted ? T("Unmute") : T("Mute"));
    mute->setChecked(muted);
    slider->setEnabled(!muted);
    mute->setAccessibleName(T("VolControl.Mute").arg(sourceName));

    // Added before the attach below, so a volume or level reported from then on is not missed.
    obs_fader_add_callback(obs_fader, OBSVolumeChanged, this);
    obs_volmeter_add_callback(obs_volmeter, OBSVolumeLevel, this);
    signal_handler_t *handler = obs_source_get_signal_handler(source);
    muteSignal.Connect(handler, "mute", OBSVolumeMuted, this);
    filterAddSignal.Connect(handler, "filter_add", OBSFilterAdded, this);
    filterRemoveSignal.Connect(handler, "filter_remove", OBSFilterRemoved, this);
    connect(slider, &QSlider::valueChanged, this, &VolControl::SliderChanged);
    connect(slider, &SliderIgnoreScroll::mouseReleaseSignal, this, &VolControl::SliderRelease);
    connect(mute, &QCheckBox::clicked, this, &VolControl::SetMuted, Qt::DirectConnection);

    obs_fader_attach_source(obs_fader, source);
    obs_volmeter_attach_source(obs_volmeter, source);

    // The proxy owns its base style: never the application's (a style sheet's style has no name,
    // so the factory makes none); without a base the proxy makes its own of the program's kind.
    QStyle *base = QStyleFactory::create(slider->style()->objectName());
    auto *style = new SliderAbsoluteSetStyle(base);
    style->setParent(slider);
    slider->setStyle(style);

    // The first sync shows the source's present volume and is no user action, so quiet keeps it
    // out of the step log. It has to follow the attach, for it reads the fader's deflection.
    quiet = true;
    VolumeChanged();
    quiet = false;
}

// Registrations are undone first, because the callbacks get this row as a plain pointer and
// OBSVolumeLevel writes into volMeter. Destroying the fader, the volmeter or the meter earlier
// would leave a callback with a dead object.
VolControl::~VolControl()
{
    if (tvc_frontend_callbacks *api = tvc_frontend_get_callbacks())
        api->tvc_frontend_remove_event_callback(kMonitorEvent, OnFrontendEvent, this);
    obs_fader_remove_callback(obs_fader, OBSVolumeChanged, this);
    obs_volmeter_remove_callback(obs_volmeter, OBSVolumeLevel, this);
    muteSignal.Disconnect();
    filterAddSignal.Disconnect();
    filterRemoveSignal.Disconnect();
    filterEnableSignal.Disconnect();
    obs_fader_destroy(obs_fader);
    obs_volmeter_destroy(obs_volmeter);
    // Before the children go: the meter's volume meter object is gone.
    delete volMeter;
}

// Keeps the full name in name and puts a shortened copy in the label when it does not fit, so a
// row that grows can show it whole again. A width of 148, scaled for the display, is kept for the
// rest: at a scale of 1 a row 300 wide leaves 152 for the name.
void VolControl::SetNameLabel(const QString &name_)
{
    name = name_;
    const int available = width() - TVCDpiHelper::calculate(this, 148);
    const QFontMetrics metrics(nameLabel_->font());
    if (metrics.horizontalAdvance(name) > available)
        nameLabel_->setText(metrics.elidedText(name, Qt::ElideRight, available));
    else
        nameLabel_->setText(name);
}

void VolControl::SetMeterDecayRate(double rate)
{
    volMeter->setPeakDecayRate(rate);
}

double VolControl::meterDecayRate() const
{
    return volMeter->getPeakDecayRate();
}

void VolControl::SetPeakMeterType(enum obs_peak_meter_type type)
{
    volMeter->SetPeakMeterType(type);
}

bool VolControl::eventFilter(QObject *watched, QEvent *event)
{
    // The name is fitted on the next turn of the event loop. The row is the timer's context
    // object, so the call is dropped if the row is destroyed first.
    if (watched == this && event->type() == QEvent::Resize) {
        QTimer::singleShot(0, this, [this]() { SetNameLabel(name); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- volume

void VolControl::SliderChanged(int vol)
{
    // Maps the slider's 0 to 4096 to a deflection of 0 to 1, so 1024 gives 0.25. The text is
    // refreshed here directly and does not wait for the fader's callback.
    obs_fader_set_deflection(obs_fader, float(vol) * (1.0f / 4096.0f));
    updateText();
}

void VolControl::VolumeChanged()
{
    {
        // Without the blocker setValue would call SliderChanged, which would write the truncated
        // position back to the fader: a deflection of 0.3 becomes 1228 of 4096 and would return as
        // about 0.2998.
        const QSignalBlocker blocker(slider);
        slider->setValue(int(obs_fader_get_deflection(obs_fader) * 4096.0f));
    }
    updateText();
    if (!quiet)
        step(QStringLiteral("volume slider changed value:") + volLabel->text());
}

void VolControl::updateText()
{
    const float db = obs_fader_get_db(obs_fader);
    // Levels below -96 dB, minus infinity among them, read as -inf dB; exactly -96 still shows as
    // -96.0 dB.
    if (db < -96.0f)
        volLabel->setText(QStringLiteral("-inf dB"));
    else
        volLabel->setText(QString::number(db, 'f', 1) + QStringLiteral(" dB"));
    const QString key = obs_source_muted(source) ? T("VolControl.SliderMuted") : T("VolControl.SliderUnmuted");
    // The accessible text carries the level unrounded, unlike the label with its one decimal.
    slider->setAccessibleName(key.arg(name, QString::number(db, 'g', QLocale::FloatingPointShortest)));
}

// Logs one step when the mouse lets go; SliderChanged logs nothing, as a single drag can run it
// many times.
void VolControl::SliderRelease()
{
    if (volLabel)
        step(QStringLiteral("source[%1] volume slider changed value:").arg(name) + volLabel->text());
}

// ---- mute

void VolControl::SetMuted(bool checked)
{
    // Bound to the box's clicked signal, so checked is the state the user has just chosen. The
    // source's mute signal then leads to VolumeMuted, which finds the box already right.
    mute->setToolTip(checked ? T("Unmute") : T("Mute"));
    obs_source_set_muted(source, checked);
    slider->setEnabled(!checked);
    mute->setChecked(checked);
    step(QStringLiteral("[%1 : %2] mute control: %3")
             .arg(QString::fromUtf8(obs_source_get_id(source)), name, mute->toolTip()));
}

void VolControl::VolumeMuted(bool muted)
{
    // setChecked emits no clicked signal, so SetMuted does not run and the mute is not sent to the
    // source a second time.
    if (mute->isChecked() != muted)
        mute->setChecked(muted);
    slider->setEnabled(!muted);
    // Sound form: the tool tip follows a mute made elsewhere too.
    mute->setToolTip(muted ? T("Unmute") : T("Mute"));
}

// ---- monitoring

void VolControl::SetMonitoringCheck(int type)
{
    // An unblocked change to checked would run monitorCheckChange, which sets monitor and output:
    // a source on monitor only would be altered just by being shown.
    const QSignalBlocker blocker(monitorCheck);
    switch (type) {
    case OBS_MONITORING_TYPE_NONE:
        monitorCheck->setChecked(false);
        monitorCheck->setToolTip(T("audio.mixer.monitor.on"));
        break;
    // Both types show as a plain check mark. The tool tip's key names the opposite state, the one
    // a click leads to.
    case OBS_MONITORING_TYPE_MONITOR_ONLY:
    case OBS_MONITORING_TYPE_MONITOR_AND_OUTPUT:
        monitorCheck->setChecked(true);
        monitorCheck->setToolTip(T("audio.mixer.monitor.off"));
        break;
    default:
        break;
    }
}

// Unchecked sets the source to none and checked sets it to monitor and output. The source is
// changed before the event goes out, so a listener that reads it finds the new type.
void VolControl::monitorCheckChange(int index)
{
    step(QStringLiteral("monitor check"));
    QString type;
    switch (index) {
    case Qt::Unchecked:
        obs_source_set_monitoring_type(source, OBS_MONITORING_TYPE_NONE);
        monitorCheck->setToolTip(T("audio.mixer.monitor.on"));
        type = QStringLiteral("none");
        step(QStringLiteral("monitor check type = none"));
        break;
    case Qt::PartiallyChecked:
        monitorCheck->setToolTip(T("audio.mixer.monitor.off"));
        type = QStringLiteral("monitor only");
        break;
    case Qt::Checked:
        obs_source_set_monitoring_type(source, OBS_MONITORING_TYPE_MONITOR_AND_OUTPUT);
        monitorCheck->setToolTip(T("audio.mixer.monitor.off"));
        type = QStringLiteral("monitor and output");
        step(QStringLiteral("monitor check type = monitor and output"));
        break;
    default:
        break;
    }
    // OnFrontendEvent acts on kMonitorEvent alone, so this different event does not come back to
    // the row through it.
    if (TVCMainWindow *main = TVCMainWindow::Get())
        if (TVCFrontendApi *api = main->api())
            api->dispatchFrontendEvent(kMixerMonitorEvent, {});
    step(QStringLiteral("[%1 : %2] monitoring control: %3").arg(QString::fromUtf8(obs_source_get_id(source)), name, type));
}

// Touches the widgets directly, with no hand-over between threads as in the libobs callbacks, so
// the event has to arrive on the row's thread.
void VolControl::OnFrontendEvent(tvc_frontend_event event, const QList<QVariant> &, void *data)
{
    if (event != kMonitorEvent)
        return;
    auto *control = static_cast<VolControl *>(data);
    control->SetMonitoringCheck(obs_source_get_monitoring_type(control->source));
}

// ---- noise suppression

void VolControl::SetNoiseToolTip(bool on)
{
    if (rnNoiseCheck)
        rnNoiseCheck->setToolTip(on ? T("audio.mixer.rnnoise.off") : T("audio.mixer.rnnoise.on"));
}

// Disconnects before rnNoiseFilter lets go of the old filter, whose signal handler may end with
// it. The OBSSource holds a reference to the new one while it is watched; null leaves nothing
// watched.
void VolControl::TrackFilter(obs_source_t *filter)
{
    filterEnableSignal.Disconnect();
    rnNoiseFilter = filter;
    if (filter)
        filterEnableSignal.Connect(obs_source_get_signal_handler(filter), "enable", OBSFilterEnabled, this);
}

// clicked arrives after the box has changed, so its state is what the user wants now. The closing
// log line is skipped when rnNoiseChecked returns false, as it does after enabling a filter that
// was already there.
void VolControl::rnNoiseClicked()
{
    step(QStringLiteral("RNNoise checkbox"));
    QString text;
    if (rnNoiseCheck->checkState() == Qt::Unchecked) {
        rnNoiseUnchecked(text);
    } else if (rnNoiseCheck->checkState() == Qt::Checked) {
        if (!rnNoiseChecked(text))
            return;
    }
    step(QStringLiteral("[%1 : %2] rnnoise control: %3").arg(QString::fromUtf8(obs_source_get_id(source)), name, text));
}

// The filter is switched off but stays on the source, so its settings last and the next check
// enables it again. Its enable signal brings the tool tip up to date through SourceEnabled.
void VolControl::rnNoiseUnchecked(QString &typeString)
{
    typeString = QStringLiteral("unchecked");
    if (rnNoiseFilter)
        obs_source_set_enabled(rnNoiseFilter, false);
}

// Enables the tracked filter and returns false, or goes on to create one and returns true. A new
// filter is not tracked here: adding it raises the source's filter_add signal, which leads through
// OBSFilterAdded to AddFilter.
bool VolControl::rnNoiseChecked(QString &typeString)
{
    typeString = QStringLiteral("checked");
    if (rnNoiseFilter) {
        obs_source_set_enabled(rnNoiseFilter, true);
        return false;
    }
    // The time in milliseconds tells the names apart: at 1000 the name is
    // noise_suppress_filter_rnnoise_1000.
    const QByteArray filterName =
        QStringLiteral("%1_%2").arg(QString::fromUtf8(kNoiseId)).arg(QDateTime::currentMSecsSinceEpoch()).toUtf8();
    OBSSourceAutoRelease existing = obs_source_get_filter_by_name(source, filterName.constData());
    if (existing) {
        tvc_info(false, kModule, kFile, __LINE__, 1, "source %s is already exsit", filterName.constData());
        return false;
    }
    OBSSourceAutoRelease filter = obs_source_create(kNoiseId, filterName.constData(), nullptr, nullptr);
    if (filter) {
        // Must come before the filter is added: AddFilter enables the box again and can run inside
        // obs_source_filter_add. Disabled afterwards, the box would stay that way. Until then a
        // second click cannot create a second filter.
        rnNoiseCheck->setEnabled(false);
        tvc_info(false, kModule, kFile, __LINE__, 2, "User added '%s' filter to source '%s'", kNoiseId,
                 obs_source_get_name(source));
        // The source takes its own reference, so the automatic release at the end of this function
        // does not free the filter.
        obs_source_filter_add(source, filter);
        tvc_send_analog(kFilterAnalogType, {{QStringLiteral("filterType"), tvc_get_analog_filter_id(kNoiseId)}});
    } else {
        // Sound form: no filter behind the box, so the box says so.
        const QSignalBlocker blocker(rnNoiseCheck);
        rnNoiseCheck->setChecked(false);
        SetNoiseToolTip(false);
    }
    return true;
}

// Runs also for a noise filter added outside this row, so it sets the box and tool tip as well as
// tracking the filter.
void VolControl::AddFilter(OBSSource filter)
{
    TrackFilter(filter);
    if (rnNoiseCheck) {
        rnNoiseCheck->setEnabled(true);
        rnNoiseCheck->setChecked(true);
        SetNoiseToolTip(true);
    }
}

void VolControl::RemoveFilter()
{
    if (rnNoiseCheck) {
        rnNoiseCheck->setEnabled(true);
        rnNoiseCheck->setChecked(false);
        SetNoiseToolTip(false);
    }
    // Drops the row's reference, which would otherwise keep the removed filter alive.
    TrackFilter(nullptr);
    if (TVCMainWindow *main = TVCMainWindow::Get())
        main->SaveProject();
}

// Reached through the tracked filter's enable signal, whether this row or something else switched
// it. Setting the box emits no clicked signal, so nothing goes back to the filter.
void VolControl::SourceEnabled(bool enabled)
{
    tvc_info(false, kModule, kFile, __LINE__, 2, "%s RNNoise %s", name.toUtf8().constData(), enabled ? "on" : "off");
    if (rnNoiseCheck) {
        rnNoiseCheck->setChecked(enabled);
        SetNoiseToolTip(enabled);
    }
}

// ---- libobs callbacks: only read what they carry and hand it to the row's thread

void VolControl::OBSVolumeChanged(void *data, float)
{
    // Called at once on the row's thread and queued from another. The level carried is left out,
    // because VolumeChanged reads the fader itself.
    QMetaObject::invokeMethod(static_cast<VolControl *>(data), "VolumeChanged", Qt::AutoConnection);
}

void VolControl::OBSVolumeLevel(void *data, const float magnitude[MAX_AUDIO_CHANNELS],
                                const float peak[MAX_AUDIO_CHANNELS], const float inputPeak[MAX_AUDIO_CHANNELS])
{
    // Not queued like the others: StoreLevels guards its data with a mutex and touches no widget,
    // so it can run on the thread that delivers the levels.
    static_cast<VolControl *>(data)->volMeter->StoreLevels(magnitude, peak, inputPeak);
}

void VolControl::OBSVolumeMuted(void *data, calldata_t *calldata)
{
    const bool muted = calldata_bool(calldata, "muted");
    QMetaObject::invokeMethod(static_cast<VolControl *>(data), "VolumeMuted", Qt::AutoConnection, Q_ARG(bool, muted));
}

void VolControl::OBSFilterAdded(void *data, calldata_t *calldata)
{
    auto *filter = static_cast<obs_source_t *>(calldata_ptr(calldata, "filter"));
    if (!isNoiseFilter(filter))
        return;
    // The OBSSource takes a reference, so the filter is still there when a queued AddFilter runs.
    QMetaObject::invokeMethod(static_cast<VolControl *>(data), "AddFilter", Qt::AutoConnection,
                              Q_ARG(OBSSource, OBSSource(filter)));
}

void VolControl::OBSFilterRemoved(void *data, calldata_t *calldata)
{
    auto *filter = static_cast<obs_source_t *>(calldata_ptr(calldata, "filter"));
    if (!isNoiseFilter(filter))
        return;
    QMetaObject::invokeMethod(static_cast<VolControl *>(data), "RemoveFilter", Qt::AutoConnection);
}

void VolControl::OBSFilterEnabled(void *data, calldata_t *calldata)
{
    // Connected on the filter's own signal handler, so the source named in the signal is the
    // filter and not the row's source.
    auto *filter = static_cast<obs_source_t *>(calldata_ptr(calldata, "source"));
    if (!isNoiseFilter(filter))
        return;
    const bool enabled = calldata_bool(calldata, "enabled");
    QMetaObject::invokeMethod(static_cast<VolControl *>(data), "SourceEnabled", Qt::AutoConnection,
                              Q_ARG(bool, enabled));
}
