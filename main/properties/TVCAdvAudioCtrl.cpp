/*
 * Builds one source's row of audio controls and keeps the controls and the source in step both
 * ways. The constructor reads the source, fills the widgets and then connects them; AppendToGrid()
 * places them and ElideNameLabel() fills in the name. A user's change goes through a slot straight
 * to libobs. Changes made elsewhere arrive as source signals, which static callbacks pass to slots
 * in the row's own thread; these update the widgets with their signals blocked, so nothing is
 * written back. The monitoring type is followed through a frontend event instead.
 */
#include "TVCAdvAudioCtrl.h"

#include "BalanceSlider.h"
#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "TVCComboBox.h"
#include "TVCDpiHelper.h"
#include "TVCSpinBox.h"
#include "TVCFrontendApi.h"
#include "frontkit-outputs.h"
#include "tracelog.h"

#include <util/config-file.h>

#include <QCheckBox>
#include <QDebug>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

#include <cmath>
#include <cstring>

namespace {

// Sent by monitoringTypeChanged(). Rows register for the other event only, so a row does not hear
// its own change.
constexpr int kMonitorEvent = 3;
constexpr int kMixerMonitorEvent = 4;
// libobs keeps sync offsets in nanoseconds. The largest offset here, 20000 ms, is 20,000,000,000
// ns and does not fit 32 bits, hence the 64-bit type.
constexpr int64_t kNsPerMs = 1000000;

// Fixed English words for the step log, independent of the language of the combo box. An unknown
// type gives an empty text.
const char *monitoringText(int type)
{
    switch (type) {
    case OBS_MONITORING_TYPE_NONE:
        return "none";
    case OBS_MONITORING_TYPE_MONITOR_ONLY:
        return "monitor only";
    case OBS_MONITORING_TYPE_MONITOR_AND_OUTPUT:
        return "monitor and output";
    default:
        return "";
    }
}

QString checkedText(bool checked)
{
    return checked ? QStringLiteral("checked") : QStringLiteral("unchecked");
}

// With no main window, profile or stored setup the answer is false, so the balance slider stays
// enabled.
bool monoProfile()
{
    TVCMainWindow *main = TVCMainWindow::Get();
    config_t *config = main ? main->GetProfileConfig() : nullptr;
    const char *setup = config ? config_get_string(config, "Audio", "ChannelSetup") : nullptr;
    return setup && std::strcmp(setup, "Mono") == 0;
}

} // namespace

// `parent` becomes the parent of the widgets, not of this object, so whoever creates the row must
// also delete it. Each widget gets its starting value before its change signal is connected;
// opening a row therefore writes nothing to the source.
TVCAdvAudioCtrl::TVCAdvAudioCtrl(QWidget *parent, obs_source_t *source_) : source(source_)
{
    TVCDpiHelper dpiHelper;
    const float vol = obs_source_get_volume(source);
    const uint32_t flags = obs_source_get_flags(source);
    const uint32_t mixerBits = obs_source_get_audio_mixers(source);
    signal_handler_t *handler = obs_source_get_signal_handler(source);
    // From here on callbacks can arrive although the widgets do not exist yet, which is one reason
    // why the receiving slots check their widget for null.
    volumeSignal.Connect(handler, "volume", OBSSourceVolumeChanged, this);
    syncOffsetSignal.Connect(handler, "audio_sync", OBSSourceSyncChanged, this);
    flagsSignal.Connect(handler, "update_flags", OBSSourceFlagsChanged, this);
    mixersSignal.Connect(handler, "audio_mixers", OBSSourceMixersChanged, this);
    if (tvc_frontend_callbacks *api = tvc_frontend_get_callbacks())
        api->tvc_frontend_add_event_callback(kMixerMonitorEvent, OnFrontendEvent, this);

    const QString sourceName = QString::fromUtf8(obs_source_get_name(source));
    nameLabel_ = new QLabel(parent);
    nameLabel_->setObjectName(QStringLiteral("sourceNameLabel"));
    nameLabel_->setToolTip(sourceName);
    dpiHelper.setStyleSheet(nameLabel_, QStringLiteral("#sourceNameLabel{ min-width: /*hdpi*/130px; min-height: "
                                                       "/*hdpi*/40px; font-size: /*hdpi*/14px; font-weight:bold; "
                                                       "color:#bababa; padding:0px; }"));
    nameLabel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    monitoringType = new TVCComboBox(parent);
    monitoringType->setObjectName(QStringLiteral("advMonitoringType"));
    monitoringType->addItem(QIcon(), TVCApplication::LocaleText("Basic.AdvAudio.Monitoring.None"), OBS_MONITORING_TYPE_NONE);
    monitoringType->addItem(QIcon(), TVCApplication::LocaleText("Basic.AdvAudio.Monitoring.MonitorOnly"),
                            OBS_MONITORING_TYPE_MONITOR_ONLY);
    monitoringType->addItem(QIcon(), TVCApplication::LocaleText("Basic.AdvAudio.Monitoring.Both"),
                            OBS_MONITORING_TYPE_MONITOR_AND_OUTPUT);
    // The items are found by their data, not their position. A type that is not in the list gives
    // -1 and leaves the first item selected.
    const int current = monitoringType->findData(int(obs_source_get_monitoring_type(source)));
    if (current >= 0)
        monitoringType->setCurrentIndex(current);
    dpiHelper.setFixedSize(monitoringType, QSize(200, 40));
    connect(monitoringType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TVCAdvAudioCtrl::monitoringTypeChanged);

    // The gaps after the name, the monitoring box, the volume and the sync offset, in that order;
    // AppendToGrid() relies on these places.
    const QSize spacerSizes[4] = {{20, 40}, {10, 40}, {25, 40}, {25, 40}};
    for (int i = 0; i < 4; ++i) {
        spacers[i] = new QLabel(parent);
        dpiHelper.setFixedSize(spacers[i], spacerSizes[i]);
        spacers[i]->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    volume = new TVCDoubleSpinBox(parent);
    volume->setObjectName(QStringLiteral("advVolumnSpinBox"));
    // The minimum lies one step below -96.0 and stands for silence: volumeChanged() turns it into
    // minus infinity.
    volume->setRange(-96.1, 26.0);
    volume->setSingleStep(0.1);
    volume->setDecimals(1);
    volume->setSuffix(QStringLiteral(" dB"));
    volume->setValue(double(obs_mul_to_db(vol)));
    dpiHelper.setMinimumSize(volume, QSize(110, 40));
    volume->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Volume 0 converts to minus infinity, which the range clamps to -96.1. Qt shows the special
    // text in place of the number while the box is at its minimum.
    if (volume->value() < -96.0)
        volume->setSpecialValueText(QStringLiteral("-inf dB"));
    connect(volume, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &TVCAdvAudioCtrl::volumeChanged);

    balanceContainer = new QWidget(parent);
    auto *balanceLayout = new QHBoxLayout(balanceContainer);
    balanceLayout->setContentsMargins(0, 0, 0, 0);
    balanceLayout->setSpacing(10);
    dpiHelper.setFixedWidth(balanceContainer, 159);
    labelL = new QLabel(QStringLiteral("L"));
    labelL->setObjectName(QStringLiteral("advLeftBalanceLabel"));
    labelR = new QLabel(QStringLiteral("R"));
    labelR->setObjectName(QStringLiteral("advRightBalanceLabel"));
    balance = new BalanceSlider;
    balance->setObjectName(QStringLiteral("advBalanceSlider"));
    balance->setOrientation(Qt::Horizontal);
    balance->setMinimum(0);
    balance->setMaximum(100);
    balance->setTickPosition(QSlider::TicksAbove);
    balance->setTickInterval(50);
    // Read once, when the row is built; a later change of the profile's channel setup does not
    // reach this slider.
    balance->setEnabled(!monoProfile());
    // libobs holds the balance as 0 to 1 with the centre at 0.5, the slider as 0 to 100 with the
    // centre at 50; 0.25 becomes 25.
    balance->setValue(int(obs_source_get_balance_value(source) * 100.0f));
    // Other layouts have no left and right pair to balance. Their container stays, empty but with
    // its fixed width, so the columns of all rows line up.
    if (obs_source_get_speaker_layout(source) == SPEAKERS_STEREO) {
        balanceLayout->addWidget(labelL);
        balanceLayout->addWidget(balance);
        balanceLayout->addWidget(labelR);
    } else {
        // Kept with the container, which deletes them.
        labelL->setParent(balanceContainer);
        balance->setParent(balanceContainer);
        labelR->setParent(balanceContainer);
        labelL->hide();
        balance->hide();
        labelR->hide();
    }
    // Connected after setValue(), because balanceChanged() snaps to the centre: a stored 0.45
    // would otherwise be rewritten as 0.5 just by opening the row.
    connect(balance, &QSlider::valueChanged, this, &TVCAdvAudioCtrl::balanceChanged);
    connect(balance, &BalanceSlider::doubleClicked, this, &TVCAdvAudioCtrl::ResetBalance);

    monoContainer = new QWidget(parent);
    auto *monoLayout = new QHBoxLayout(monoContainer);
    monoLayout->setContentsMargins(0, 0, 0, 0);
    forceMono = new QCheckBox;
    monoLayout->addWidget(forceMono);
    monoLayout->setAlignment(forceMono, Qt::AlignHCenter | Qt::AlignVCenter);
    dpiHelper.setFixedWidth(monoContainer, 120);
    forceMono->setChecked(flags & OBS_SOURCE_FLAG_FORCE_MONO);
    // clicked() comes from the user and not from setChecked(), so showing the source's state does
    // not run the slot.
    connect(forceMono, &QCheckBox::clicked, this, &TVCAdvAudioCtrl::downmixMonoChanged);

    syncOffset = new TVCSpinBox(parent);
    syncOffset->setRange(-950, 20000);
    syncOffset->setSuffix(QStringLiteral(" ms"));
    // Sound form: an offset beyond the range is shown clamped; the signal is not yet connected,
    // so the clamped value is not written back.
    syncOffset->setValue(int(obs_source_get_sync_offset(source) / kNsPerMs));
    dpiHelper.setMinimumSize(syncOffset, QSize(110, 40));
    syncOffset->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    connect(syncOffset, QOverload<int>::of(&QSpinBox::valueChanged), this, &TVCAdvAudioCtrl::syncOffsetChanged);

    mixerContainer = new QWidget(parent);
    auto *mixerLayout = new QHBoxLayout(mixerContainer);
    mixerLayout->setContentsMargins(0, 0, 0, 0);
    mixerLayout->setSpacing(0);
    mixerLayout->setAlignment(Qt::AlignLeft);
    dpiHelper.setMinimumSize(mixerContainer, QSize(258, 40));
    dpiHelper.setMaximumSize(mixerContainer, QSize(268, 40));
    mixerContainer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);

    // Just one of the two sets of boxes is made; the pointers of the other stay null, and the code
    // that uses them checks for that.
    if (tvc_is_immersive_audio()) {
        const QString css = QStringLiteral("font-size: /*hdpi*/14px; spacing: /*hdpi*/5px; min-width: /*hdpi*/43px; "
                                           "margin-right: /*hdpi*/5px;");
        stereo = new QCheckBox(QStringLiteral("Stereo"));
        immersive = new QCheckBox(QStringLiteral("Immersive Audio"));
        dpiHelper.setStyleSheet(stereo, css);
        dpiHelper.setStyleSheet(immersive, css);
        stereo->setChecked(mixerBits & (1 << 0));
        immersive->setChecked(mixerBits & (1 << 1));
        mixerLayout->addWidget(stereo);
        mixerLayout->addWidget(immersive);
        connect(stereo, &QCheckBox::clicked, this, &TVCAdvAudioCtrl::stereoChanged);
        connect(immersive, &QCheckBox::clicked, this, &TVCAdvAudioCtrl::immersiveAudioChanged);
    } else {
        const QString css = QStringLiteral("font-size: /*hdpi*/14px; spacing: /*hdpi*/5px; min-width: /*hdpi*/43px; "
                                           "max-width: /*hdpi*/43px;");
        // The order matters: handler i has to change mixer bit i, the same bit that sets the
        // starting state of box i below.
        void (TVCAdvAudioCtrl::*handlers[6])(bool) = {
            &TVCAdvAudioCtrl::mixer1Changed, &TVCAdvAudioCtrl::mixer2Changed, &TVCAdvAudioCtrl::mixer3Changed,
            &TVCAdvAudioCtrl::mixer4Changed, &TVCAdvAudioCtrl::mixer5Changed, &TVCAdvAudioCtrl::mixer6Changed};
        for (int i = 0; i < 6; ++i) {
            mixers[i] = new QCheckBox(QString::number(i + 1));
            dpiHelper.setStyleSheet(mixers[i], css);
            mixers[i]->setChecked(mixerBits & (1u << i));
            mixerLayout->addWidget(mixers[i]);
            connect(mixers[i].data(), &QCheckBox::clicked, this, handlers[i]);
        }
    }
    setObjectName(sourceName);
}

// Unregisters with the same event, function and pointer as in the constructor, since the callback
// would otherwise be left with a pointer to a deleted row.
TVCAdvAudioCtrl::~TVCAdvAudioCtrl()
{
    if (tvc_frontend_callbacks *api = tvc_frontend_get_callbacks())
        api->tvc_frontend_remove_event_callback(kMixerMonitorEvent, OnFrontendEvent, this);
    // These widgets belong to the parent given at construction and would outlive the row. The
    // balance slider, the mono box and the track boxes are not listed, as they go with their
    // containers.
    QWidget *widgets[] = {nameLabel_, volume, monoContainer, balanceContainer, syncOffset, monitoringType,
                          spacers[0], spacers[1], spacers[2], spacers[3], mixerContainer};
    for (QWidget *widget : widgets)
        if (widget)
            widget->deleteLater();
    volumeSignal.Disconnect();
    syncOffsetSignal.Disconnect();
    flagsSignal.Disconnect();
    mixersSignal.Disconnect();
}

// Gives the boxes that exist: six in track order, or Stereo followed by Immersive Audio.
QList<QCheckBox *> TVCAdvAudioCtrl::trackBoxes() const
{
    QList<QCheckBox *> boxes;
    for (const QPointer<QCheckBox> &box : mixers)
        if (box)
            boxes << box;
    for (QCheckBox *box : {stereo.data(), immersive.data()})
        if (box)
            boxes << box;
    return boxes;
}

void TVCAdvAudioCtrl::AppendToGrid(QGridLayout *layout)
{
    // An empty grid counts one row already.
    const int r = layout->count() ? layout->rowCount() : 0;
    // The place in this array is the grid column, so a new widget in the middle moves all later
    // columns.
    QWidget *widgets[] = {nameLabel_,      spacers[0],     monitoringType, spacers[1], volume,        spacers[2],
                          balanceContainer, monoContainer, syncOffset,     spacers[3], mixerContainer};
    for (int column = 0; column < 11; ++column)
        if (widgets[column])
            layout->addWidget(widgets[column], r, column);
}

// The constructor sets only the tool tip, so the label is empty until this runs. It cuts the name
// to the label's present width and must therefore run after layout, and again when the width
// changes.
void TVCAdvAudioCtrl::ElideNameLabel()
{
    if (!nameLabel_)
        return;
    const QString name = QString::fromUtf8(obs_source_get_name(source));
    nameLabel_->setText(QFontMetrics(nameLabel_->font()).elidedText(name, Qt::ElideRight, nameLabel_->width()));
}

// `format` takes the source id as %1, its name as %2 and the value as %3. The three are filled in
// by one arg() call, so a source name that itself contains "%3" is not replaced again.
void TVCAdvAudioCtrl::step(const QString &format, const QString &value)
{
    const QString text = format.arg(QString::fromUtf8(obs_source_get_id(source)),
                                    QString::fromUtf8(obs_source_get_name(source)), value);
    tvc_ui_step(false, "audio-mixer-adv", text.toUtf8().constData(), "Click", "adv-audio-control", __LINE__);
}

// ---- libobs side

void TVCAdvAudioCtrl::OBSSourceFlagsChanged(void *data, calldata_t *calldata)
{
    const uint32_t flags = uint32_t(calldata_int(calldata, "flags"));
    // The signal comes in the thread that changed the source, which need not be the thread of the
    // widgets. invokeMethod() queues the call in that case. It finds the slot by its name, so
    // renaming the slot breaks this at run time, not at compile time.
    QMetaObject::invokeMethod(static_cast<TVCAdvAudioCtrl *>(data), "SourceFlagsChanged", Q_ARG(uint32_t, flags));
}

void TVCAdvAudioCtrl::OBSSourceVolumeChanged(void *data, calldata_t *calldata)
{
    // The signal carries the volume as a multiplier; SourceVolumeChanged() converts it to
    // decibels.
    const float volume = float(calldata_float(calldata, "volume"));
    QMetaObject::invokeMethod(static_cast<TVCAdvAudioCtrl *>(data), "SourceVolumeChanged", Q_ARG(float, volume));
}

void TVCAdvAudioCtrl::OBSSourceSyncChanged(void *data, calldata_t *calldata)
{
    const int64_t offset = calldata_int(calldata, "offset");
    QMetaObject::invokeMethod(static_cast<TVCAdvAudioCtrl *>(data), "SourceSyncChanged", Q_ARG(int64_t, offset));
}

void TVCAdvAudioCtrl::OBSSourceMixersChanged(void *data, calldata_t *calldata)
{
    const uint32_t mixers = uint32_t(calldata_int(calldata, "mixers"));
    QMetaObject::invokeMethod(static_cast<TVCAdvAudioCtrl *>(data), "SourceMixersChanged", Q_ARG(uint32_t, mixers));
}

void TVCAdvAudioCtrl::OnFrontendEvent(tvc_frontend_event event, const QList<QVariant> &, void *data)
{
    if (event != kMixerMonitorEvent)
        return;
    // The event's arguments are not used; the new type is read from the source itself.
    auto *row = static_cast<TVCAdvAudioCtrl *>(data);
    if (!row->monitoringType)
        return;
    const int index = row->monitoringType->findData(int(obs_source_get_monitoring_type(row->source)));
    if (index < 0)
        return;
    // Sound form: the mixer wrote the type already; nothing is rewritten and no event 3 follows.
    const QSignalBlocker blocker(row->monitoringType.data());
    row->monitoringType->setCurrentIndex(index);
}

void TVCAdvAudioCtrl::SourceFlagsChanged(uint32_t flags)
{
    if (!forceMono)
        return;
    // The blocker lasts to the end of the function and keeps the box from reporting a change that
    // came from the source.
    const QSignalBlocker blocker(forceMono.data());
    forceMono->setChecked(flags & OBS_SOURCE_FLAG_FORCE_MONO);
}

void TVCAdvAudioCtrl::SourceVolumeChanged(float vol)
{
    if (!volume)
        return;
    // Without the blocker volumeChanged() would run and write back the value rounded to 0.1 dB,
    // replacing the exact volume set elsewhere.
    const QSignalBlocker blocker(volume.data());
    volume->setValue(double(obs_mul_to_db(vol)));
}

void TVCAdvAudioCtrl::SourceSyncChanged(int64_t offset)
{
    if (!syncOffset)
        return;
    // Sound form: an offset set elsewhere beyond the range is shown clamped, never written back.
    const QSignalBlocker blocker(syncOffset.data());
    syncOffset->setValue(int(offset / kNsPerMs));
}

// `bits` is the whole mask, so every box is set anew: 5, binary 101, ticks tracks 1 and 3 and
// clears the others.
void TVCAdvAudioCtrl::SourceMixersChanged(uint32_t bits)
{
    auto set = [](QCheckBox *box, bool on) {
        if (!box)
            return;
        const QSignalBlocker blocker(box);
        box->setChecked(on);
    };
    // The mode is asked for again here. If it has changed since the row was built, the boxes of
    // the new mode are null and set() skips them.
    if (tvc_is_immersive_audio()) {
        set(stereo, bits & (1 << 0));
        set(immersive, bits & (1 << 1));
    } else {
        for (int i = 0; i < 6; ++i)
            set(mixers[i], bits & (1u << i));
    }
}

// ---- user side

void TVCAdvAudioCtrl::volumeChanged(double db)
{
    // Only the minimum, -96.1, gets here, and minus infinity converts to multiplier 0, which is
    // full silence. At -96.0 a tiny volume is still left.
    if (db < -96.0) {
        if (volume)
            volume->setSpecialValueText(QStringLiteral("-inf dB"));
        db = -INFINITY;
    }
    obs_source_set_volume(source, obs_db_to_mul(float(db)));
    qDebug() << "volumeChanged: " << db << "suffix: " << (volume ? volume->text() : QString());
}

// The flags are read afresh and only the mono bit is changed, so the source's other flags survive.
// The step is logged even if the bit was already right.
void TVCAdvAudioCtrl::downmixMonoChanged(bool checked)
{
    const uint32_t flags = obs_source_get_flags(source);
    const bool on = flags & OBS_SOURCE_FLAG_FORCE_MONO;
    if (on != checked)
        obs_source_set_flags(source, checked ? (flags | OBS_SOURCE_FLAG_FORCE_MONO) : (flags & ~OBS_SOURCE_FLAG_FORCE_MONO));
    step(QStringLiteral("[%1 : %2]Mono checkBox %3"), checkedText(checked));
}

void TVCAdvAudioCtrl::balanceChanged(int val)
{
    float value = float(val) / 100.0f;
    // Values from 41 to 59 snap to the centre: 45 is 5 away and becomes 50, while 40 is 10 away
    // and stays 0.4. The blocker keeps setValue() from calling this slot again.
    if (std::abs(50 - val) <= 9) {
        if (balance) {
            const QSignalBlocker blocker(balance.data());
            balance->setValue(50);
        }
        value = 0.5f;
    }
    obs_source_set_balance_value(source, value);
}

void TVCAdvAudioCtrl::ResetBalance()
{
    // Its signals are not blocked here on purpose of the flow: valueChanged leads to
    // balanceChanged(), which writes 0.5 to the source.
    if (balance)
        balance->setValue(50);
}

void TVCAdvAudioCtrl::syncOffsetChanged(int milliseconds)
{
    // Compared in whole milliseconds, so a finer offset is not cut: 1,500,000 ns already reads as
    // 1 ms and stays when the box comes to 1.
    if (obs_source_get_sync_offset(source) / kNsPerMs != milliseconds)
        obs_source_set_sync_offset(source, int64_t(milliseconds) * kNsPerMs);
}

void TVCAdvAudioCtrl::monitoringTypeChanged(int index)
{
    if (!monitoringType)
        return;
    const int type = monitoringType->itemData(index).toInt();
    // The type is written before the event goes out, so listeners that ask the source get the new
    // one.
    obs_source_set_monitoring_type(source, obs_monitoring_type(type));
    step(QStringLiteral("[%1 : %2]Audio Monitoring ComboBox %3"), QString::fromUtf8(monitoringText(type)));
    if (TVCMainWindow *main = TVCMainWindow::Get())
        if (TVCFrontendApi *api = main->api())
            api->dispatchFrontendEvent(kMonitorEvent, {});
}

// Changes one bit of the mask as the source holds it now and keeps the rest. With bits 3, ticking
// bit 2 gives 3 | 4 = 7; unticking bit 0 then gives 6.
void TVCAdvAudioCtrl::setMixer(int bit, bool checked, const char *stepText)
{
    uint32_t bits = obs_source_get_audio_mixers(source);
    bits = checked ? (bits | (1u << bit)) : (bits & ~(1u << bit));
    obs_source_set_audio_mixers(source, bits);
    step(QString::fromLatin1(stepText), checkedText(checked));
}

// Track numbers start at 1 and mixer bits at 0, so in this and the next five slots the bit is the
// track number less one.
void TVCAdvAudioCtrl::mixer1Changed(bool checked)
{
    setMixer(0, checked, "[%1 : %2]Track1 CheckBox %3");
}

void TVCAdvAudioCtrl::mixer2Changed(bool checked)
{
    setMixer(1, checked, "[%1 : %2]Track2 CheckBox %3");
}

void TVCAdvAudioCtrl::mixer3Changed(bool checked)
{
    setMixer(2, checked, "[%1 : %2]Track3 CheckBox %3");
}

void TVCAdvAudioCtrl::mixer4Changed(bool checked)
{
    setMixer(3, checked, "[%1 : %2]Track4 CheckBox %3");
}

void TVCAdvAudioCtrl::mixer5Changed(bool checked)
{
    setMixer(4, checked, "[%1 : %2]Track5 CheckBox %3");
}

void TVCAdvAudioCtrl::mixer6Changed(bool checked)
{
    setMixer(5, checked, "[%1 : %2]Track6 CheckBox %3");
}

// Stereo uses the same mixer bit as track 1, as in the constructor and SourceMixersChanged(); all
// three must agree.
void TVCAdvAudioCtrl::stereoChanged(bool checked)
{
    setMixer(0, checked, "[%1 : %2]Track Stereo CheckBox %3");
}

// Immersive Audio shares bit 1 with track 2 in the same way.
void TVCAdvAudioCtrl::immersiveAudioChanged(bool checked)
{
    setMixer(1, checked, "[%1 : %2]Track ImmersiveAudio CheckBox %3");
}
