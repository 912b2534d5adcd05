#pragma once
// The auto-configuration wizard: asks for the priority, canvas, frame rate and stream target,
// measures the upload and the encoding this machine sustains, and writes the result into the
// profile on Finish. The fields are the state its pages and tests share.

#include "TVCWizardView.h"

#include <QWizardPage>

#include <memory>
#include <string>

class AutoConfig;
class AutoConfigStreamPage;
class TVCMainWindow;
struct Ui_AutoConfigStartPage;
struct Ui_AutoConfigVideoPage;

// A page of the wizard; it finds its wizard through the TVCWizard interface of QWizard.
class WizardPage : public QWizardPage {
    Q_OBJECT

public:
    explicit WizardPage(QWidget *parent = nullptr) : QWizardPage(parent) {}
    AutoConfig *autoConfig() const;
};

class AutoConfig : public TVCWizardView {
    Q_OBJECT

public:
    enum PageId { StartPage = 0, VideoPage = 1, StreamPage = 2, TestPage = 3 };
    enum class Priority { Streaming = 1, Recording = 2 };
    enum class ServiceKind { Twitch = 0, Smashcast = 1, Other = 2 };
    enum class EncoderKind { X264 = 0, Nvenc = 1, Qsv = 2, Amf = 3, SameAsStream = 4 };
    enum class RecordingQuality { SameAsStream = 0, High = 1 };
    enum class FpsChoice { PreferHighFps = 0, PreferHighRes = 1, UseCurrent = 2, Fps30 = 3, Fps60 = 4 };

    explicit AutoConfig(QWidget *parent);
    ~AutoConfig() override;

    // The profile's id of an encoder kind: "nvenc", "qsv", "amd", else "x264".
    static const char *GetEncoderId(EncoderKind kind);
    // Whether a server of the candidate list may be tested under the region choices.
    bool ServerMatchesRegions(const std::string &server) const;
    TVCMainWindow *mainWindow() const { return main; }

    AutoConfigStreamPage *streamPage = nullptr;
    ServiceKind serviceKind = ServiceKind::Other;
    RecordingQuality recordingQuality = RecordingQuality::SameAsStream;
    EncoderKind recordingEncoder = EncoderKind::SameAsStream;
    EncoderKind streamingEncoder = EncoderKind::X264;
    Priority priority = Priority::Streaming;
    FpsChoice fpsChoice = FpsChoice::PreferHighFps;
    int targetBitrate = 2500;
    int baseWidth = 0;
    int baseHeight = 0;
    int outputWidth = 1280;
    int outputHeight = 720;
    int fpsNum = 60;
    int fpsDen = 1;
    std::string serviceName;
    std::string serverName;
    std::string serverUrl;
    std::string streamKey;
    bool hasHardwareEncoder = false;
    bool hasNvenc = false;
    bool hasQsv = false;
    bool hasAmf = false;
    int startBitrate = 2500;
    bool customServer = false;
    bool runBandwidthTest = false;
    bool regionFilter = true;
    bool twitchAutoServer = false;
    bool regionUS = true;
    bool regionEU = true;
    bool regionAsia = true;
    bool regionOther = true;
    bool preferHighFps = false;
    bool preferHardware = false;
    int fixedFpsNum = 0;
    int fixedFpsDen = 0;

protected:
    void done(int result) override;

private:
    void DetectHardwareEncoders();
    void SaveStreamResults();
    void SaveGeneralResults();

    TVCMainWindow *main = nullptr;
};

class AutoConfigStartPage : public WizardPage {
    Q_OBJECT

public:
    explicit AutoConfigStartPage(QWidget *parent = nullptr);
    ~AutoConfigStartPage() override;

    int nextId() const override;

public slots:
    void on_prioritizeStreaming_clicked();
    void on_prioritizeRecording_clicked();

private:
    Ui_AutoConfigStartPage *ui;
};

class AutoConfigVideoPage : public WizardPage {
    Q_OBJECT

public:
    explicit AutoConfigVideoPage(QWidget *parent = nullptr);
    ~AutoConfigVideoPage() override;

    int nextId() const override;
    bool validatePage() override;

private:
    Ui_AutoConfigVideoPage *ui;
};

// The frame-rate text of the pages: two decimals for a denominator above 1, else up to two digits.
QString AutoConfigFpsText(int num, int den);
