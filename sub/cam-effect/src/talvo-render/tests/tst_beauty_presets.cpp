// Preset files, mirroring and the beauty settings.
#include "TVCBeautyPresetMgr.h"
#include "TestPaths.h"
#include "TestEnvironment.h"


#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Creates the parent folder as well. A failed QVERIFY records the failure but returns only from
// this helper, so the calling test carries on.
void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// A minimal preset: one model with one item. Both strings go into the JSON unescaped, so they must
// not contain quotes or backslashes.
QByteArray preset(const char *id, const char *name = "")
{
    return QByteArray("{\"ID\":\"") + id + "\",\"name\":\"" + name
           + "\",\"models\":[{\"ID\":\"eyes\",\"items\":[{\"item\":{\"type\":\"bulge\",\"center\":\"leftEye\"}}]}]}";
}

} // namespace

// Each test builds its own manager and folder, so presets loaded by one are not seen by another.
class tst_beauty_presets : public QObject {
    Q_OBJECT
private slots:
    void loadingStopsAtTheFirstGapAndHigherFilesWin()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("beauty/1.json"), preset("Sharp", "first"));
        writeFile(dir.filePath("beauty/2.json"), preset("Sharp", "second"));
        writeFile(dir.filePath("beauty/3.json"), "not json");
        writeFile(dir.filePath("beauty/4.json"), preset("Natural"));
        // 3.json is skipped but read; make 5 the gap and 6 unreachable.
        writeFile(dir.filePath("beauty/6.json"), preset("Never"));
        TVCBeautyPresetMgr mgr;
        // Files are read by number until one is missing. 2.json replaces 1.json because both carry
        // the ID "Sharp", 3.json adds nothing, 4.json adds "Natural", and the missing 5.json ends
        // the search. That leaves two presets.
        QCOMPARE(mgr.LoadPresets(dir.path().toStdString()), size_t(2));
        // Settings without a category fall back to "Sharp". The result is kept to check later that
        // a reload does not change it.
        const auto sharp = mgr.FindPreset("{}");
        QVERIFY(sharp);
        QCOMPARE(sharp->name, std::string("second"));
        QVERIFY(mgr.FindPreset(R"({"category":"Natural"})"));
        QVERIFY(!mgr.FindPreset(R"({"category":"Never"})"));
        QVERIFY(!mgr.FindPreset(R"({"category":"sharp"})"));
        // Text that can't be parsed finds nothing, unlike the valid but empty "{}", which gives
        // the default.
        QVERIFY(!mgr.FindPreset("{not json"));

        // A folder without presets keeps what was loaded; held presets outlive a reload.
        QTemporaryDir emptyDir;
        QCOMPARE(mgr.LoadPresets(emptyDir.path().toStdString()), size_t(2));
        QTemporaryDir other;
        writeFile(other.filePath("beauty/1.json"), preset("Other"));
        // A load that finds something replaces the whole set, so the count is 1 and not 3.
        QCOMPARE(mgr.LoadPresets(other.path().toStdString()), size_t(1));
        QCOMPARE(sharp->name, std::string("second"));
        mgr.Clear();
        QCOMPARE(mgr.Count(), size_t(0));
    }

    void oneTwoAndFourLoadTwo()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("beauty/1.json"), preset("A"));
        writeFile(dir.filePath("beauty/2.json"), preset("B"));
        writeFile(dir.filePath("beauty/4.json"), preset("C"));
        TVCBeautyPresetMgr mgr;
        QCOMPARE(mgr.LoadPresets(dir.path().toStdString()), size_t(2));
        QVERIFY(!mgr.FindPreset(R"({"category":"C"})"));
    }

    // Keys match whatever their letter case, and values of the wrong type count as missing.
    void fileFormat()
    {
        TVCBeautyPreset p;
        QVERIFY(!p.Parse(""));
        QVERIFY(!p.Parse("[1,2"));
        QVERIFY(p.Parse(R"({"id":"X","name":"first","Name":"second","initialStrength":"high","models":[
            {"ID":"empty","items":[]},
            {"ID":"noItems"},
            {"ID":"","items":[{"item":{}}]},
            {"Id":"nose","initialStrength":0.5,"items":[
                {"shouldBeMirrored":1,"item":{"type":"shift","center":7,"diameterX":"1","shiftX":0.25}},
                {"noItem":true},
                {"shouldBeMirrored":true,"item":{"type":"shift","center":"leftEye","shiftX":0.2,"angleDegrees":30,"centerOffsetX":-0.1}}]}]})"));
        QCOMPARE(p.id, std::string("X"));
        // "name" and "Name" are the same key, and the first one in the text is kept.
        QCOMPARE(p.name, std::string("first"));
        QCOMPARE(p.initialStrength, 1.f);
        // A model with an empty list is kept, while one without a list and one with an empty ID
        // are dropped. That leaves "empty" and "nose".
        QCOMPARE(int(p.models.size()), 2);
        QCOMPARE(p.models[0].id, std::string("empty"));
        QVERIFY(p.models[0].items.empty());
        const TVCBeautyModel &nose = p.models[1];
        QCOMPARE(nose.initialStrength, 0.5f);
        // The first entry gives one item, the one without "item" gives none, and the last gives
        // itself and its mirrored twin.
        QCOMPARE(int(nose.items.size()), 3);
        // The number 1 is not taken as true, so this item gets no twin. Its numeric center and its
        // quoted diameterX are ignored too, leaving an empty string and 0.
        QVERIFY(!nose.items[0].shouldBeMirrored);
        QCOMPARE(nose.items[0].center, std::string());
        QCOMPARE(nose.items[0].diameterX, 0.f);
        QCOMPARE(nose.items[0].shiftX, 0.25f);
        QCOMPARE(nose.items[1].center, std::string("leftEye"));
        // The twin comes right after its original. Horizontal values change sign and the angle
        // becomes 180 - 30 = 150.
        QCOMPARE(nose.items[2].center, std::string("rightEye"));
        QCOMPARE(nose.items[2].shiftX, -0.2f);
        QCOMPARE(nose.items[2].centerOffsetX, 0.1f);
        QCOMPARE(nose.items[2].angleDegrees, 150.f);
        QVERIFY(!nose.items[2].shouldBeMirrored);
    }

    // Besides swapping sides, the rows pin down how the angle is rounded and wrapped and how much
    // of the name is replaced.
    void mirroring_data()
    {
        QTest::addColumn<float>("angle");
        QTest::addColumn<QString>("center");
        QTest::addColumn<float>("mirroredAngle");
        QTest::addColumn<QString>("mirroredCenter");
        QTest::newRow("0") << 0.f << "leftEye" << 180.f << "rightEye";
        QTest::newRow("90") << 90.f << "rightNose" << 90.f << "leftNose";
        // The fraction is dropped before mirroring: 30.7 counts as 30, and 180 - 30 = 150.
        QTest::newRow("30.7") << 30.7f << "nose" << 150.f << "nose";
        // 180 + 30 = 210 is expected in its wrapped form, -150. In the name only the first "left"
        // changes, and the later words stay.
        QTest::newRow("-30") << -30.f << "leftrightleft" << -150.f << "rightrightleft";
        // 725 is two full turns plus 5, which mirrors to 175. A center without a side in its name
        // is unchanged.
        QTest::newRow("725") << 725.f << "pos_107" << 175.f << "pos_107";
    }
    void mirroring()
    {
        QFETCH(float, angle);
        QFETCH(QString, center);
        QFETCH(float, mirroredAngle);
        QFETCH(QString, mirroredCenter);
        TVCBeautyItem item;
        item.angleDegrees = angle;
        item.center = center.toStdString();
        item.shiftX = 0.3f;
        item.shiftY = 0.4f;
        // The flag is set here so that the last check proves the twin clears it. A twin that kept
        // it could be mirrored again.
        item.shouldBeMirrored = true;
        const TVCBeautyItem twin = item.Mirrored();
        QCOMPARE(twin.angleDegrees, mirroredAngle);
        QCOMPARE(QString::fromStdString(twin.center), mirroredCenter);
        QCOMPARE(twin.shiftX, -0.3f);
        QCOMPARE(twin.shiftY, 0.4f);
        QVERIFY(!twin.shouldBeMirrored);
    }

    // A strength that is missing or not a number gets its default, separately for each key.
    // Numbers are taken as they are, so -2.5 is not clamped.
    void strengths_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<float>("chin");
        QTest::addColumn<float>("eyes");
        QTest::newRow("{}") << "{}" << 0.308270663f << 0.404040396f;
        QTest::newRow("string chin") << R"({"chin":"0.5","eyes":1})" << 0.308270663f << 1.f;
        QTest::newRow("numbers") << R"({"chin":0.5,"eyes":-2.5})" << 0.5f << -2.5f;
        QTest::newRow("not json") << "{\"chin\":" << 0.308270663f << 0.404040396f;
        QTest::newRow("array") << "[0.5]" << 0.308270663f << 0.404040396f;
    }
    void strengths()
    {
        QFETCH(QString, settings);
        QFETCH(float, chin);
        QFETCH(float, eyes);
        const auto s = TVCBeautyPresetMgr::ReadStrengths(settings.toStdString());
        // All five strengths are present whatever the settings hold, so at() can't throw for a
        // known name. None of the rows sets cheek, cheekbone or nose, which therefore show their
        // defaults every time.
        QCOMPARE(int(s.size()), 5);
        QCOMPARE(s.at("chin"), chin);
        QCOMPARE(s.at("eyes"), eyes);
        QCOMPARE(s.at("cheek"), 0.666666687f);
        QCOMPARE(s.at("cheekbone"), 0.670068026f);
        QCOMPARE(s.at("nose"), 0.434108526f);
    }

    // Loads the presets from the render data folder and checks that the default one is there, with
    // five models that each have items. The failure message names the model that is empty.
    void builtInPresets()
    {
        TVCBeautyPresetMgr mgr;
        QVERIFY(mgr.LoadPresets(tvc::test::treePathUtf8(TALVO_RENDER_DATA_DIR)) >= 1);
        const auto sharp = mgr.FindPreset("{}");
        QVERIFY(sharp);
        QCOMPARE(int(sharp->models.size()), 5);
        for (const auto &m : sharp->models)
            QVERIFY2(!m.items.empty(), m.id.c_str());
    }
};

TVC_TEST_MAIN(tst_beauty_presets)
#include "tst_beauty_presets.moc"
