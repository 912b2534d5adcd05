// The camera source's virtual background: the renderer settings that the "segmentation" keys
// give, the picture drawn into the frame (parts, flips, paths), and end to end a synthetic
// camera showing a portrait over a plain canvas through its effect session.
#include "NamedEvent.h"
#include "ObsPluginModule.h"
#include "ObsSourceImage.h"
#include "ObsTestStartup.h"
#include "ObsTestVideo.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "obs-ext-properties.h"
#include "virtual-background.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QtTest>

#include <nlohmann/json.hpp>
#include <obs.hpp>

#include <cmath>
#include <functional>

namespace {

// The ffmpeg commands below spell these colours out again as hex text, so a change here must be
// made there too. Any two of them differ by at least 96 in some channel, so the tolerances of 3
// and 12 cannot take one for another.
const QColor kCanvas(0x30, 0x60, 0xA0);
const QColor kPictureLeft(0xC0, 0x20, 0x40);
const QColor kPictureRest(0x20, 0xC0, 0x40);

// Blocks until ffmpeg has ended. QProcess::execute gives a negative number when the program cannot
// be started or crashes, so a machine without ffmpeg also yields false.
bool makePicture(const QString &path)
{
    // The folder has to be there first, since ffmpeg does not create it for its output file.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The left third of the picture is one colour, the rest another.
    return QProcess::execute(QStringLiteral("ffmpeg"),
                             {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                              "color=c=0x20C040:s=960x540,drawbox=x=0:y=0:w=320:h=540:color=0xC02040:t=fill",
                              "-frames:v", "1", path})
           == 0;
}

// Returns a new reference that the caller must release; the callers here hand it to an
// OBSDataAutoRelease. By the rows below, type 1 is origin, 2 removed, 3 a resource and 0 nothing
// chosen.
obs_data_t *segmentation(int selectType)
{
    obs_data_t *settings = obs_data_create();
    obs_data_set_string(settings, "method", "segmentation");
    obs_data_set_int(settings, "background_select_type", selectType);
    obs_data_set_int(settings, "is_temp_origin", 0);
    return settings;
}

// Compares channel by channel, the tolerance included, and leaves alpha out: a fully transparent
// pixel of the right colour passes, so checks that depend on opacity read qAlpha themselves.
bool near(QRgb pixel, const QColor &colour, int tolerance)
{
    return std::abs(qRed(pixel) - colour.red()) <= tolerance && std::abs(qGreen(pixel) - colour.green()) <= tolerance
           && std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// The luminance variance of a block of the picture.
double variance(const QImage &image, const QRect &block)
{
    // Uses the mean of the squares less the square of the mean: for the values 10 and 20 that is
    // 250 - 225 = 25. The block must lie inside the image and not be empty, or the division by
    // count has nothing to divide by.
    double sum = 0, squares = 0;
    int count = 0;
    // QRect's bottom() and right() are the last row and column inside the block, hence the
    // inclusive comparisons.
    for (int y = block.top(); y <= block.bottom(); ++y)
        for (int x = block.left(); x <= block.right(); ++x) {
            const double l = qGray(image.pixel(x, y));
            sum += l;
            squares += l * l;
            ++count;
        }
    const double mean = sum / count;
    return squares / count - mean * mean;
}

// The notifications (message numbers) a source raised.
struct Notices {
    // Held for every access to the two lists, as the signal may be raised on another thread than
    // the one that runs the test.
    QMutex mutex;
    // Both lists grow by one entry for each notification, so the same index in seen and codes
    // belongs to the same one.
    QList<int> seen;
    QList<int> codes;
    explicit Notices(obs_source_t *source)
        : m_source(source)
    {
        // The handler keeps the address of this object, which therefore has to stay where it is
        // until the destructor disconnects it.
        signal_handler_connect(obs_source_get_signal_handler(source), "source_notify", &Notices::raised, this);
    }
    ~Notices()
    {
        // libobs finds the connection by name, callback and data, so all three must equal those
        // given on connecting. The source is held without a reference and has to outlive this
        // object.
        signal_handler_disconnect(obs_source_get_signal_handler(m_source), "source_notify", &Notices::raised, this);
    }
    int count(int message)
    {
        QMutexLocker lock(&mutex);
        return int(seen.count(message));
    }
    // Gives the code of the newest notification whatever its message number, or -1 when none has
    // come yet.
    int lastCode()
    {
        QMutexLocker lock(&mutex);
        return codes.isEmpty() ? -1 : codes.last();
    }

private:
    // Static because libobs calls a plain function pointer; the object comes back through data.
    static void raised(void *data, calldata_t *cd)
    {
        auto *self = static_cast<Notices *>(data);
        QMutexLocker lock(&self->mutex);
        self->seen << int(calldata_int(cd, "message"));
        self->codes << int(calldata_int(cd, "sub_code"));
    }
    obs_source_t *m_source;
};

// A BGRA frame of one colour with one alpha.
std::vector<std::uint8_t> frame(int width, int height, QColor colour, int alpha)
{
    // The conversion to size_t comes before the multiplication, so the product is not formed in
    // int. Rows follow each other without padding, which makes the stride width * 4.
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = std::uint8_t(colour.blue());
        pixels[i + 1] = std::uint8_t(colour.green());
        pixels[i + 2] = std::uint8_t(colour.red());
        pixels[i + 3] = std::uint8_t(alpha);
    }
    return pixels;
}

// The colour returned has QColor's own opaque alpha, so it compares equal to the constants above
// whatever the pixel's alpha is; that one goes out through the pointer. The point must lie inside
// the frame, as nothing checks it.
QColor at(const std::vector<std::uint8_t> &pixels, int width, int x, int y, int *alpha = nullptr)
{
    const std::uint8_t *p = pixels.data() + (std::size_t(y) * width + x) * 4;
    if (alpha)
        *alpha = p[3];
    return QColor(p[2], p[1], p[0]);
}

} // namespace

// Qt Test runs the slots in the order they are declared, each with the rows of its _data function
// where it has one. The slots up to videoPlaysByTheClock call the settings reader, the compositor
// and the picture reader directly, and cameraShowsItsBackground then drives all of it through a
// real source.
class TestVirtualBackground : public QObject {
    Q_OBJECT
    tvc::test::ObsTestStartup m_obs;
    // Made once in initTestCase; cameraShowsItsBackground copies it into the configuration folder.
    QString m_picture;

private slots:
    // The order matters: the camera list is on disk before the module is loaded, and libobs and
    // its video are up before that too. A failing check in here makes Qt Test skip the other
    // slots.
    void initTestCase()
    {
        m_picture = tvc::test::TestEnvironment::root() + QStringLiteral("/mine/left-third.png");
        QVERIFY(makePicture(m_picture));
        const QString portrait = QStringLiteral("/usr/share/talvo-test-pictures/astronaut.png");
        QVERIFY2(QFile::exists(portrait), "test pictures missing: run scripts/setup.sh");
        // The portrait at the frame's height in the middle of a plain canvas.
        const nlohmann::json cameras = {
            {"cameras",
             {{{"name", "Portrait"},
               {"still", true},
               {"picture", "movie=" + portrait.toStdString()
                               + ",scale=720:720[fg];color=c=0x3060A0:size=1280x720:rate=30[bg];"
                                 "[bg][fg]overlay=280:0,format=pix_fmts=yuyv422[out]"},
               {"capabilities", {{{"format", "YUY2"}, {"width", 1280}, {"height", 720}}}}}}}};
        QFile file(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/synthetic-cameras.json"));
        QVERIFY(QDir().mkpath(tvc::test::TestEnvironment::userFolder()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(cameras.dump()));
        // Closing flushes the buffer, so a reader that opens the list later finds the whole JSON.
        file.close();
        QVERIFY2(m_obs.start(), "libobs needs an X display");
        QCOMPARE(tvc::test::resetTestVideo(1280, 720), int(OBS_VIDEO_SUCCESS));
        QVERIFY(tvc::test::loadPluginModule(tvc::test::treePathUtf8(TVC_PLUGIN_DIR), tvc::test::treePathUtf8(TVC_PLUGIN_DATA_DIR), "win-dshow"));
    }

    void cleanupTestCase()
    {
        // Taken down in the reverse order of initTestCase.
        tvc::test::shutdownObs();
        m_obs.stop();
    }

    // ---- what the renderer is told
    void rendererSettings_data()
    {
        // The expected text is compared byte for byte, so it has its keys in alphabetical order
        // and no spaces.
        QTest::addColumn<int>("selectType");
        QTest::addColumn<int>("tempOrigin");
        QTest::addColumn<bool>("blurEnable");
        QTest::addColumn<int>("blur");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("origin blurred") << 1 << 0 << true << 50
                                        << QByteArray(R"({"blur":50,"blur_enable":true,"vb_enable":true,"vb_select_type":1})");
        QTest::newRow("origin") << 1 << 0 << false << 0
                                << QByteArray(R"({"blur":0,"blur_enable":false,"vb_enable":true,"vb_select_type":1})");
        // With the background removed there is nothing to blur, yet the strength 50 is still
        // passed on.
        QTest::newRow("removed") << 2 << 0 << false << 50
                                 << QByteArray(R"({"blur":50,"blur_enable":false,"vb_enable":true,"vb_select_type":2})");
        // To the renderer a resource is the same as removed, type 2: it cuts the person out, and
        // the picture is put behind afterwards by Composite. Blur is therefore reported off
        // although the key asks for it, while its strength stays 20.
        QTest::newRow("resource") << 3 << 0 << true << 20
                                  << QByteArray(R"({"blur":20,"blur_enable":false,"vb_enable":true,"vb_select_type":2})");
        // The pressed preview overrides the choice: type 3 becomes 1, and blur goes out as off and
        // 0 in spite of true and 20.
        QTest::newRow("pressed preview") << 3 << 1 << true << 20
                                         << QByteArray(R"({"blur":0,"blur_enable":false,"vb_enable":true,"vb_select_type":1})");
        // Type 0 is the one row here that switches the whole effect off.
        QTest::newRow("nothing chosen") << 0 << 0 << false << 0
                                        << QByteArray(R"({"blur":0,"blur_enable":false,"vb_enable":false,"vb_select_type":0})");
    }
    void rendererSettings()
    {
        QFETCH(int, selectType);
        QFETCH(int, tempOrigin);
        QFETCH(bool, blurEnable);
        QFETCH(int, blur);
        OBSDataAutoRelease settings = segmentation(selectType);
        // Replaces the 0 that segmentation() has put there.
        obs_data_set_int(settings, "is_temp_origin", tempOrigin);
        obs_data_set_bool(settings, "blur_enable", blurEnable);
        obs_data_set_int(settings, "blur", blur);
        QFETCH(QByteArray, expected);
        QCOMPARE(QByteArray::fromStdString(SegmentationKeys::read(settings).rendererSettings()), expected);
    }

    // ---- the picture drawn into the frame
    void composite_data()
    {
        // Points are pixels of a 160 x 90 frame, src and dst fractions of the picture and of the
        // frame. Stretched over the whole frame, the picture changes colour at column 160 / 3,
        // about 53, so x = 10 and x = 150 lie on either side.
        QTest::addColumn<bool>("horizontalFlip");
        QTest::addColumn<bool>("verticalFlip");
        QTest::addColumn<QRectF>("src");
        QTest::addColumn<QRectF>("dst");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QColor>("expected");
        QTest::addColumn<int>("alpha");
        const QRectF whole(0, 0, 1, 1);
        QTest::newRow("whole, left") << false << false << whole << whole << QPoint(10, 10) << kPictureLeft << 255;
        QTest::newRow("whole, right") << false << false << whole << whole << QPoint(150, 10) << kPictureRest << 255;
        // Mirrored, column 10 takes its colour from about column 90 of the 96 in the picture, and
        // column 150 from about column 6.
        QTest::newRow("mirrored, left") << true << false << whole << whole << QPoint(10, 10) << kPictureRest << 255;
        QTest::newRow("mirrored, right") << true << false << whole << whole << QPoint(150, 80) << kPictureLeft << 255;
        // All rows of the picture are alike, so this row checks that a vertical flip leaves left
        // and right as they were.
        QTest::newRow("upside down keeps columns") << false << true << whole << whole << QPoint(10, 80) << kPictureLeft
                                                   << 255;
        // The left sixth of the picture is all of its first colour, stretched over the frame.
        QTest::newRow("part of the picture") << false << false << QRectF(0, 0, 1.0 / 6, 1) << whole << QPoint(150, 50)
                                             << kPictureLeft << 255;
        // src counts on the picture as stored: its right half, columns 48 to 95, is all
        // kPictureRest however it is turned. Were the picture mirrored before the part is cut out,
        // column 150 would show kPictureLeft.
        QTest::newRow("right part, mirrored") << true << false << QRectF(0.5, 0, 0.5, 1) << whole << QPoint(150, 50)
                                              << kPictureRest << 255;
        // Outside dstRect the frame keeps the renderer's pixels, transparent.
        QTest::newRow("outside dst") << false << false << whole << QRectF(0.5, 0, 0.5, 1) << QPoint(10, 10) << kCanvas
                                     << 0;
        // dst starts at column 80, so column 90 is 10 of 80 columns in and takes picture column
        // 12, within the first third. Stretched over the whole frame, the same point would take
        // column 54 and the other colour.
        QTest::newRow("inside dst") << false << false << whole << QRectF(0.5, 0, 0.5, 1) << QPoint(90, 10)
                                    << kPictureLeft << 255;
    }
    void composite()
    {
        QFETCH(bool, horizontalFlip);
        QFETCH(bool, verticalFlip);
        QFETCH(QRectF, src);
        QFETCH(QRectF, dst);
        QFETCH(QPoint, point);
        QFETCH(QColor, expected);
        QFETCH(int, alpha);
        // A picture of 96 x 54, its left third kPictureLeft; a transparent frame of 160 x 90.
        std::vector<std::uint8_t> picture = frame(96, 54, kPictureRest, 255);
        // Overwrites the first 32 of 96 columns; their alpha stays 255 from frame().
        for (int y = 0; y < 54; ++y)
            for (int x = 0; x < 32; ++x) {
                std::uint8_t *p = picture.data() + (std::size_t(y) * 96 + x) * 4;
                p[0] = std::uint8_t(kPictureLeft.blue());
                p[1] = std::uint8_t(kPictureLeft.green());
                p[2] = std::uint8_t(kPictureLeft.red());
            }
        // With alpha 0 everywhere the picture shows fully wherever it is drawn, and the canvas
        // colour beneath reveals the pixels that were left alone.
        std::vector<std::uint8_t> pixels = frame(160, 90, kCanvas, 0);
        SegmentationKeys keys;
        keys.horizontalFlip = horizontalFlip;
        keys.verticalFlip = verticalFlip;
        // The order is x, y, width, height, the one in which QRectF is built in the rows.
        const double s[4] = {src.x(), src.y(), src.width(), src.height()};
        const double d[4] = {dst.x(), dst.y(), dst.width(), dst.height()};
        std::copy(s, s + 4, keys.src);
        std::copy(d, d + 4, keys.dst);
        VirtualBackground::Composite(pixels.data(), 160, 90, 160 * 4, picture.data(), 96, 54, keys);
        // Starts at a value no pixel can have, so the comparison below rests on what at() stored.
        int a = -1;
        QCOMPARE(at(pixels, 160, point.x(), point.y(), &a), expected);
        QCOMPARE(a, alpha);
    }

    void personOverThePicture()
    {
        std::vector<std::uint8_t> pixels = frame(4, 2, QColor(200, 100, 0), 255);
        // Half the frame is background (alpha 0), a quarter half person.
        for (int x = 0; x < 2; ++x)
            pixels[std::size_t(x) * 4 + 3] = 0;
        // Row 0 now holds two background pixels, one mixed and one opaque; row 1 stays opaque
        // throughout.
        pixels[2 * 4 + 3] = 128;
        // One pixel is enough: with default keys it is stretched over the whole frame, so any mix
        // has a single known picture colour.
        const std::vector<std::uint8_t> picture = frame(1, 1, QColor(0, 0, 250), 255);
        SegmentationKeys keys;
        VirtualBackground::Composite(pixels.data(), 4, 2, 16, picture.data(), 1, 1, keys);
        int alpha = 0;
        QCOMPARE(at(pixels, 4, 0, 0, &alpha), QColor(0, 0, 250));
        QCOMPARE(alpha, 255);
        // The frame's colour is not premultiplied: red is 200 * 128 / 255, about 100, green 100 *
        // 128 / 255, about 50, and blue comes from the picture, 250 * 127 / 255, about 124.5,
        // rounded to 125.
        QCOMPARE(at(pixels, 4, 2, 0, &alpha), QColor(100, 50, 125));
        QCOMPARE(at(pixels, 4, 3, 0, &alpha), QColor(200, 100, 0));
        QCOMPARE(at(pixels, 4, 3, 1, &alpha), QColor(200, 100, 0));
    }

    void pathsAndFiles_data()
    {
        // A relative path is looked up under the configuration folder, an absolute one is taken as
        // it is. With motion off, a catalogue video gives way to its still picture.
        QTest::addColumn<bool>("motion");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("still");
        QTest::addColumn<QString>("shown");
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        QTest::newRow("catalogue video plays") << true << "TalvoCast/virtual/sea/sea.mp4"
                                               << "TalvoCast/virtual/sea/sea.png"
                                               << config + "/TalvoCast/virtual/sea/sea.mp4";
        QTest::newRow("catalogue video, still shown") << false << "TalvoCast/virtual/sea/sea.mp4"
                                                      << "TalvoCast/virtual/sea/sea.png"
                                                      << config + "/TalvoCast/virtual/sea/sea.png";
        QTest::newRow("own picture") << false << "/home/me/beach.jpg" << "" << "/home/me/beach.jpg";
        QTest::newRow("own video") << true << "/home/me/beach.mp4" << "" << "/home/me/beach.mp4";
    }
    void pathsAndFiles()
    {
        QFETCH(bool, motion);
        QFETCH(QString, path);
        QFETCH(QString, still);
        OBSDataAutoRelease settings = segmentation(3);
        obs_data_set_bool(settings, "motion", motion);
        obs_data_set_string(settings, "path", path.toUtf8().constData());
        obs_data_set_string(settings, "stop_motion_file_path", still.toUtf8().constData());
        // QTEST compares with the "shown" column of the current row.
        QTEST(QString::fromStdString(SegmentationKeys::read(settings).backgroundFile()), "shown");
        // Origin and removed show no file, nor a pressed preview.
        obs_data_set_int(settings, "is_temp_origin", 1);
        // path and still are set as before, so the empty result comes from the pressed preview
        // alone.
        QVERIFY(SegmentationKeys::read(settings).backgroundFile().empty());
        // Put back to 0 so that the next check depends on the type alone.
        obs_data_set_int(settings, "is_temp_origin", 0);
        obs_data_set_int(settings, "background_select_type", 2);
        QVERIFY(SegmentationKeys::read(settings).backgroundFile().empty());
    }

    // ---- a video plays by the clock and loops; not played, it keeps its first picture
    void videoPlaysByTheClock()
    {
        // One second of red followed by one of blue at 10 frames a second, two seconds in all.
        const QString video = tvc::test::TestEnvironment::root() + QStringLiteral("/red-then-blue.mp4");
        QCOMPARE(QProcess::execute(QStringLiteral("ffmpeg"),
                                   {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=64x36:r=10:d=1",
                                    "-f", "lavfi", "-i", "color=c=blue:s=64x36:r=10:d=1", "-filter_complex",
                                    "[0][1]concat=n=2:v=1", "-pix_fmt", "yuv420p", video}),
                 0);
        // Times are nanoseconds counted from a start of one second, so 0.5 asks for 1.5e9. A
        // missing picture or a wrong size gives an invalid colour, which fails both isRed and
        // isBlue.
        const auto colourAt = [](BackgroundPicture &picture, double seconds) {
            int w = 0, h = 0;
            const std::uint8_t *p = picture.Current(std::uint64_t(1e9) + std::uint64_t(seconds * 1e9), w, h);
            return p && w == 64 && h == 36 ? QColor(p[2], p[1], p[0]) : QColor();
        };
        // The thresholds are loose because the way through yuv420p does not return the exact
        // colours.
        const auto isRed = [](const QColor &c) { return c.isValid() && c.red() > 200 && c.blue() < 60; };
        const auto isBlue = [](const QColor &c) { return c.isValid() && c.blue() > 200 && c.red() < 60; };
        BackgroundPicture playing;
        QVERIFY(playing.Open(video.toStdString(), true));
        QVERIFY(isRed(colourAt(playing, 0)));
        // On the absolute clock this is 1.5 s, where the file is already blue; red shows that
        // playing counts from the first picture asked for.
        QVERIFY(isRed(colourAt(playing, 0.5)));
        QVERIFY(isBlue(colourAt(playing, 1.5)));
        // 2.3 s is 0.3 s into the second round of the two-second video, hence red again.
        QVERIFY(isRed(colourAt(playing, 2.3)));

        BackgroundPicture still;
        QVERIFY(still.Open(video.toStdString(), false));
        QVERIFY(isRed(colourAt(still, 0)));
        QVERIFY(isRed(colourAt(still, 1.5)));

        BackgroundPicture missing;
        // A failed Open is reported, and Current then gives no picture instead of an old one.
        QVERIFY(!missing.Open("/nonexistent/video.mp4", true));
        int w = 0, h = 0;
        QVERIFY(!missing.Current(0, w, h));
    }

    // ---- end to end: the camera, its session and renderer, and the background drawn here
    void cameraShowsItsBackground()
    {
        auto mainWindow = tvc::platform::NamedEvent::create(QStringLiteral("Talvo Cast"));
        QVERIFY(mainWindow);
        OBSDataAutoRelease settings = obs_data_create();
        // The part before the colon is the camera's name as written to the list in initTestCase;
        // in the rest, #3A stands for an escaped colon.
        obs_data_set_string(settings, "video_device_id", "Portrait:synthetic#3APortrait");
        OBSSourceAutoRelease camera = obs_source_create("dshow_input", "portrait", settings, nullptr);
        QVERIFY(camera);
        // Being on an output channel makes the source active and showing. The channel holds a
        // reference of its own.
        obs_set_output_source(0, camera);
        // The portrait covers columns 280 to 999, so both points lie on the plain canvas. They are
        // 20 columns from either edge, which makes a mirrored picture swap their colours exactly.
        const QPoint corners[] = {QPoint(20, 20), QPoint(1259, 20)};
        const QPoint face(600, 180);
        QImage picture;
        // Each poll renders the camera afresh into picture before the condition looks at it. After
        // the wait, picture still holds the last frame, which the checks that follow read.
        const auto waitFor = [&](const std::function<bool()> &done) {
            return tvc::test::waitFor(
                [&] {
                    picture = tvc::test::renderOf(camera);
                    return !picture.isNull() && done();
                },
                90000);
        };
        // The canvas must be seen before anything is measured, as the first frames take a while to
        // arrive.
        QVERIFY(waitFor([&] { return near(picture.pixel(corners[0]), kCanvas, 3); }));
        QCOMPARE(picture.size(), QSize(1280, 720));
        // This block lies in the portrait's own background near its left edge. Its sharp variance
        // has to be taken now, before any command changes the camera, to compare with the blurred
        // one at the end.
        const QRect flag(292, 40, 80, 150);
        const double sharpFlag = variance(picture, flag);

        // Removed: the person alone.
        OBSDataAutoRelease removed = segmentation(2);
        obs_source_private_update(camera, removed);
        // The limits 10 and 245 leave room for a matte that is not quite 0 or 255.
        QVERIFY2(waitFor([&] {
                     return qAlpha(picture.pixel(corners[0])) <= 10 && qAlpha(picture.pixel(corners[1])) <= 10
                            && qAlpha(picture.pixel(face)) >= 245;
                 }),
                 "corners transparent, face opaque");

        // A picture stored relative to the configuration folder, mirrored.
        const QString relative = QStringLiteral("TalvoCast/virtual/mine/left-third.png");
        const QString stored = qEnvironmentVariable("XDG_CONFIG_HOME") + "/" + relative;
        QVERIFY(QDir().mkpath(QFileInfo(stored).absolutePath()));
        // QFile::copy does not overwrite, so this also fails if the file is already there.
        QVERIFY(QFile::copy(m_picture, stored));
        OBSDataAutoRelease resource = segmentation(3);
        obs_data_set_string(resource, "bg_type", "image");
        obs_data_set_bool(resource, "motion", false);
        obs_data_set_string(resource, "path", relative.toUtf8().constData());
        obs_data_set_bool(resource, "horizontal_flip", false);
        obs_source_private_update(camera, resource);
        // The face must differ from both picture colours by more than 40 in some channel, which
        // proves that the picture went behind the person and not over it.
        QVERIFY2(waitFor([&] {
                     return near(picture.pixel(corners[0]), kPictureLeft, 3)
                            && near(picture.pixel(corners[1]), kPictureRest, 3) && qAlpha(picture.pixel(face)) == 255
                            && !near(picture.pixel(face), kPictureLeft, 40) && !near(picture.pixel(face), kPictureRest, 40);
                 }),
                 "the picture in the corners, the face kept");
        obs_data_set_bool(resource, "horizontal_flip", true);
        obs_source_private_update(camera, resource);
        QVERIFY(waitFor([&] {
            return near(picture.pixel(corners[0]), kPictureRest, 3) && near(picture.pixel(corners[1]), kPictureLeft, 3);
        }));

        // A background that cannot be shown is reported (5), once; its code names that
        // background also once another one is chosen.
        {
            // Connected before the command is sent so that no notification is missed, and confined
            // to this block so that it disconnects while the camera still exists.
            Notices notices(camera);
            OBSDataAutoRelease gone = segmentation(3);
            obs_data_set_string(gone, "path", "/nonexistent/background.png");
            obs_source_private_update(camera, gone);
            QVERIFY(tvc::test::waitFor([&] { return notices.count(5) == 1; }, 30000));
            obs_source_private_update(camera, resource);
            // Once the earlier picture is back the failing background has been replaced, so a
            // repeated report would have had time to come before the count is checked.
            QVERIFY(waitFor([&] { return near(picture.pixel(corners[0]), kPictureRest, 3); }));
            QCOMPARE(notices.count(5), 1);
            OBSDataAutoRelease query = obs_data_create();
            obs_data_set_string(query, "method", "background_failure");
            obs_data_set_int(query, "code", notices.lastCode());
            // The same object carries the question in and the answer out.
            obs_source_get_private_data(camera, query);
            QVERIFY(obs_data_get_bool(query, "found"));
            QCOMPARE(QString::fromUtf8(obs_data_get_string(query, "path")), QStringLiteral("/nonexistent/background.png"));
        }

        // Origin with blur 50: the portrait's own background (the flag) is smoothed.
        OBSDataAutoRelease blurred = segmentation(1);
        obs_data_set_bool(blurred, "blur_enable", true);
        obs_data_set_int(blurred, "blur", 50);
        // This command has no path, and yet the saved settings below still name the picture: keys
        // that a command leaves out keep their earlier values.
        obs_source_private_update(camera, blurred);
        // The tolerance is wider here since the blur may carry colour across the canvas, and the
        // variance has to fall below half the sharp one.
        QVERIFY2(waitFor([&] {
                     return near(picture.pixel(corners[0]), kCanvas, 12) && variance(picture, flag) < sharpFlag * 0.5;
                 }),
                 qPrintable(QStringLiteral("flag variance %1, sharp %2").arg(variance(picture, flag)).arg(sharpFlag)));

        // Saved with the collection and loaded again, the camera shows its picture at once.
        OBSDataAutoRelease saved = obs_save_source(camera);
        // Both references, the channel's and the test's, must go for the source to be destroyed
        // before it is loaded again.
        obs_set_output_source(0, nullptr);
        camera = nullptr;
        // A new reference to the object inside saved, not a copy, so the changes below are what
        // obs_load_source reads.
        OBSDataAutoRelease privateSettings = obs_data_get_obj(saved, "private_settings");
        // The picture chosen again (the last command was origin), and another command last in
        // the shared settings, as the collection may keep them.
        QCOMPARE(QString::fromUtf8(obs_data_get_string(privateSettings, "path")), relative);
        obs_data_set_int(privateSettings, "background_select_type", 3);
        obs_data_set_bool(privateSettings, "blur_enable", false);
        obs_data_set_bool(privateSettings, "horizontal_flip", false);
        // With this value the background has to be restored from its own keys, not because the
        // last method was segmentation.
        obs_data_set_string(privateSettings, "method", "beauty");
        camera = obs_load_source(saved);
        QVERIFY(camera);
        // As the collection's loader does once every source is there.
        obs_source_load2(camera);
        obs_set_output_source(0, camera);
        QVERIFY2(waitFor([&] {
                     return near(picture.pixel(corners[0]), kPictureLeft, 3)
                            && near(picture.pixel(corners[1]), kPictureRest, 3);
                 }),
                 "the loaded camera's picture");
        // Let go here as well, so that the source is gone before cleanupTestCase shuts libobs
        // down.
        obs_set_output_source(0, nullptr);
        camera = nullptr;
    }
};

TVC_TEST_GUILESS_MAIN(TestVirtualBackground)
#include "tst_virtual_background.moc"
