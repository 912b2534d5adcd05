// The capture settings' rules without a device: member reads, the restart comparison, device ids,
// capability matching, the buffering default and the format names.

#include "CaptureSettings.h"
#include "GetJsonValue.h"

#include "TestEnvironment.h"

#include <QtTest>

using nlohmann::json;
using DShow::VideoFormat;

// Checks the functions that interpret capture settings, feeding them literal values and a
// hand-built capability list instead of a camera. Most tests are tables: QtTest runs the slot once
// for each row of the _data slot of the same name, and QFETCH takes the columns by name and type.
// Settings travel through the tables as JSON text and formats as plain integers, which the test
// slots turn into the real types.
class tst_capture_settings : public QObject {
    Q_OBJECT

private slots:
    void jsonValues();
    void restart_data();
    void restart();
    void deviceIds_data();
    void deviceIds();
    void intervals_data();
    void intervals();
    void buffering_data();
    void buffering();
    void namesAndColours();
};

void tst_capture_settings::jsonValues()
{
    const json value = json::parse(R"({"b":true,"i":-7,"u":4000000000,"f":30.0,"s":"30","n":null})");
    QCOMPARE(GetJsonValue(value, "b", false), true);
    // The default's type decides what is accepted: a member of another JSON type, or one out of
    // range, gives the default back instead of a converted value.
    QCOMPARE(GetJsonValue(value, "i", 0), -7);
    QCOMPARE(GetJsonValue(value, "u", 5), 5); // beyond int
    QCOMPARE(GetJsonValue<int64_t>(value, "u", 5), int64_t(4000000000));
    // The parser stores 30.0 as a floating-point number, so even a whole value written with a
    // fraction is refused.
    QCOMPARE(GetJsonValue(value, "f", 1), 1);   // a fraction is no integer
    QCOMPARE(GetJsonValue(value, "s", 1), 1);   // nor is a text
    QCOMPARE(GetJsonValue(value, "i", true), true); // nor a boolean
    // A literal as the default still yields a std::string, not a pointer.
    QCOMPARE(GetJsonValue(value, "s", "x"), std::string("30"));
    QCOMPARE(GetJsonValue(value, "n", "x"), std::string("x"));
    QCOMPARE(GetJsonValue(value, "missing", 9), 9);
    // A value that is no object has no members to look up; the default comes back and nothing is
    // thrown.
    QCOMPARE(GetJsonValue(json::array({1}), "i", 3), 3);
}

void tst_capture_settings::restart_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("restart");
    const QString base = QStringLiteral(R"({"video_device_id":"Cam:/p","flip_vertically":false,"color_range":"partial"})");
    QTest::newRow("nothing before") << QString() << base << true;
    QTest::newRow("same") << base << base << false;
    QTest::newRow("colour range") << base << R"({"video_device_id":"Cam:/p","flip_vertically":false,"color_range":"full"})"
                                  << false;
    // This row also leaves out color_range, so neither the new keys nor the missing one count.
    QTest::newRow("render keys added") << base
                                       << R"({"video_device_id":"Cam:/p","flip_vertically":false,"video_delay":true,
                                              "video_delay_ms":300,"color_space":"709","deactivate_when_not_showing":1})"
                                       << false;
    QTest::newRow("flip") << base << R"({"video_device_id":"Cam:/p","flip_vertically":true,"color_range":"partial"})"
                          << true;
    QTest::newRow("key added") << base
                               << R"({"video_device_id":"Cam:/p","flip_vertically":false,"color_range":"partial","res_type":1})"
                               << true;
    // flip_vertically and color_range are both gone; the first is what forces the restart, since a
    // missing color_range made no difference above.
    QTest::newRow("key removed") << base << R"({"video_device_id":"Cam:/p"})" << true;
    // Without color_range both sides have two keys, so comparing only the number of keys would
    // miss this change.
    QTest::newRow("same count, other key") << base << R"({"video_device_id":"Cam:/p","buffering":0})" << true;
}

void tst_capture_settings::restart()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, restart);
    // json::parse throws on empty text, so the first start is passed as a null value instead.
    const json oldSettings = before.isEmpty() ? json() : json::parse(before.toStdString());
    QCOMPARE(capture::SettingsNeedRestart(oldSettings, json::parse(after.toStdString())), restart);
}

void tst_capture_settings::deviceIds_data()
{
    QTest::addColumn<QString>("encoded");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::newRow("plain") << "Cam:/dev/v4l/by-path/usb-0" << true << "Cam" << "/dev/v4l/by-path/usb-0";
    // The split happens at the bare colon, before unescaping: #3A becomes a colon and #22 becomes
    // the hash sign itself.
    QTest::newRow("escapes") << "A#3AB:x#22y#3Az" << true << "A:B" << "x#y:z";
    // An older camera plug-in left a colon of the name unescaped: the path follows the last one.
    QTest::newRow("colon in an unescaped name") << "Integrated Camera: Integrated C:/dev/v4l/by-path/pci-0#3A1"
                                                << true << "Integrated Camera: Integrated C" << "/dev/v4l/by-path/pci-0:1";
    // #3A has to be decoded before #22, or both in one pass. Turning #22 into a hash first would
    // give #3A, which a second step would wrongly make a colon.
    QTest::newRow("escape made of escapes") << "#223A:p" << true << "#3A" << "p";
    QTest::newRow("empty name") << ":path" << true << "" << "path";
    QTest::newRow("no colon") << "Cam" << false << "" << "";
    QTest::newRow("empty") << "" << false << "" << "";
}

void tst_capture_settings::deviceIds()
{
    QFETCH(QString, encoded);
    QFETCH(bool, accepted);
    QFETCH(QString, name);
    QFETCH(QString, path);
    const auto id = capture::DecodeDeviceId(encoded.toStdString());
    QCOMPARE(bool(id), accepted);
    // Only an accepted id may be dereferenced; for rejected rows the name and path columns are not
    // looked at.
    if (id) {
        QCOMPARE(QString::fromStdU16String(id->name), name);
        QCOMPARE(QString::fromStdU16String(id->path), path);
    }
}

void tst_capture_settings::intervals_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("format");
    // Frame intervals are in DirectShow's units of 100 ns, so 333333 is about 30 frames a second.
    QTest::addColumn<qint64>("wanted");
    QTest::addColumn<bool>("matched");
    QTest::addColumn<bool>("formatMatched");
    QTest::addColumn<qint64>("best");
    // Capabilities: YUY2 1920x1080 at 333333..666666, NV12 640..1280 x 480..720 at 166667..333333.
    QTest::newRow("inside") << 1920 << 0 << qint64(333333) << true << true << qint64(333333);
    // An interval may miss the range by up to 20 units: 666666 + 20 = 666686 still matches, and
    // the best interval is pulled back to the range's end.
    QTest::newRow("20 above the maximum") << 1920 << 301 << qint64(666686) << true << true << qint64(666666);
    // One unit further the interval no longer matches, but size and format do, so the nearest
    // usable interval is still reported.
    QTest::newRow("21 above the maximum") << 1920 << 301 << qint64(666687) << false << true << qint64(666666);
    QTest::newRow("20 below the minimum") << 1920 << 0 << qint64(333313) << true << true << qint64(333333);
    QTest::newRow("21 below the minimum") << 1920 << 0 << qint64(333312) << false << true << qint64(333333);
    // With -1 no interval is asked for, and the capability's shortest one, 333333, is chosen.
    QTest::newRow("default interval") << 1920 << 0 << qint64(-1) << true << true << qint64(333333);
    // The size fits but the format does not; INT64_MAX remains when no capability offers an
    // interval.
    QTest::newRow("other format") << 1920 << 201 << qint64(333333) << false << false << qint64(INT64_MAX);
    // 1280x720 is the largest size of the NV12 range, so the upper bounds are inclusive; 200000
    // lies inside the interval range and stays as it is.
    QTest::newRow("inside a range") << 1280 << 0 << qint64(200000) << true << true << qint64(200000);
    QTest::newRow("no size fits") << 2000 << 0 << qint64(333333) << false << false << qint64(INT64_MAX);
    QTest::newRow("H264 on an any-format capability") << 3840 << 401 << qint64(333333) << true << true << qint64(333333);
}

void tst_capture_settings::intervals()
{
    QFETCH(int, width);
    QFETCH(int, format);
    QFETCH(qint64, wanted);
    QFETCH(bool, matched);
    QFETCH(bool, formatMatched);
    QFETCH(qint64, best);
    DShow::VideoDevice device;
    // Each entry gives the smallest size, the largest size, two further values of 1, the shortest
    // and longest interval, and the format.
    device.caps.push_back({1920, 1080, 1920, 1080, 1, 1, 333333, 666666, VideoFormat::YUY2});
    device.caps.push_back({640, 480, 1280, 720, 1, 1, 166667, 333333, VideoFormat::NV12});
    device.caps.push_back({3840, 2160, 3840, 2160, 1, 1, 333333, 333333, VideoFormat::Any});
    // The table holds only the width; any width other than 1920 and 3840 gets 720, so the row with
    // 2000 fails on its width alone.
    const int height = width == 1920 ? 1080 : width == 3840 ? 2160 : 720;
    const capture::CapsMatch match = capture::MatchVideoCaps(device, width, height, VideoFormat(format), wanted);
    QCOMPARE(match.matched, matched);
    QCOMPARE(match.formatMatched, formatMatched);
    QCOMPARE(qint64(match.bestInterval), best);
}

void tst_capture_settings::buffering_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("buffered");
    QTest::newRow("H264") << "Cam" << 401 << true;
    // The same name as in the row before, so here the format alone decides.
    QTest::newRow("MJPEG") << "Cam" << 400 << false;
    // Upper-case FACECAM is found too, so the name is compared without regard to case.
    QTest::newRow("Elgato Facecam") << "Elgato FACECAM Pro" << 301 << true;
    // The maker's name is not enough: without Facecam in it, the same format stays unbuffered.
    QTest::newRow("elgato alone") << "Elgato Cam Link" << 301 << false;
    QTest::newRow("stream engine") << "AVerMedia Stream Engine" << 0 << true;
}

void tst_capture_settings::buffering()
{
    QFETCH(QString, name);
    QFETCH(int, format);
    QFETCH(bool, buffered);
    DShow::VideoConfig config;
    config.name = name.toStdU16String();
    config.format = VideoFormat(format);
    QCOMPARE(capture::IsBufferedByDefault(config), buffered);
}

void tst_capture_settings::namesAndColours()
{
    QCOMPARE(capture::VideoFormatName(VideoFormat::HDYC), std::string("HDYC"));
    // A value without a name keeps its number in the text, so a log still tells which one it was;
    // the audio variant below gives the bare number.
    QCOMPARE(capture::VideoFormatName(VideoFormat(204)), std::string("UNKNOWN_FORMAT(204)"));
    QCOMPARE(capture::AudioFormatName(DShow::AudioFormat::MPGA), std::string("MPGA"));
    QCOMPARE(capture::AudioFormatName(DShow::AudioFormat(7)), std::string("7"));
    QCOMPARE(capture::AudioModeName(1), std::string("DirectSound"));
    QCOMPARE(capture::AudioModeName(2), std::string("WaveOut"));
    QCOMPARE(capture::AudioModeName(3), std::string());
    QCOMPARE(capture::ColorSpaceOf("709", VideoFormat::YUY2), 2);
    // A colour space named in the settings wins over the format.
    QCOMPARE(capture::ColorSpaceOf("601", VideoFormat::HDYC), 1);
    QCOMPARE(capture::ColorSpaceOf("", VideoFormat::HDYC), 2);
    // 2020 has no result of its own: with NV12 it ends at 1, the value that 601 gives.
    QCOMPARE(capture::ColorSpaceOf("2020", VideoFormat::NV12), 1);
    QCOMPARE(capture::ColorRangeOf("FULL"), 2);
    QCOMPARE(capture::ColorRangeOf("Partial"), 1);
    // Case is ignored above, but other words are not: limited is no synonym of partial and gives
    // 0.
    QCOMPARE(capture::ColorRangeOf("limited"), 0);
}

TVC_TEST_GUILESS_MAIN(tst_capture_settings)
#include "tst_capture_settings.moc"
