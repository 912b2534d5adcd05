/*
 * Turns clicks on the two checkable buttons, and the store's own start and stop signals, into
 * state requests, and shows the states the store reports back. toggleBroadcast and toggleRecord
 * compare the wish with the current state and then either emit a request or put the button back.
 * The update slots set the checked state with signals blocked, so showing a state does not ask for
 * a new one. Each direction has its own busy flag against nested calls.
 */
#include "GoLivePannel.h"

#include "TVCAddingFrame.h"
#include "TVCChannelDataAPI.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformTalvo.h"
#include "channel-data.h"
#include "log-setup.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>

using namespace ChannelData;

namespace {

const char kModule[] = "Channels";

void stepLog(const char *controls)
{
    const QByteArray videoSeq = TVCPlatformTalvo::instance()->getVideoSeq().toUtf8();
    TVC_UI_STEP_FLOW_VIDEO_SEQ("channels", "LiveStatus", videoSeq.constData(), controls, "clicked ");
}

void liveLog(const char *flow, const QString &text)
{
    TVC_LOG_FLOW(TVC_LOG_INFO, kModule, flow, "%s", text.toUtf8().constData());
}

// Without the blocker setChecked would emit toggled, which leads back into toggleBroadcast or
// toggleRecord.
void setCheckedSilently(QPushButton *button, bool checked)
{
    QSignalBlocker blocker(button);
    button->setChecked(checked);
}

} // namespace

GoLivePannel::GoLivePannel(QWidget *parent)
    : QFrame(parent),
      m_goLiveText(tr("Channels.GoLive")),
      m_finishLiveText(tr("Channels.FinishLive")),
      m_finishRehearsalText(tr("Channels.FinishRehearsal"))
{
    setObjectName(QStringLiteral("GoLivePannel"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    m_goLive = new QPushButton(this);
    m_goLive->setObjectName(QStringLiteral("GoLiveShift"));
    m_goLive->setCheckable(true);
    m_goLive->setLayoutDirection(Qt::LeftToRight);
    m_record = new QPushButton(this);
    m_record->setObjectName(QStringLiteral("Record"));
    m_record->setCheckable(true);
    layout->addWidget(m_goLive);
    layout->addWidget(m_record);
    m_goLive->raise();
    retranslate();

    m_loading = new TVCAddingFrame(m_goLive);
    m_loading->setObjectName(QStringLiteral("LoadingFrame"));
    m_loading->setText(QString());
    m_loading->setSourceImagePath(channel_data::g_goliveLoadingPixPath);
    // The layout stretches the loading frame over the whole go-live button, so it covers the
    // button's text while it is visible.
    auto *fill = new QHBoxLayout(m_goLive);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(m_loading);
    m_loading->hide();

    connect(m_goLive, &QPushButton::toggled, this, &GoLivePannel::on_GoLiveShift_toggled);
    connect(m_record, &QPushButton::toggled, this, &GoLivePannel::on_Record_toggled);

    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    connect(store, &TVCChannelDataAPI::recordingChanged, this, &GoLivePannel::updateRecordButton);
    connect(store, &TVCChannelDataAPI::liveStateChanged, this, &GoLivePannel::updateGoliveButton);
    // Requests from the store take the same checks as clicks but skip the click logging in the
    // toggled slots.
    connect(store, &TVCChannelDataAPI::toStartBroadcast, this, [this]() { toggleBroadcast(true); });
    connect(store, &TVCChannelDataAPI::toStopBroadcast, this, [this]() { toggleBroadcast(false); });
    connect(store, &TVCChannelDataAPI::toStartRecord, this, [this]() { toggleRecord(true); });
    connect(store, &TVCChannelDataAPI::toStopRecord, this, [this]() { toggleRecord(false); });
}

void GoLivePannel::holdOnGolive(bool hold)
{
    m_loading->setVisible(hold);
    if (hold)
        m_loading->start(200);
    else
        m_loading->stop();
}

// Qt has already flipped the button when this runs, so isCheck is what the user wants, not what is
// true yet. A refused request therefore has to put the button back.
void GoLivePannel::on_GoLiveShift_toggled(bool isCheck)
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    // Read before the stop is requested, while the flag still describes the live that is ending.
    stepLog(isCheck ? "Golive" : (store->isRehearsal ? "Finish rehearsal " : "Finish live "));
    if (!isCheck)
        TVCPlatformApi::instance()->sendLiveResultLog(true, QString(), 0);
    toggleBroadcast(isCheck);
}

void GoLivePannel::on_Record_toggled(bool isCheck)
{
    stepLog(isCheck ? "Reocrd Start" : "Record Stop ");
    toggleRecord(isCheck);
}

// Requests a start or stop of the broadcast, but only from a state that allows it. The button's
// final look comes later, through updateGoliveButton.
void GoLivePannel::toggleBroadcast(bool toStart)
{
    // Slots connected directly to the store's signal run inside the emit below and can call this
    // method again; such a nested call is dropped.
    if (m_broadcastBusy) {
        liveLog(channel_data::g_liveStep.toUtf8().constData(), QStringLiteral("ignore toggle broadcasting,it has entered "));
        return;
    }
    m_broadcastBusy = true;
    // Clears the flag on every way out, including the early returns.
    auto release = qScopeGuard([this]() { m_broadcastBusy = false; });

    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    const int state = store->currentBroadcastState();
    const QByteArray flow = channel_data::g_liveStep.toUtf8();
    auto putBack = [&]() {
        liveLog(flow.constData(), QStringLiteral("ignore toggle broadcasting,state is going to be "));
        updateGoliveButton(state);
    };
    // Nothing to do when the wish is already fulfilled, for example a start request while live
    // (true == true). The button is set again from the state read above.
    if (toStart == store->isLiving()) {
        putBack();
        return;
    }
    liveLog(flow.constData(), QStringLiteral(" try to change broadcast ,now state is %1 ")
                                  .arg(channel_data::LiveStatesMap.value(state)));
    switch (state) {
    case ReadyState:
    case StreamStopped:
        emit store->sigTrySetBroadcastState(BroadcastGo);
        break;
    case StreamStarted:
        // Set before the emit, because directly connected slots run inside it and must find the
        // new value.
        store->stopRecordingOnly = false;
        emit store->sigTrySetBroadcastState(StopBroadcastGo);
        break;
    // In the remaining states a change is still under way, so no request goes out and the button
    // is redrawn for that state.
    default:
        putBack();
        break;
    }
}

// The counterpart of toggleBroadcast for recording, with its own busy flag, so a record change can
// be asked for while a broadcast request is being handled.
void GoLivePannel::toggleRecord(bool isStart)
{
    const QByteArray flow = channel_data::g_recordStep.toUtf8();
    if (m_recordBusy) {
        liveLog(flow.constData(), QStringLiteral(" Wait for record state changing .... new event is ignored!"));
        return;
    }
    m_recordBusy = true;
    auto release = qScopeGuard([this]() { m_recordBusy = false; });

    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    const bool recording = store->isRecording();
    const int state = store->currentRecordState();
    auto putBack = [&]() {
        liveLog(flow.constData(), QStringLiteral(" Record state is going to be %1 ,new event is ignored!")
                                      .arg(isStart ? QStringLiteral(" ON ") : QStringLiteral("OFF")));
        updateRecordButton(state);
    };
    // For example a stop request while nothing records: false == false, so only the button is
    // corrected.
    if (isStart == recording) {
        putBack();
        return;
    }
    liveLog(flow.constData(), QStringLiteral("Try to %1 record,current record state: ")
                                      .arg(isStart ? QStringLiteral("start ") : QStringLiteral(" stop "))
                                  + channel_data::RecordStatesMap.value(state));
    switch (state) {
    case RecordReady:
    case RecordStopped:
        store->stopRecordingOnly = false;
        emit store->sigTrySetRecordState(CanRecord);
        break;
    case RecordStarted:
        // Both flags are in place before the emit, for slots that run inside it.
        store->clickToStopRecord = true;
        store->stopRecordingOnly = true;
        emit store->sigTrySetRecordState(RecordStopGo);
        break;
    default:
        putBack();
        break;
    }
}

void GoLivePannel::updateGoliveButton(int state)
{
    // States ordered after StreamStopped do not concern this button and leave it as it is.
    if (state > StreamStopped)
        return;
    switch (state) {
    case ReadyState:
    case StreamStopped:
        setCheckedSilently(m_goLive, false);
        m_goLive->setText(m_goLiveText);
        m_goLive->setEnabled(true);
        break;
    case StreamStarted:
        setCheckedSilently(m_goLive, true);
        // A rehearsal runs in the same StreamStarted state as a real live; only the text tells
        // them apart.
        m_goLive->setText(TVCChannelDataAPI::getInstance()->isRehearsal ? m_finishRehearsalText : m_finishLiveText);
        m_goLive->setEnabled(true);
        break;
    // Disabled during a transition, so no second click can come in until one of the states above
    // arrives. Text and checked state stay.
    default:
        m_goLive->setEnabled(false);
        break;
    }
}

void GoLivePannel::updateRecordButton(int state)
{
    if (state > RecordStopped)
        return;
    switch (state) {
    case RecordStarting:
    case RecordStopGo:
    case RecordStopping:
        // Only these three states block the button; it keeps its text and check mark until the
        // next state.
        m_record->setEnabled(false);
        break;
    case RecordStarted:
        setCheckedSilently(m_record, true);
        m_record->setText(tr("Channels.STOP"));
        m_record->setEnabled(true);
        break;
    // Unlike the go-live button, the other states up to RecordStopped count as ready to record and
    // leave the button enabled.
    default:
        setCheckedSilently(m_record, false);
        m_record->setText(tr("Channels.REC"));
        m_record->setEnabled(true);
        break;
    }
}

void GoLivePannel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QFrame::changeEvent(event);
}

// Needs both buttons, so the constructor calls it only after creating them.
void GoLivePannel::retranslate()
{
    m_goLive->setText(QCoreApplication::translate("GoLivePannel", "Channels.GoLive"));
    m_record->setText(QCoreApplication::translate("GoLivePannel", "Channels.REC"));
}
