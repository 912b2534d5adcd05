/*
 * Shows one line of text about the running outputs, driven by stream calls, recording calls and
 * two reconnect signals of the stream output. The public calls set the label directly, while the
 * signal callbacks only queue a slot on the bar. Stream texts go before the recording text, so the
 * held outputs decide what a recording or reconnect event may write.
 */
#include "TVCStatusBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>

#include "TVCApp.h"
#include <QVariant>

TVCStatusBar::TVCStatusBar(QWidget *parent) : QWidget(parent), m_message(new QLabel(this))
{
    setObjectName(QStringLiteral("statusBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 2, 10, 2);
    layout->addWidget(m_message);
    layout->addStretch(1);
    setFixedHeight(26);
}

void TVCStatusBar::setMessage(const QString &text)
{
    m_message->setText(text);
}

void TVCStatusBar::setOpenState(bool open)
{
    m_openState = open;
    setProperty("openState", open);
}

bool TVCStatusBar::eventFilter(QObject *watched, QEvent *event)
{
    // The frame's events pass untouched; the status figures come with the statistics.
    return QWidget::eventFilter(watched, event);
}

QString TVCStatusBar::message() const
{
    return m_message->text();
}

void TVCStatusBar::StreamStarted(obs_output_t *output)
{
    m_streamOutput = output;
    signal_handler_t *handler = obs_output_get_signal_handler(output);
    m_reconnect.Connect(handler, "reconnect", OBSOutputReconnect, this);
    m_reconnectSuccess.Connect(handler, "reconnect_success", OBSOutputReconnectSuccess, this);
    setMessage(TVCApp::LocaleText("Basic.StatusBar.Live"));
}

void TVCStatusBar::StreamStopped()
{
    // Both signals are disconnected before the reference is dropped, because their handler belongs
    // to the output.
    m_reconnect.Disconnect();
    m_reconnectSuccess.Disconnect();
    m_streamOutput = nullptr;
    // A recording that outlasts the stream gets its text back here; otherwise the bar goes blank.
    setMessage(m_recordOutput ? TVCApp::LocaleText("Basic.StatusBar.Recording") : QString());
}

void TVCStatusBar::StreamDelayStarting(int sec)
{
    setMessage(TVCApp::LocaleText("Basic.StatusBar.DelayStartingIn").arg(sec));
}

void TVCStatusBar::StreamDelayStopping(int sec)
{
    setMessage(TVCApp::LocaleText("Basic.StatusBar.DelayStoppingIn").arg(sec));
}

void TVCStatusBar::setRecordOutput(obs_output_t *output)
{
    m_recordOutput = output;
    // While a stream output is held its text stays, and StreamStopped writes the recording text
    // later.
    if (!m_streamOutput)
        setMessage(TVCApp::LocaleText("Basic.StatusBar.Recording"));
}

void TVCStatusBar::clearRecordOutput()
{
    m_recordOutput = nullptr;
    if (!m_streamOutput)
        setMessage(QString());
}

// libobs raises these on its output thread; the bar changes on its own.
void TVCStatusBar::OBSOutputReconnect(void *data, calldata_t *)
{
    // The slot is looked up by name at run time, so renaming it without changing this string still
    // compiles but the call fails.
    QMetaObject::invokeMethod(static_cast<TVCStatusBar *>(data), "onReconnect", Qt::QueuedConnection);
}

void TVCStatusBar::OBSOutputReconnectSuccess(void *data, calldata_t *)
{
    QMetaObject::invokeMethod(static_cast<TVCStatusBar *>(data), "onReconnectSuccess", Qt::QueuedConnection);
}

void TVCStatusBar::onReconnect()
{
    // A queued call can arrive after StreamStopped has cleared the output; the text set there must
    // then stay.
    if (m_streamOutput)
        setMessage(TVCApp::LocaleText("Basic.StatusBar.Reconnecting"));
}

void TVCStatusBar::onReconnectSuccess()
{
    if (m_streamOutput)
        setMessage(TVCApp::LocaleText("Basic.StatusBar.ReconnectSuccessful"));
}
