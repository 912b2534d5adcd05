#pragma once
// The strip at the foot of the main frame: the output resolution and frame rate (a click opens
// the output settings), and a state light with the CPU, GPU, dropped-frame and bit-rate figures
// (a click toggles the statistics popup). While a stream runs it follows the output once a
// second; from the frame's first show it sends the 3 s quality and volume reports.

#include <QColor>
#include <QFrame>
#include <QMetaType>
#include <QPointer>

#include <obs.hpp>

#include <cstdint>
#include <utility>

class QLabel;
class QTimer;
class TVCBasicStatusBarButtonFrame;
class TVCBasicStatusBarFrameDropState;
class TVCLabel;

// The figure handed to plug-ins with the extended frontend events 11 (CPU), 12 (dropped frames)
// and 13 (bit rate), as the single element of the argument list.
struct TalvoStatus {
    double cpuUsage = 0.0;      // this process, percent
    double cpuTotalUsage = 0.0; // whole machine, percent
    double bitrate = 0.0;       // kilobits per second
    int32_t droppedFrames = 0;
    double droppedPercentage = 0.0;
};
Q_DECLARE_METATYPE(TalvoStatus)

class TVCBasicStatusBar : public QFrame {
    Q_OBJECT

public:
    explicit TVCBasicStatusBar(QWidget *parent = nullptr);
    ~TVCBasicStatusBar() override;

    // From the main window's output callbacks.
    void StreamStarted(obs_output_t *output);
    void StreamStopped();
    void StreamDelayStarting(int seconds);
    void StreamDelayStopping(int seconds);
    void setRecordOutput(obs_output_t *output);
    void clearRecordOutput();

    void setResolution(unsigned int width, unsigned int height);
    void setFps(const QString &text);
    void setOutputActive(bool active);
    void setOutputTips(const QString &text);
    void setOpenState(bool open);
    bool openState() const;

    // From the statistics window's refresh.
    void setCpuUsage(double process, double total);
    void setGpuUsage(double process, double total);
    void setDroppedFrames(double count, double percentage);
    void setBitrate(double kbps);
    void AdjustLabelWidths();

    // The quality and volume reports (TVCBasicStatusBar_Reports.cpp).
    void StartUploadTimer();
    void UploadVolume();
    // Kilobits per second since the sample (bytes, monotonic ns), which becomes (now's bytes,
    // now); 0 for a first sample.
    static int MeasureBitrate(obs_output_t *output, std::pair<uint64_t, uint64_t> &sample);
    // The "bitrate" setting of the output's video encoder; 0 without encoder or settings.
    static int EncoderBitrate(obs_output_t *output);
    // The state light's colour for the stream's congestion (0..1) after the previous refresh's.
    static QColor CongestionColor(float congestion, float lastCongestion);

    // The followed outputs, new references; null when none is followed or it is gone.
    OBSOutput streamOutput() const;
    OBSOutput recordOutput() const;
    bool isRefreshActive() const { return active; }
    int gpuUsageProcess() const { return gpuUsageTalvo; }
    int gpuUsageTotal() const { return gpuUsageAll; }
    TVCBasicStatusBarFrameDropState *frameDropState() const { return m_frameDropState; }
    // The text beside the light while the stream reconnects; hidden otherwise.
    QLabel *reconnectState() const { return m_reconnectState; }
    bool isReconnecting() const { return reconnecting; }
    // The light's colour while the stream has lost its connection.
    static QColor ReconnectingColor() { return QColor(255, 0, 0, 255); }

public slots:
    void Reconnect(int seconds);
    void ReconnectSuccess();
    void UpdateStatusBar();
    void popupStats();
    void UploadStatus();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void OBSOutputReconnect(void *data, calldata_t *params);
    static void OBSOutputReconnectSuccess(void *data, calldata_t *params);

    void followStreamOutput(obs_output_t *output);
    void unfollowStreamOutput();
    // Ends the reports' sampling thread, which must not outlive the program's Qt objects.
    static void stopReportSampling();
    void startRefresh();
    void stopRefresh();
    void resetReconnectState();
    void logDelayState() const;
    void sendStatusEvent(int event, const TalvoStatus &status) const;
    void repositionStatsPopup();
    void updateStateColor(float congestion);
    void notifyTray(const char *key, int icon) const;
    void showReconnecting(bool on);

    TVCBasicStatusBarButtonFrame *m_encodingFrame = nullptr;
    QLabel *m_resolution = nullptr;
    QLabel *m_separator = nullptr;
    QLabel *m_fps = nullptr;
    QLabel *m_settingIcon = nullptr;
    TVCBasicStatusBarButtonFrame *m_statsFrame = nullptr;
    TVCBasicStatusBarFrameDropState *m_frameDropState = nullptr;
    QLabel *m_cpu = nullptr;
    QLabel *m_gpu = nullptr;
    QLabel *m_dropped = nullptr;
    TVCLabel *m_bitrate = nullptr;
    QLabel *m_statsDropIcon = nullptr;
    QLabel *m_reconnectState = nullptr;
    QPointer<QWidget> m_statsPopup;

    // Held weakly: the output handler may drop an output at any time, and a followed one must
    // neither be kept alive past it nor be read after it is gone.
    OBSWeakOutput m_streamOutput;
    OBSWeakOutput m_recordOutput;
    bool active = false;
    bool reconnecting = false;
    bool overloadWarningArmed = true;
    int32_t retries = 0;
    int32_t reconnectTimeout = 0;
    int32_t delayTotal = 0;
    int32_t delayStarting = 0;
    int32_t delayStopping = 0;
    int32_t startSkippedFrames = 0;
    int32_t startTotalFrames = 0;
    int32_t lastSkippedFrames = 0;
    int32_t bitrateTick = 0;
    uint64_t lastBytesSent = 0;
    uint64_t lastBytesTime = 0;
    float lastCongestion = 0.0f;
    int32_t gpuUsageTalvo = 0;
    int32_t gpuUsageAll = 0;
    QPointer<QTimer> m_refreshTimer;
    QPointer<QTimer> m_uploadTimer;
};
