#pragma once
// The main frame's status bar, as far as start-up uses it: a strip at the frame's foot that
// watches the frame's events.

#include <QWidget>

#include <obs.hpp>

class QLabel;

class TVCStatusBar : public QWidget {
    Q_OBJECT

public:
    explicit TVCStatusBar(QWidget *parent = nullptr);

    void setMessage(const QString &text);
    QString message() const;

    // The streaming output: its reconnect signals show in the bar until StreamStopped.
    void StreamStarted(obs_output_t *output);
    void StreamStopped();
    // The stream delay counting down before the stream starts or stops.
    void StreamDelayStarting(int sec);
    void StreamDelayStopping(int sec);
    // The recording output whose state the bar shows, until clearRecordOutput.
    void setRecordOutput(obs_output_t *output);
    void clearRecordOutput();
    obs_output_t *streamOutput() const { return m_streamOutput; }
    obs_output_t *recordOutput() const { return m_recordOutput; }
    // The open state of the statistics control: on while the statistics window shows.
    void setOpenState(bool open);
    bool openState() const { return m_openState; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void onReconnect();
    void onReconnectSuccess();

private:
    static void OBSOutputReconnect(void *data, calldata_t *params);
    static void OBSOutputReconnectSuccess(void *data, calldata_t *params);

    QLabel *m_message = nullptr;
    OBSOutput m_streamOutput;
    OBSOutput m_recordOutput;
    OBSSignal m_reconnect;
    OBSSignal m_reconnectSuccess;
    bool m_openState = false;
};
