// The OpenGL render handler on Mesa's llvmpipe: adapters, byte-exact uploads and read-backs,
// drawing through shader files, constant-buffer bindings, device loss, and the shared pool that
// another process reads.

#include "SharedFramePool.h"
#include "TVCD3DHandler.h"
#include "TVCRenderObj.h"

#include "LogCapture.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <random>
#include <sys/stat.h>
#include <thread>

namespace {

// When this variable is set, main() runs a helper role in place of the tests.
// poolReadByAnotherProcess() starts this same executable with it, so no separate reader program is
// needed.
const char *const kChildMode = "TVC_GL_HANDLER_CHILD";
constexpr int kPatienceMs = 30000;

// The output uv is matched by name with the input of kCopyPS. The probe shader has no such input,
// and an output that nobody reads is allowed, so both pixel shaders can share this one.
const char *const kQuadVS = R"(#version 450 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texcoord;
out vec2 uv;
void main() { uv = texcoord; gl_Position = vec4(position, 0.0, 1.0); }
)";

// With source and target of equal size each pixel centre falls on a texel centre, so the copy is
// exact to the byte whether or not the sampler filters.
const char *const kCopyPS = R"(#version 450 core
layout(binding = 0) uniform sampler2D image;
in vec2 uv;
out vec4 color;
void main() { color = texture(image, uv); }
)";

// Pixel x shows the first float of the block at binding x, 0 to 12.
QString probePS()
{
    QString text = "#version 450 core\nout vec4 color;\n";
    // arg() replaces every %1 in the string, so for b = 3 a single argument fills in binding 3,
    // the block name B3 and the instance name b3.
    for (int b = 0; b < 13; ++b)
        text += QString("layout(std140, binding = %1) uniform B%1 { float v; } b%1;\n").arg(b);
    text += "void main() {\n int x = int(gl_FragCoord.x);\n float v = 0.0;\n";
    // gl_FragCoord.x is a pixel centre, such as 3.5 in the fourth column; int() turns that into 3,
    // which picks block 3.
    for (int b = 0; b < 13; ++b)
        text += QString(" if (x == %1) v = b%1.v;\n").arg(b);
    // An 8-bit normalised target stores v / 255 as the byte v, so a block holding 7 reads back as
    // 7. Values have to be whole numbers up to 255 to survive this.
    text += " color = vec4(v / 255.0, 0.0, 0.0, 1.0);\n}\n";
    return text;
}

// The pixel shader's file name is a parameter so that objectRules() can run the same pass with a
// shader that does not compile. The result of InitShader() decides what Init() reports.
class CopyPass : public TVCRenderPass {
public:
    explicit CopyPass(const std::string &pixel = "copyPS.cso") : TVCRenderPass("CopyPass"), pixelFile(pixel) {}
    bool InitShader() override
    {
        shader = new TVCShader("quadVS.cso", pixelFile, &kQuadInputLayout, "CopyShader");
        return shader->valid;
    }
    std::string pixelFile;
};

// 10 vertex-stage and 5 pixel-stage blocks of one float each, valued 1 to 15.
class ProbePass : public TVCRenderPass {
public:
    ProbePass() : TVCRenderPass("ProbePass") {}
    bool InitShader() override
    {
        shader = new TVCShader("quadVS.cso", "probePS.cso", &kQuadInputLayout, "ProbeShader");
        return shader->valid;
    }
    // Each buffer gets the address of its own element of values, so the array has to stay in place
    // as long as the buffers are used. A later change to an element is picked up by
    // UpdateBuffers(), as constantBufferBindings() checks.
    bool InitBuffers() override
    {
        TVCRenderPass::InitBuffers();
        // Counting from 1 keeps every expected value apart from 0, which would be the result of a
        // pixel that no block has matched.
        for (int i = 0; i < 15; ++i)
            values[i] = static_cast<float>(i + 1);
        for (int i = 0; i < 10; ++i)
            vsBuffers.emplace_back(&values[i], 4, 1);
        // These hold 11 to 15, but the probe shader declares bindings only up to 12, so just 11,
        // 12 and 13 can show up in the picture.
        for (int i = 10; i < 15; ++i)
            psBuffers.emplace_back(&values[i], 4, 1);
        return true;
    }
    float values[15];
};

// Gives a test its own shader folder and a published handler. Tests declare it before their
// textures and passes, so those are destroyed first, while the handler is still published.
struct Fixture {
    QTemporaryDir shaders;
    std::shared_ptr<TVCD3DHandler> handler;

    // Returns false at the first step that fails, and publishes the handler only after
    // Initialize() has succeeded. Tests check the result before they make any render object. The
    // prefix is the name under which ReadSharedFrame() later finds the shared frames.
    bool start(const std::string &prefix = "gl-")
    {
        // The file is closed when the lambda returns, so the whole text is on disk before the
        // handler looks for it. A short write counts as a failure.
        const auto write = [&](const QString &name, const QString &text) {
            QFile file(shaders.filePath(name));
            return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
        };
        if (!write("quadVS.cso", kQuadVS) || !write("copyPS.cso", kCopyPS) || !write("probePS.cso", probePS())
            || !write("brokenPS.cso", "#version 450 core\nthis does not compile\n"))
            return false;
        handler = std::make_shared<TVCD3DHandler>();
        // QTemporaryDir::path() ends without a slash, so one is added.
        handler->shaderFolder = shaders.path().toStdString() + "/";
        handler->SetSharedPrefix(prefix);
        if (!handler->Initialize())
            return false;
        SetCurrentRenderHandler(handler);
        return true;
    }
    // Leaves no handler published for the next test. The shader folder is a member and is removed
    // only after this body has run.
    ~Fixture()
    {
        handler.reset();
        SetCurrentRenderHandler(nullptr);
    }
};

// The C++ standard fixes the output of mt19937 for a given seed, so a failing comparison shows the
// same bytes on every run. Only the low 8 bits of each number are kept.
QByteArray randomBytes(int size, unsigned seed)
{
    std::mt19937 random(seed);
    QByteArray bytes(size, '\0');
    for (char &b : bytes)
        b = static_cast<char>(random() & 0xFF);
    return bytes;
}

// Returns the rows as they are mapped, pitch * height bytes, or an empty array if mapping fails.
// The comparisons with tightly packed pixels therefore also require a pitch without padding.
QByteArray readBack(TVCTexture2D &texture)
{
    void *data = nullptr;
    std::uint32_t pitch = 0;
    if (!MapTexture(&texture, &data, &pitch))
        return {};
    // This constructor copies the bytes, which is needed because the mapped pointer is given up on
    // the next line.
    QByteArray bytes(static_cast<const char *>(data), static_cast<int>(pitch * texture.height));
    UnmapTexture(&texture);
    return bytes;
}

// Runs in the second process. The exit code tells the parent what happened: 0 for a frame printed,
// 2 for no readable frame, 9 for an unknown mode. The pixels go out as hex, so that the whole
// answer is one line of text.
int runChild(const QString &mode, const QStringList &args)
{
    if (mode == QLatin1String("read-pool")) {
        SharedFrame frame;
        // value() gives an empty string for a missing argument, so a call without a handle asks
        // for handle 0 instead of reading past the list.
        if (!ReadSharedFrame(args.value(0).toStdString(), args.value(1).toULongLong(), frame))
            return 2;
        std::printf("%u %u %u %s\n", frame.width, frame.height, frame.pitch,
                    QByteArray(reinterpret_cast<const char *>(frame.pixels.data()), static_cast<int>(frame.pixels.size()))
                        .toHex()
                        .constData());
        return 0;
    }
    return 9;
}

} // namespace

// Qt Test runs the slots in the order of declaration. adaptersAndLuid() needs a moment when no
// handler is published, which holds at the start; the other tests each publish their own through
// Fixture.
class TestGLHandler : public QObject {
    Q_OBJECT
private slots:
    void adaptersAndLuid();
    void writeAndReadBack_data();
    void writeAndReadBack();
    void drawsRowZeroAtTheTop();
    void constantBufferBindings();
    void objectRules();
    void deviceLossRebuildsOnce();
    void poolReadByAnotherProcess();
    void sharedPixelsWrittenOnTheCallersThread();
};

void TestGLHandler::adaptersAndLuid()
{
    tvc::test::LogCapture log;
    // Before a handler is published no render object reaches the GPU.
    TVCTexture2D orphan(4, 4, kTextureFormatBGRA, false, false, "Orphan");
    QVERIFY(!orphan.valid);

    // One function serves both GL and EGL codes. An unknown code gives an empty string, so a
    // caller can tell that there is no name for it.
    QCOMPARE(FormatErrorText(0x0502), std::string("GL_INVALID_OPERATION"));
    QCOMPARE(FormatErrorText(0x3003), std::string("EGL_BAD_ALLOC"));
    QVERIFY(FormatErrorText(0x12345).empty());

    TVCD3DHandler handler;
    const QString first = QString::fromStdString(handler.GetVideoAdapterName());
    QVERIFY2(first.contains("llvmpipe"), qPrintable(first));
    // Listing the adapters does not choose one: the name stays empty until Initialize() has run.
    QVERIFY(handler.GetAdapterName().empty());
    QVERIFY(log.contains("EnumAdapter: 0 : " + first, "cam-effect-render"));
    // No adapter has the initial LUID: the first listed one is taken, and its LUID reported.
    QVERIFY(handler.Initialize());
    std::uint32_t low = 0;
    std::int32_t high = 0;
    handler.GetAdapterLuid(low, high);
    // low starts at 0 here, so this also fails if GetAdapterLuid() leaves its argument untouched.
    QVERIFY(low != 0xFFFFFFFFu && low != 0);
    QCOMPARE(QString::fromStdU16String(handler.GetAdapterName()), first);
    log.clear();
    // The result says whether the LUID changed, not whether the call worked: the same LUID gives
    // false and logs nothing, another one gives true and a log line.
    QVERIFY(!handler.SetAdapterLuid(low, high));
    QVERIFY(log.messages("cam-effect-render").isEmpty());
    QVERIFY(handler.SetAdapterLuid(low + 1, high));
    QVERIFY(log.contains("Adapter luid changed", "cam-effect-render"));

    // The LUID is stable from one listing to the next.
    TVCD3DHandler again;
    // The first handler still exists at this point, so this also requires that two handlers can be
    // initialised side by side in one process.
    QVERIFY(again.Initialize());
    std::uint32_t low2 = 0;
    std::int32_t high2 = 0;
    again.GetAdapterLuid(low2, high2);
    QCOMPARE(low2, low);
}

// extraPitch is added to the tight row size, width * bytes. For the first row that is 7 * 4 + 7 =
// 35 bytes from one source row to the next; for the last it is 28 - 4 = 24, less than a texture
// row needs.
void TestGLHandler::writeAndReadBack_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("extraPitch");
    QTest::addColumn<bool>("flip");
    QTest::newRow("RGBA, pitch +7") << 1 << 4 << 7 << false;
    QTest::newRow("BGRA, flipped") << 2 << 4 << 0 << true;
    QTest::newRow("BGRX, pitch +3, flipped") << 3 << 4 << 3 << true;
    QTest::newRow("A8, pitch +5") << 4 << 1 << 5 << false;
    QTest::newRow("R8, flipped") << 5 << 1 << 1 << true;
    QTest::newRow("RG8, pitch +2") << 6 << 2 << 2 << false;
    QTest::newRow("BGRA, pitch short by 4") << 2 << 4 << -4 << false;
}

void TestGLHandler::writeAndReadBack()
{
    QFETCH(int, format);
    QFETCH(int, bytes);
    QFETCH(int, extraPitch);
    QFETCH(bool, flip);
    Fixture fixture;
    QVERIFY(fixture.start());
    // The odd width gives rows of 7 bytes for the one-byte formats and 14 for RG8. Neither is a
    // multiple of 4, OpenGL's default row alignment, so an upload or read-back that kept the
    // default would shift the rows.
    const int width = 7, height = 5, rowPitch = width * bytes, pitch = rowPitch + extraPitch;
    TVCTexture2D texture(width, height, format, true, false, "Upload");
    QVERIFY(texture.valid);
    const QByteArray source = randomBytes(pitch * height, static_cast<unsigned>(format));
    // A size other than the texture's is refused, and the refusal must not spoil the write that
    // follows.
    QVERIFY(!WriteTexture(&texture, source.constData(), width + 1, height, pitch, flip));
    QVERIFY(WriteTexture(&texture, source.constData(), width, height, pitch, flip));
    const QByteArray back = readBack(texture);
    QCOMPARE(back.size(), rowPitch * height);
    // With the pitch of 24 only the first 24 bytes of each 28-byte row come from the source; the
    // last 4 must read back as zero. With a longer pitch the whole row is copied and the check for
    // zeros compares two empty arrays.
    const int copied = std::min(pitch, rowPitch);
    for (int y = 0; y < height; ++y) {
        // With flip and a height of 5, texture row 0 comes from source row 4 and row 4 from source
        // row 0.
        const int from = flip ? height - 1 - y : y;
        QCOMPARE(back.mid(y * rowPitch, copied).toHex(), source.mid(from * pitch, copied).toHex());
        QCOMPARE(back.mid(y * rowPitch + copied, rowPitch - copied), QByteArray(rowPitch - copied, '\0'));
    }
}

// OpenGL counts rows from the bottom, while callers here count from the top. Random pixels make a
// vertical flip or a swap of channels visible, and since alpha is random too, blending during the
// draw would also break the match.
void TestGLHandler::drawsRowZeroAtTheTop()
{
    Fixture fixture;
    QVERIFY(fixture.start());
    const int width = 6, height = 4;
    TVCTexture2D source(width, height, kTextureFormatBGRA, true, false, "Source");
    TVCTexture2D target(width, height, kTextureFormatBGRA, false, true, "Target");
    QVERIFY(source.valid && target.valid);
    QCOMPARE(target.Describe(), std::string("Target(6 * 4)"));
    const QByteArray pixels = randomBytes(width * height * 4, 11);
    QVERIFY(WriteTexture(&source, pixels.constData(), width, height, width * 4, false));
    CopyPass pass;
    QVERIFY(pass.Init());
    pass.UpdateBuffers();
    pass.Render(&source, &target, true);
    QCOMPARE(readBack(target).toHex(), pixels.toHex());

    // A source the handler does not know leaves the target as it was, also with clear.
    TVCTexture2D bad(0, 0, kTextureFormatBGRA, true, false, "Bad");
    QVERIFY(!bad.valid);
    pass.Render(&bad, &target, true);
    QCOMPARE(readBack(target).toHex(), pixels.toHex());

    // A render object made on another thread is made on the handler's thread all the same.
    std::unique_ptr<TVCTexture2D> fromThread;
    // The thread is joined before fromThread is used, so the pointer is never touched by two
    // threads at once.
    std::thread maker([&] { fromThread = std::make_unique<TVCTexture2D>(width, height, kTextureFormatBGRA, false, true, "Other"); });
    maker.join();
    QVERIFY(fromThread->valid);
    // Drawn without clear: the quad covers the whole target, so nothing of the earlier content may
    // remain.
    pass.Render(&source, fromThread.get(), false);
    QCOMPARE(readBack(*fromThread).toHex(), pixels.toHex());
}

void TestGLHandler::constantBufferBindings()
{
    Fixture fixture;
    QVERIFY(fixture.start());
    ProbePass pass;
    QVERIFY(pass.Init());
    pass.UpdateBuffers();
    // One pixel for each binding, so a block bound at the wrong place shows up as a wrong number
    // in its own column.
    TVCTexture2D target(13, 1, kTextureFormatRGBA, false, true, "Probe");
    // The probe shader samples no texture, but Render() draws nothing for a source the handler
    // does not know, so a valid one has to be passed.
    TVCTexture2D dummy(1, 1, kTextureFormatRGBA, true, false, "Dummy");
    pass.Render(&dummy, &target, true);
    const QByteArray back = readBack(target);
    // Four bytes a pixel with red first, so the value of binding x stands at byte x * 4. Binding
    // 10, the first pixel-stage block, has to show 11.
    QCOMPARE(back.size(), 13 * 4);
    // Vertex-stage blocks at 0 to 9, then the first three pixel-stage blocks at 10 to 12.
    for (int x = 0; x < 13; ++x)
        QCOMPARE(int(static_cast<unsigned char>(back[x * 4])), x + 1);
    // New values reach the GPU only with UpdateBuffers.
    pass.values[0] = 200;
    pass.Render(&dummy, &target, true);
    QCOMPARE(int(static_cast<unsigned char>(readBack(target)[0])), 1);
    pass.UpdateBuffers();
    pass.Render(&dummy, &target, true);
    QCOMPARE(int(static_cast<unsigned char>(readBack(target)[0])), 200);
}

void TestGLHandler::objectRules()
{
    tvc::test::LogCapture log;
    Fixture fixture;
    QVERIFY(fixture.start());
    TVCTexture2D both(4, 4, kTextureFormatBGRA, true, true, "Both");
    QVERIFY(!both.valid);
    QVERIFY(log.contains("Create texture warning: dynamic and target can not be set together.", "cam-effect-render"));
    // A buffer is never an object of its own.
    TVCBuffer buffer(kFullScreenQuad, 4, 16, false);
    QVERIFY(!fixture.handler->CreateObject(&buffer));
    QVERIFY(log.contains("Create D3D Object(Constant) failed !", "cam-effect-render"));
    // Counted after the two refused objects above, so whatever they did to the registry does not
    // enter the comparison.
    const std::size_t before = fixture.handler->RegistrySize();
    {
        // A pass whose shader does not compile is not valid, yet registered, and released normally.
        CopyPass broken("brokenPS.cso");
        QVERIFY(!broken.Init());
        QVERIFY(log.contains("CreatePixelShader failed", "cam-effect-render"));
        QCOMPARE(fixture.handler->RegistrySize(), before + 1);
        TVCTexture2D a(2, 2, kTextureFormatBGRA, true, false, "A");
        TVCTexture2D b(2, 2, kTextureFormatBGRA, false, true, "B");
        broken.Render(&a, &b, true); // draws nothing, and does not fail
        TVCShader missing("none.cso", "", &kQuadInputLayout, "Missing");
        QVERIFY(!missing.valid);
        QVERIFY(log.contains("Missing createe failed for csofile is empty!", "cam-effect-render"));
    }
    // The end of the block has destroyed the textures, the shader and the broken pass, and each
    // must have left the registry, whether it was valid or not.
    QCOMPARE(fixture.handler->RegistrySize(), before);
    TVCTexture2D a(2, 2, kTextureFormatBGRA, true, false, "A");
    TVCTexture2D c(2, 2, kTextureFormatR8, true, false, "C");
    QVERIFY(a.IsSameFormat(&a) && !a.IsSameFormat(&c) && !a.IsSameFormat(nullptr));
    // Displays need a window surface, which this form does not make.
    TVCDisplay none(nullptr, 0, 10, "NoDisplay");
    QVERIFY(!none.valid);
    // Presenting an invalid display reports success, so the result cannot tell a caller whether
    // anything was shown.
    QVERIFY(fixture.handler->PresentDisplay(&none));
}

void TestGLHandler::deviceLossRebuildsOnce()
{
    tvc::test::LogCapture log;
    Fixture fixture;
    QVERIFY(fixture.start("loss-"));
    // This constructor, with one flag before the name, makes the kind of texture that other
    // processes can read, and fills in sharedHandle.
    TVCTexture2D shared(8, 8, kTextureFormatBGRA, true, "Output");
    QVERIFY(shared.valid);
    const std::uint64_t firstHandle = shared.sharedHandle;
    QVERIFY(firstHandle != 0);
    TVCTexture2D upload(8, 8, kTextureFormatBGRA, true, false, "Upload");
    const QByteArray pixels = randomBytes(8 * 8 * 4, 3);
    QVERIFY(WriteTexture(&upload, pixels.constData(), 8, 8, 32, false));

    // The loss is noticed by the next call that needs the device, here MapTexture(). That call
    // rebuilds everything but still reports failure itself, so its caller has to try again.
    fixture.handler->ForceDeviceLoss();
    void *data = nullptr;
    std::uint32_t pitch = 0;
    QVERIFY(!MapTexture(&upload, &data, &pitch));
    QCOMPARE(log.count("_Rebuild Initialize succeed.", "cam-effect-render"), 1);
    QVERIFY(log.contains("TVCD3DHandler Rebuild succeed", "cam-effect-render"));
    QVERIFY(fixture.handler->IsInitialized());
    // Every object is new: a new handle for the shared texture, uploads work again.
    QVERIFY(shared.sharedHandle != 0 && shared.sharedHandle != firstHandle);
    // Logged once when the texture was made and once in the rebuild.
    QCOMPARE(log.count("New output share handle:", "cam-effect-render"), 2);
    QVERIFY(WriteTexture(&upload, pixels.constData(), 8, 8, 32, false));
    QCOMPARE(readBack(upload).toHex(), pixels.toHex());
    // Still one: the calls after the rebuild must not set off another.
    QCOMPARE(log.count("_Rebuild Initialize succeed.", "cam-effect-render"), 1);
}

void TestGLHandler::poolReadByAnotherProcess()
{
    Fixture fixture;
    QVERIFY(fixture.start("pool-"));
    const int width = 9, height = 3;
    TVCTexture2D output(width, height, kTextureFormatBGRA, true, "Output");
    TVCTexture2D frame(width, height, kTextureFormatBGRA, false, true, "Frame");
    TVCTexture2D upload(width, height, kTextureFormatBGRA, true, false, "Upload");
    QVERIFY(output.valid && frame.valid && upload.valid);
    // Starts a new process for each read and hands it the prefix and the current handle as decimal
    // text. A reader that does not finish in time gives -1, which no helper role returns.
    const auto readInChild = [&] {
        QProcess reader;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildMode, "read-pool");
        reader.setProcessEnvironment(env);
        reader.start(QCoreApplication::applicationFilePath(), {"pool-", QString::number(output.sharedHandle)});
        return reader.waitForFinished(kPatienceMs) ? QPair<int, QByteArray>(reader.exitCode(), reader.readAllStandardOutput().trimmed())
                                                   : QPair<int, QByteArray>(-1, {});
    };
    // Nothing published yet.
    QCOMPARE(readInChild().first, 2);

    CopyPass pass;
    QVERIFY(pass.Init());
    // Each round has its own seed, so a reader that still got the frame of the round before would
    // fail.
    for (unsigned round = 1; round <= 3; ++round) {
        const QByteArray pixels = randomBytes(width * height * 4, round);
        QVERIFY(WriteTexture(&upload, pixels.constData(), width, height, width * 4, false));
        pass.Render(&upload, &frame, true);
        CopyTexture(&output, &frame);
        // The copy has to be carried out before the child looks, or it could find the previous
        // frame or none.
        GetCurrentRenderHandler()->Flush();
        const auto [code, text] = readInChild();
        QCOMPARE(code, 0);
        // The pitch is 9 * 4 = 36 bytes, so the shared rows have no padding.
        QCOMPARE(text, QByteArray("9 3 36 ") + pixels.toHex());
    }
}

void TestGLHandler::sharedPixelsWrittenOnTheCallersThread()
{
    // The processor's road writes the output pool without a call to the GL thread; a failed
    // write publishes nothing, a texture without a pool takes none, a rebuilt one its new pool.
    Fixture fixture;
    QVERIFY(fixture.start("direct-"));
    TVCTexture2D output(5, 2, kTextureFormatBGRA, true, "Output");
    TVCTexture2D plain(5, 2, kTextureFormatBGRA, false, true, "Frame");
    QVERIFY(output.valid && plain.valid);
    // Notes in on which thread the writer ran, and returns what WriteSharedPixels() reports. The
    // source rows are 5 * 4 = 20 bytes and packed, while the destination rows lie pitch bytes
    // apart.
    const auto write = [&](TVCTexture2D &texture, const QByteArray &pixels, bool ok, std::thread::id *on) {
        return fixture.handler->WriteSharedPixels(&texture, [&](std::uint8_t *to, std::uint32_t pitch) {
            *on = std::this_thread::get_id();
            for (int y = 0; y < 2; ++y)
                std::memcpy(to + y * pitch, pixels.constData() + y * 20, 20);
            return ok;
        });
    };
    const auto published = [&] {
        SharedFrame frame;
        return ReadSharedFrame("direct-", output.sharedHandle, frame)
                   ? QByteArray(reinterpret_cast<const char *>(frame.pixels.data()), int(frame.pixels.size())).toHex()
                   : QByteArray();
    };
    const QByteArray first = randomBytes(40, 1), second = randomBytes(40, 2);
    std::thread::id on;
    QVERIFY(write(output, first, true, &on));
    QCOMPARE(on, std::this_thread::get_id());
    QCOMPARE(published(), first.toHex());
    // The writer does copy the second picture before it returns false, yet readers must go on
    // seeing the first. The memory it is given is therefore not what they read until the write is
    // published.
    QVERIFY(!write(output, second, false, &on));
    QCOMPARE(published(), first.toHex());
    // A default id stands for no thread, so finding it unchanged proves that the writer was not
    // called at all for a texture without a pool.
    on = std::thread::id();
    QVERIFY(!write(plain, second, true, &on));
    QCOMPARE(on, std::thread::id());

    const std::uint64_t before = output.sharedHandle;
    fixture.handler->ForceDeviceLoss();
    void *data = nullptr;
    std::uint32_t pitch = 0;
    if (MapTexture(&plain, &data, &pitch)) // a call on the device sees the loss and rebuilds
        UnmapTexture(&plain);
    QVERIFY(output.sharedHandle != before);
    // published() reads output.sharedHandle at each call, so after the rebuild it follows the new
    // handle without being told.
    QVERIFY(write(output, second, true, &on));
    QCOMPARE(published(), second.toHex());
}

int main(int argc, char *argv[])
{
    // Checked before the test environment is made: a child has to use the runtime directory it
    // inherits from its parent, as a new one of its own would not be the one the parent works
    // with.
    const QString mode = qEnvironmentVariable(kChildMode);
    if (!mode.isEmpty()) {
        QCoreApplication app(argc, argv);
        return runChild(mode, app.arguments().mid(1));
    }
    tvc::test::TestEnvironment environment;
    const QString runtime = tvc::test::TestEnvironment::root() + "/run";
    QDir().mkpath(runtime);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    // Set before any test starts a child, because systemEnvironment() is what carries the
    // directory over to it.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    QCoreApplication app(argc, argv);
    TestGLHandler tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return tvc::test::exec(&tc, argc, argv);
}

#include "tst_gl_handler.moc"
