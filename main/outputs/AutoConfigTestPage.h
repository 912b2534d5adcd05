#pragma once
// The wizard's last page: runs the bandwidth, streaming-encoder and recording-encoder stages one
// after the other, each on a worker thread of its own, and shows their results.

#include "AutoConfig.h"

#include <obs.hpp>

#include <QPointer>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QFormLayout;
struct Ui_AutoConfigTestPage;

// One candidate server of the bandwidth test.
struct TestServer {
    std::string name;
    std::string address;
    int bitrate = 0;
    int connectMs = -1;
};

// One candidate of the resolution searches; a 0/0 rate stands for the wizard's fixed rate.
struct ResolutionCandidate {
    double divisor;
    int fpsNum;
    int fpsDen;
    bool forced;
};

struct ResolutionResult {
    int width;
    int height;
    int fpsNum;
    int fpsDen;
};

// The estimates and rules of the tests, free of libobs so they can be checked alone.
namespace autoconfig {
double BitrateWeight(int width, int height, int fpsNum, int fpsDen);
double MinimumBitrateFor(int width, int height, int fpsNum, int fpsDen);
double UpperBitrateFor(int width, int height, int fpsNum, int fpsDen);
void ClampBaseResolution(int &width, int &height);
std::vector<ResolutionCandidate> Candidates(int fixedFpsNum, int fixedFpsDen);
// Pixels per second a search may reach.
long long SoftwareDataRateLimit(int physicalCores, int logicalCores);
long long HardwareDataRateLimit(int physicalCores);
// The result the search keeps: the first, or the second when a 60 fps one is preferred.
ResolutionResult ChooseResult(const std::vector<ResolutionResult> &results, int fixedFpsNum, bool preferHighFps);
// The upper bit rate of a software result, in steps of 50, raised for a hardware stream encoder.
int UpperBitrate(const ResolutionResult &result, bool hardwareStreamEncoder);
// The rate kept for a measured server: the start rate unless the link fell short or dropped frames.
int MeasuredServerRate(uint64_t bytes, uint64_t ns, int startBitrate, bool droppedFrames);
// The index of the best measured server; -1 when none connected.
int ChooseBestServer(const std::vector<TestServer> &servers);
std::string TrimKeyTrailingSpace(const std::string &key);
// The key the bandwidth test streams with, marked as a test where the service knows such marks.
std::string BandwidthTestKey(AutoConfig::ServiceKind kind, const std::string &serviceName, const std::string &key);
// The servers the test measures, cut to what the service allows.
void LimitTestServers(std::vector<TestServer> &servers, AutoConfig::ServiceKind kind,
                      const std::string &serviceName, bool twitchAutoServer);
} // namespace autoconfig

class AutoConfigTestPage : public WizardPage {
    Q_OBJECT

public:
    enum class Stage { Starting = 0, Bandwidth = 1, StreamEncoder = 2, RecordingEncoder = 3, Finished = 4 };

    explicit AutoConfigTestPage(QWidget *parent = nullptr);
    ~AutoConfigTestPage() override;

    void initializePage() override;
    void cleanupPage() override;
    bool isComplete() const override;
    int nextId() const override;

    Stage currentStage() const { return stage; }
    void CancelWorker();
    // Cancels the running stage and waits for its end.
    void StopWorker();

public slots:
    void Progress(int percentage);
    void UpdateMessage(QString message);
    void Failure(QString message);
    void NextStage();

private:
    void StartStage(const char *label, void (AutoConfigTestPage::*body)());
    void BandwidthTestThread();
    void StreamEncoderTestThread();
    void RecordingEncoderTestThread();
    bool SoftwareEncoderTest();
    void HardwareResolutionSearch();
    void ShowResults();
    std::vector<TestServer> CollectTestServers();
    void SetResolution(const std::vector<ResolutionResult> &results);
    // Queued calls to this page's slots from the worker.
    void queueProgress(int percentage);
    void queueMessage(const QString &message);
    void queueFailure(const QString &message);
    void queueNextStage();

    // The wizard whose fields the stages read and write; set when the page is entered.
    AutoConfig *config = nullptr;
    QPointer<QFormLayout> resultForm;
    Ui_AutoConfigTestPage *ui;
    std::thread worker;
    std::condition_variable workerWake;
    std::mutex workerLock;
    bool cancelRequested = false;
    bool testsStarted = false;
    Stage stage = Stage::Starting;
    bool softwareTested = false;

    // The worker's output flags, set by the output signals under workerLock.
    bool connected = false;
    bool stopped = false;
    bool deactivated = false;
};

// While it lives, libobs renders random noise on an empty program at the size the test asks for;
// its end puts the video settings and the output channels back.
class TestVideoMode {
public:
    TestVideoMode();
    ~TestVideoMode();
    TestVideoMode(const TestVideoMode &) = delete;
    TestVideoMode &operator=(const TestVideoMode &) = delete;

    void SetVideo(int width, int height, int fpsNum, int fpsDen);

private:
    static void RenderNoise(void *param, uint32_t cx, uint32_t cy);

    obs_video_info savedVideo = {};
    bool haveVideo = false;
    OBSSource savedSources[6];
};
