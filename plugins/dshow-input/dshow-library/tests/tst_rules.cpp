// The device identity rules, the device id text and the closest-type scoring over a pin's
// capability list.

#include "ClosestMediaType.h"
#include "DeviceIdCases.h"
#include "DeviceIdText.h"
#include "DeviceRules.h"
#include "Text.h"
#include "TestEnvironment.h"

#include <QtTest>

using namespace DShow;

namespace {

// A pin with a fixed capability list (or none: E_NOTIMPL and only its media types).
class ListPin : public OutputPin {
public:
    ListPin(GUID major, std::vector<PinCapability> caps, bool notImplemented = false)
        : m_major(major), m_caps(std::move(caps)), m_notImplemented(notImplemented) {}
    GUID MajorType() const override { return m_major; }
    std::string Name() const override { return "Capture"; }
    // With m_notImplemented set, the caller's list is left alone and the error sends the caller to
    // EnumMediaTypes.
    HRESULT GetCapabilities(std::vector<PinCapability> &caps) override
    {
        if (m_notImplemented)
            return E_NOTIMPL;
        caps = m_caps;
        return S_OK;
    }
    // Works from the same list whatever m_notImplemented says, so a pin without capabilities still
    // offers its types. Entries are appended, not assigned.
    HRESULT EnumMediaTypes(std::vector<OwnedMediaType> &types) override
    {
        for (const PinCapability &cap : m_caps)
            types.push_back(cap.type);
        return S_OK;
    }
    // Reports no current format, so a choice made in these tests has to come from the lists above.
    HRESULT GetFormat(OwnedMediaType &) override { return E_NOTIMPL; }
    HRESULT SetFormat(const AM_MEDIA_TYPE &) override { return S_OK; }

private:
    GUID m_major;
    std::vector<PinCapability> m_caps;
    bool m_notImplemented;
};

// A source with a single pin. The filter owns it and Pins hands out a plain pointer, so that
// pointer is good only while the filter lives.
class ListFilter : public SourceFilter {
public:
    explicit ListFilter(std::unique_ptr<ListPin> pin) : m_pin(std::move(pin)) {}
    std::u16string Name() const override { return u"list"; }
    std::u16string Path() const override { return u"list"; }
    std::vector<OutputPin *> Pins() override { return {m_pin.get()}; }
    HRESULT Run() override { return S_OK; }
    void Stop() override {}

private:
    std::unique_ptr<ListPin> m_pin;
};

// Builds a capability whose media type carries the minimum size, while the maximum appears only in
// the bounds. The type's interval comes from avg and is independent of minI and maxI. videoTies
// depends on this: the type's sample size shows which entry was picked.
PinCapability VideoCap(VideoFormat format, int minW, int minH, int maxW, int maxH, int step, int64_t minI, int64_t maxI,
                       int64_t avg = 333333)
{
    PinCapability cap;
    cap.type = MakeVideoMediaType(format, minW, minH, avg);
    cap.hasCaps = true;
    cap.video.MinOutputSizeCX = minW;
    cap.video.MinOutputSizeCY = minH;
    cap.video.MaxOutputSizeCX = maxW;
    cap.video.MaxOutputSizeCY = maxH;
    cap.video.OutputGranularityX = cap.video.OutputGranularityY = step;
    cap.video.MinFrameInterval = minI;
    cap.video.MaxFrameInterval = maxI;
    return cap;
}

PinCapability AudioCap(int minRate, int maxRate, int minCh, int maxCh, int granularity)
{
    PinCapability cap;
    // The type is 44100 Hz, 16-bit mono whatever range is passed, so any other rate or channel
    // count in a result was written by the selection code.
    cap.type = MakeAudioMediaType(WAVE_FORMAT_PCM, 44100, 16, 1);
    cap.hasCaps = true;
    cap.audio.MinimumSampleFrequency = minRate;
    cap.audio.MaximumSampleFrequency = maxRate;
    cap.audio.MinimumChannels = minCh;
    cap.audio.MaximumChannels = maxCh;
    // One granularity serves both the rate and the channel count.
    cap.audio.SampleFrequencyGranularity = cap.audio.ChannelsGranularity = granularity;
    return cap;
}

// Dereferences without a check, so it is only for a type known to hold a VIDEOINFOHEADER, such as
// one just chosen from a video pin.
const VIDEOINFOHEADER &Vih(const OwnedMediaType &type)
{
    return *type.Format<VIDEOINFOHEADER>();
}

} // namespace

// Qt Test pairs each slot ending in _data with the slot of the same name and runs that once per
// row. There is no shared state: each test builds its own devices and pins.
class tst_rules : public QObject {
    Q_OBJECT

private slots:
    void instanceIds_data();
    void instanceIds();
    void separateAudioVendors_data();
    void separateAudioVendors();
    void namesMatch_data();
    void namesMatch();
    void sameNamedDevicesByPath();
    void deviceIdText_data();
    void deviceIdText();
    void deviceIdRejectsAndPrefers();

    void videoScoring();
    void videoTies();
    void videoWithoutCapabilityList();
    void audioScoring();
};

void tst_rules::instanceIds_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("id");
    // The expected text shows the steps: the prefix goes, the final part with the interface class
    // GUID goes, each remaining '#' becomes a backslash, and the letters are put in upper case.
    QTest::newRow("usb") << R"(\\?\usb#vid_0fd9&pid_0066&mi_00#7&2b1&0&0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\global)"
                         << S_OK << R"(USB\VID_0FD9&PID_0066&MI_00\7&2B1&0&0000)";
    // The other accepted prefix, with a bus other than USB. The part in braces is dropped without
    // having to be a real GUID.
    QTest::newRow("kernel prefix") << R"(\??\pci#ven_1cd7&dev_0010#4&1#{guid})" << S_OK << R"(PCI\VEN_1CD7&DEV_0010\4&1)";
    // There is nothing to split here, so the conversion fails, and the id is expected to be empty.
    // The next row fails although its parts are fine, because the prefix is required.
    QTest::newRow("no '#'") << R"(\\?\usb)" << E_FAIL << "";
    QTest::newRow("no prefix") << R"(usb#vid_0fd9#x#{guid})" << E_FAIL << "";
}

void tst_rules::instanceIds()
{
    QFETCH(QString, path);
    QFETCH(int, result);
    QFETCH(QString, id);
    std::u16string out;
    QCOMPARE(int(DevicePathToInstanceId(FromUtf8(path.toStdString()).c_str(), out)), result);
    QCOMPARE(QString::fromStdString(ToUtf8(out)), id);
    // Feeds the converted id to the vendor rule, which proves that the two agree on the form of
    // the text. The USB row holds vendor 0FD9, one of those with separate audio.
    if (result == S_OK && id.startsWith(QStringLiteral("USB")))
        QVERIFY(VendorHasSeparateAudio(out));
}

namespace {

// A minimal device for FindDeviceById, which takes any range and reads the name and path through
// the two functions passed to it.
struct NamedDevice {
    std::string name, path;
};

// Turns the iterator result into a pointer, null when nothing matched. It leads into devices, so
// that vector has to outlive its use.
const NamedDevice *findDevice(const std::vector<NamedDevice> &devices, const std::string &id)
{
    const auto found = FindDeviceById(
        devices.begin(), devices.end(), id, [](const NamedDevice &d) { return d.name; },
        [](const NamedDevice &d) { return d.path; });
    return found == devices.end() ? nullptr : &*found;
}

// Puts all the cases in one list, so a lookup has to pick the right device from among similar ones
// and not merely find the only one.
std::vector<NamedDevice> caseDevices()
{
    std::vector<NamedDevice> devices;
    for (const tvc::test::DeviceIdCase &c : tvc::test::deviceIdCases())
        devices.push_back({c.name, c.path});
    return devices;
}

} // namespace

void tst_rules::deviceIdText_data()
{
    // A row carries just the index of its case. The test function fetches the case again by that
    // index.
    QTest::addColumn<int>("index");
    for (size_t i = 0; i < tvc::test::deviceIdCases().size(); ++i)
        QTest::newRow(tvc::test::deviceIdCases()[i].row) << int(i);
}

// Each device's id reads back to it, is the text the capture plug-in always wrote, and an id the
// camera plug-in wrote (its name unescaped) still finds the device among all the others.
void tst_rules::deviceIdText()
{
    QFETCH(int, index);
    const tvc::test::DeviceIdCase &c = tvc::test::deviceIdCases()[size_t(index)];
    const std::vector<NamedDevice> devices = caseDevices();
    const std::string id = EncodeDeviceId(c.name, c.path);
    QCOMPARE(QString::fromStdString(id), QString::fromStdString(tvc::test::capturePluginId(c.name, c.path)));
    std::string name, path;
    QVERIFY(DecodeDeviceId(id, name, path));
    QCOMPARE(QString::fromStdString(name), QString::fromUtf8(c.name));
    QCOMPARE(QString::fromStdString(path), QString::fromUtf8(c.path));
    // Both spellings must lead to the same device: the escaped id checked above and the one with
    // its name unescaped.
    for (const std::string &stored : {id, tvc::test::cameraPluginId(c.name, c.path)}) {
        const NamedDevice *found = findDevice(devices, stored);
        QVERIFY2(found, stored.c_str());
        QCOMPARE(QString::fromStdString(found->name), QString::fromUtf8(c.name));
        QCOMPARE(QString::fromStdString(found->path), QString::fromUtf8(c.path));
    }
}

void tst_rules::deviceIdRejectsAndPrefers()
{
    std::string name, path;
    QVERIFY(!DecodeDeviceId("", name, path));
    // Without a colon there is no place to divide name from path, so the text is rejected and not
    // taken as a bare name.
    QVERIFY(!DecodeDeviceId("no separator", name, path));
    // A camera plug-in's id whose name holds a colon splits at its last one.
    QVERIFY(DecodeDeviceId("Integrated Camera: Integrated C:/dev/video0", name, path));
    QCOMPARE(QString::fromStdString(name), QStringLiteral("Integrated Camera: Integrated C"));
    QCOMPARE(QString::fromStdString(path), QStringLiteral("/dev/video0"));
    // A path written with a colon of its own still names its device.
    const std::vector<NamedDevice> devices{{"Cam", "synthetic:one"}, {"Cam:synthetic", "two"}};
    // Split at its last colon this reads as name "Cam:synthetic" and path "one", which no device
    // has: the second device's path is "two". The text is still the first device's name and path
    // joined by a colon, and that settles it.
    QCOMPARE(QString::fromStdString(findDevice(devices, "Cam:synthetic:one")->path), QStringLiteral("synthetic:one"));
    // Of two devices an id could name, the one whose own id it is wins.
    QCOMPARE(QString::fromStdString(findDevice(devices, "Cam#3Asynthetic:two")->path), QStringLiteral("two"));
    const std::vector<NamedDevice> both{{"A", "B:C"}, {"A:B", "C"}};
    // The text equals name, colon and path for both devices. Splitting at the last colon gives
    // "A:B" and "C", so the second device wins even though it is listed later.
    QCOMPARE(QString::fromStdString(findDevice(both, "A:B:C")->name), QStringLiteral("A:B"));
    // The path decodes to "synthetic:one", which does exist, but under another name. A matching
    // path alone is not enough.
    QVERIFY(!findDevice(devices, "Other:synthetic#3Aone"));
}

void tst_rules::separateAudioVendors_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("separate");
    QTest::newRow("Elgato USB") << R"(USB\VID_0FD9&PID_0066)" << true;
    QTest::newRow("3842") << R"(USB\VID_3842&PID_1)" << true;
    // The vendor is recognised even with no product part after it.
    QTest::newRow("0B05") << R"(USB\VID_0B05)" << true;
    QTest::newRow("Logitech") << R"(USB\VID_046D&PID_0825)" << false;
    // Only three digits of a listed vendor: a partial vendor does not count.
    QTest::newRow("short vendor") << R"(USB\VID_0FD)" << false;
    QTest::newRow("PCI 1CD7") << R"(PCI\VEN_1CD7&DEV_0010)" << true;
    // The last four digits of SUBSYS are the subsystem vendor, so 00011CFA matches although the
    // chip's own vendor, 8086, is not listed. The next row has the same digits in the device half
    // and must not match.
    QTest::newRow("SUBSYS ends 1CFA") << R"(PCI\VEN_8086&DEV_0001&SUBSYS_00011CFA&REV_01\4&1)" << true;
    QTest::newRow("SUBSYS begins 1CFA") << R"(PCI\VEN_8086&DEV_0001&SUBSYS_1CFA0001&REV_01\4&1)" << false;
    // The same subsystem value as in the matching row. It is ignored because the id does not begin
    // with PCI.
    QTest::newRow("no PCI prefix") << R"(HDAUDIO\SUBSYS_00011CFA)" << false;
}

void tst_rules::separateAudioVendors()
{
    QFETCH(QString, id);
    QFETCH(bool, separate);
    QCOMPARE(VendorHasSeparateAudio(FromUtf8(id.toStdString())), separate);
}

void tst_rules::namesMatch_data()
{
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("audio");
    QTest::addColumn<bool>("match");
    QTest::newRow("(video)/(audio)") << "Game Capture (Video) HD60" << "Game Capture (Audio) HD60" << true;
    QTest::newRow("final word") << "Cam Link Video" << "Cam Link Audio" << true;
    // The multiview ending is disregarded, so the plain audio name matches.
    QTest::newRow("multiview") << "Capture / Multiview" << "Capture" << true;
    // A leading HDMI gets no such treatment, and the two names stay different.
    QTest::newRow("HDMI and a space") << "HDMI Capture" << "Capture" << false;
    QTest::newRow("different") << "Cam Link" << "Microphone" << false;
}

void tst_rules::namesMatch()
{
    QFETCH(QString, video);
    QFETCH(QString, audio);
    QFETCH(bool, match);
    // The c_str pointers belong to temporary strings that live until the whole comparison has been
    // evaluated, so the call must not keep them.
    QCOMPARE(DeviceNamesMatch(FromUtf8(video.toStdString()).c_str(), FromUtf8(audio.toStdString()).c_str()), match);
    QVERIFY(!DeviceNamesMatch(nullptr, u"x"));
}

void tst_rules::sameNamedDevicesByPath()
{
    const std::vector<std::pair<std::u16string, std::u16string>> devices = {
        {u"Cam", u"/a"}, {u"Other", u"/o"}, {u"Cam", u"/b"}, {u"Tail", u"/t"}};
    // Two devices are called Cam, at indexes 0 and 2, and the path decides between them. The
    // result is an index into the list.
    QCOMPARE(SelectDevice(devices, u"Cam", u"/b"), 2);
    QCOMPARE(SelectDevice(devices, u"Cam", u"/a"), 0);
    // The path fits neither Cam, so the name alone decides, and the last device with that name is
    // taken: 2, not 0.
    QCOMPARE(SelectDevice(devices, u"Cam", u"/none"), 2);
    QCOMPARE(SelectDevice(devices, u"", u"/o"), 1);
    QCOMPARE(SelectDevice(devices, u"", u""), 3);
    // A name that no device carries gives -1 and not the last device in the list.
    QCOMPARE(SelectDevice(devices, u"Missing", u""), -1);
}

void tst_rules::videoScoring()
{
    ListFilter filter(std::make_unique<ListPin>(
        MEDIATYPE_Video, std::vector<PinCapability>{VideoCap(VideoFormat::YUY2, 640, 480, 1920, 1080, 8, 333333, 666666)}));
    VideoConfig config;
    // The size is one more than a reachable one in each direction. From 640 in steps of 8 the
    // width 1280 is 80 steps away, and from 480 the height 720 is 30, so 1281x721 comes down to
    // 1280x720.
    config.cx = 1281;
    config.cy = 721;
    config.frameInterval = 333334;
    OwnedMediaType chosen;
    QVERIFY(GetClosestVideoMediaType(&filter, config, chosen));
    QCOMPARE(Vih(chosen).bmiHeader.biWidth, 1280);
    QCOMPARE(Vih(chosen).bmiHeader.biHeight, 720);
    // Within 1 of the type's own interval: the type keeps it.
    QCOMPARE(Vih(chosen).AvgTimePerFrame, int64_t(333333));
    // The size request is still 1281x721, so only the sign of the height changes. The interval of
    // 500000 lies between 333333 and 666666 and is far from the type's own, so it is written into
    // the result as asked.
    config.flipped = true;
    config.frameInterval = 500000;
    QVERIFY(GetClosestVideoMediaType(&filter, config, chosen));
    QCOMPARE(Vih(chosen).bmiHeader.biHeight, -720);
    QCOMPARE(Vih(chosen).AvgTimePerFrame, int64_t(500000));
    // A format the pin does not have chooses nothing.
    config.internalFormat = VideoFormat::NV12;
    // The pin offers YUY2 alone. A named format is a requirement and not a preference, so no near
    // substitute is chosen.
    QVERIFY(!GetClosestVideoMediaType(&filter, config, chosen));
}

void tst_rules::videoTies()
{
    // Runs one fixed request, 640x480 at 333333, against a list and returns the chosen format and
    // sample size. The format tells the entries apart when formats differ, the sample size when
    // they do not.
    auto pick = [](std::vector<PinCapability> caps) {
        ListFilter filter(std::make_unique<ListPin>(MEDIATYPE_Video, std::move(caps)));
        VideoConfig config;
        config.cx = 640;
        config.cy = 480;
        config.frameInterval = 333333;
        OwnedMediaType chosen;
        // Stays Any if nothing is chosen, which matches none of the expected formats.
        VideoFormat format = VideoFormat::Any;
        if (GetClosestVideoMediaType(&filter, config, chosen))
            GetMediaTypeVFormat(chosen.get(), format);
        return std::make_pair(format, chosen->lSampleSize);
    };
    // Both entries fit the request equally well and YUY2 is listed first, so NV12 can win only by
    // the preference among formats. The pair below does the same for MJPEG over XRGB.
    QCOMPARE(pick({VideoCap(VideoFormat::YUY2, 640, 480, 640, 480, 1, 333333, 333333),
                   VideoCap(VideoFormat::NV12, 640, 480, 640, 480, 1, 333333, 333333)})
                 .first,
             VideoFormat::NV12);
    QCOMPARE(pick({VideoCap(VideoFormat::XRGB, 640, 480, 640, 480, 1, 333333, 333333),
                   VideoCap(VideoFormat::MJPEG, 640, 480, 640, 480, 1, 333333, 333333)})
                 .first,
             VideoFormat::MJPEG);
    // Equal scores: the first enumerated stays.
    QCOMPARE(pick({VideoCap(VideoFormat::YUY2, 640, 480, 640, 480, 1, 333333, 333333),
                   VideoCap(VideoFormat::YUY2, 320, 240, 640, 480, 1, 333333, 333333)})
                 .second,
             uint32_t(640 * 480 * 2));
    // The same two entries in reverse order. Both reach 640x480, but the sample size expected is
    // the 320x240 type's own, 153600 against 614400 above, which shows that the first entry was
    // kept.
    QCOMPARE(pick({VideoCap(VideoFormat::YUY2, 320, 240, 640, 480, 1, 333333, 333333),
                   VideoCap(VideoFormat::YUY2, 640, 480, 640, 480, 1, 333333, 333333)})
                 .second,
             uint32_t(320 * 240 * 2));
}

void tst_rules::videoWithoutCapabilityList()
{
    // Types alone: one frame at 59.94 per second and the header's size.
    PinCapability only = VideoCap(VideoFormat::NV12, 800, 600, 800, 600, 1, 0, 0);
    VideoCaps caps;
    QVERIFY(MakeVideoCaps(only.type.get(), nullptr, caps));
    // Intervals are in units of 100 ns: 10000000 / 59.94 is 166833 after truncation.
    QCOMPARE(caps.minInterval, int64_t(166833));
    QCOMPARE(caps.maxCX, 800);
    // A zero minimum size takes the header's size as a fixed range.
    VIDEO_STREAM_CONFIG_CAPS zero;
    // Only the maximum is raised, to show that it is not used: the height expected below is 600
    // from the header and not 1080. With minimum and maximum equal, a step of 1 changes nothing.
    zero.MaxOutputSizeCX = 1920;
    zero.MaxOutputSizeCY = 1080;
    QVERIFY(MakeVideoCaps(only.type.get(), &zero, caps));
    QCOMPARE(caps.minCX, 800);
    QCOMPARE(caps.maxCY, 600);
    QCOMPARE(caps.granularityCX, 1);

    // The last argument makes GetCapabilities fail, so the choice has to come from the enumerated
    // type. The interval asked for below is the one MakeVideoCaps gives such a type.
    ListFilter filter(std::make_unique<ListPin>(MEDIATYPE_Video, std::vector<PinCapability>{only}, true));
    VideoConfig config;
    config.cx = 800;
    config.cy = 600;
    config.frameInterval = 166833;
    OwnedMediaType chosen;
    QVERIFY(GetClosestVideoMediaType(&filter, config, chosen));

    // Audio has no such fallback. The range would cover 48000 Hz stereo, yet without a capability
    // list nothing is chosen.
    ListFilter audio(std::make_unique<ListPin>(MEDIATYPE_Audio, std::vector<PinCapability>{AudioCap(8000, 48000, 1, 2, 1)}, true));
    AudioConfig request;
    request.sampleRate = 48000;
    request.channels = 2;
    QVERIFY(!GetClosestAudioMediaType(&audio, request, chosen));
}

void tst_rules::audioScoring()
{
    // The granularity is 0 for both rate and channels, and the request at the top of both ranges
    // must still be met.
    ListFilter filter(std::make_unique<ListPin>(MEDIATYPE_Audio, std::vector<PinCapability>{AudioCap(44100, 48000, 1, 2, 0)}));
    AudioConfig request;
    request.sampleRate = 48000;
    request.channels = 2;
    OwnedMediaType chosen;
    QVERIFY(GetClosestAudioMediaType(&filter, request, chosen));
    const WAVEFORMATEX *wfx = chosen.Format<WAVEFORMATEX>();
    QCOMPARE(int(wfx->nChannels), 2);
    QCOMPARE(wfx->nSamplesPerSec, 48000u);
    // The derived fields have to follow the new rate and channels. The listed type has 2 bytes per
    // block and 88200 per second; two 16-bit channels make 4 bytes, and 4 * 48000 is 192000.
    QCOMPARE(wfx->nAvgBytesPerSec, uint32_t(wfx->nBlockAlign) * 48000u);
    QCOMPARE(int(wfx->nBlockAlign), 4);

    // Stereo is asked of a pin that has one channel only. The closest type is returned with 1
    // channel, so the caller must read the count from the result and not assume its request was
    // met.
    ListFilter mono(std::make_unique<ListPin>(MEDIATYPE_Audio, std::vector<PinCapability>{AudioCap(44100, 48000, 1, 1, 1)}));
    QVERIFY(GetClosestAudioMediaType(&mono, request, chosen));
    QCOMPARE(int(chosen.Format<WAVEFORMATEX>()->nChannels), 1);

    // The format is different: the pin lists PCM alone, and a request for float fails instead of
    // settling for it.
    request.format = AudioFormat::WaveFloat;
    QVERIFY(!GetClosestAudioMediaType(&filter, request, chosen));
}

TVC_TEST_MAIN_APP(QCoreApplication, tst_rules)
#include "tst_rules.moc"
