// The text-motion catalogue against a local resource server, and the template buttons built
// from it.

#include "TVCApp.h"
#include "TextMotionRemoteDataHandler.h"
#include "TextMotionTemplateDataHelper.h"

#include "FrontendStub.h"
#include "HttpTestServer.h"
#include "LogCapture.h"
#include "ModalAnswerer.h"
#include "TestEnvironment.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

using tvc::test::HttpTestResponse;
using tvc::test::RecordedRequest;

class TVCAppTestAccess {
public:
    static void setLocale(const char *locale) { App()->locale = locale; }
};

namespace {
QJsonObject item(const QString &id, const QString &title, const QStringList &languages)
{
    QJsonObject attributes;
    for (const QString &code : languages)
        attributes.insert(code, QJsonObject{{"thumbnailUrl", "http://thumbs/" + code + title}});
    return QJsonObject{
        {"itemId", id},
        {"title", title},
        {"properties",
         QJsonObject{{"template", QJsonObject{{"baseInfoPC", QJsonObject{{"adjustableAttribute", attributes}}}}}}}};
}

// Basic: textmotion_12 Wave (ko, en), textmotion_7 Plain (en only); NEON: neon_30_5 Glow (ko, en).
// The group list sits below the top level.
QByteArray catalogue()
{
    const QJsonArray groups{
        QJsonObject{{"groupId", "Basic"},
                    {"items", QJsonArray{item("textmotion_12", "Wave", {"ko", "en"}),
                                         item("textmotion_7", "Plain", {"en"})}}},
        QJsonObject{{"groupId", "NEON"}, {"items", QJsonArray{item("neon_30_5", "Glow", {"ko", "en"})}}}};
    return QJsonDocument(QJsonObject{{"data", QJsonObject{{"group", groups}}}}).toJson();
}

QString gifName(const TextMotionTemplateInfo &info)
{
    return QFileInfo(info.gifPath).fileName();
}
} // namespace

class TestTextMotion : public QObject {
    Q_OBJECT

    tvc::test::HttpTestServer server;
    tvc::test::FrontendStub frontend;

    TextMotionRemoteDataHandler *handler() const { return TextMotionRemoteDataHandler::instance(); }
    TextMotionTemplateDataHelper *helper() const { return TextMotionTemplateDataHelper::instance(); }

    static void writeCatalogue(const QByteArray &data)
    {
        const QString path = TextMotionRemoteDataHandler::cataloguePath();
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(data), qint64(data.size()));
    }

    int requestsFor(const QByteArray &path) const
    {
        int count = 0;
        for (const RecordedRequest &request : server.requests())
            count += request.path == path ? 1 : 0;
        return count;
    }

    QJsonArray downloadList(const QString &path) const
    {
        return QJsonArray{QJsonObject{{"type", "file"},
                                      {"resource_url", server.urlString(path)},
                                      {"resource_path", TextMotionRemoteDataHandler::cataloguePath()}}};
    }

    // Loads the catalogue through a check that finds nothing to download.
    void loadCatalogue()
    {
        writeCatalogue(catalogue());
        QSignalSpy loaded(handler(), &TextMotionRemoteDataHandler::loadedTextmotionRes);
        handler()->checkResources();
        QTRY_COMPARE(loaded.count(), 1);
    }

private slots:
    void initTestCase()
    {
        tvc_frontend_set_callbacks_internal(&frontend);
        server.route("GET", "/textmotion.json", HttpTestResponse::json(catalogue()));
        QVERIFY(server.start());
    }

    void init() { TVCAppTestAccess::setLocale("ko-KR"); }

    void noUpdateLoadsThePresentFile()
    {
        tvc::test::LogCapture log;
        writeCatalogue(catalogue());
        QSignalSpy loaded(handler(), &TextMotionRemoteDataHandler::loadedTextmotionRes);
        handler()->checkResources();
        QTRY_COMPARE(loaded.count(), 1);
        QCOMPARE(loaded.at(0).at(0).toBool(), true);
        QVERIFY(log.contains("textmoiton res no update", "text-template"));

        QCOMPARE(handler()->groupOrder(), (QMap<int, QString>{{0, "basic"}, {1, "neon"}}));
        const auto basic = handler()->templatesOf("basic");
        QCOMPARE(int(basic.size()), 2);
        QCOMPARE(basic[0].itemId, QString("textmotion_12"));
        QCOMPARE(gifName(basic[0]), QString("koWave.gif"));
        QCOMPARE(basic[0].thumbnailUrl, QString("http://thumbs/koWave"));
        QVERIFY(basic[0].defaultGifPath.endsWith("data/talvo-studio/text_motion/koWave.gif"));
        QVERIFY(QFileInfo(basic[0].defaultGifPath).isAbsolute());
        // Without "ko" this template falls back to "en"; the next one has "ko" again.
        QCOMPARE(gifName(basic[1]), QString("enPlain.gif"));
        QCOMPARE(basic[1].thumbnailUrl, QString("http://thumbs/enPlain"));
        QCOMPARE(gifName(handler()->templatesOf("neon").at(0)), QString("koGlow.gif"));
        QVERIFY(handler()->templatesOf("NEON").empty());

        TVCAppTestAccess::setLocale("");
        handler()->checkResources();
        QTRY_COMPARE(loaded.count(), 2);
        QCOMPARE(gifName(handler()->templatesOf("basic").at(0)), QString("enWave.gif"));
    }

    void damagedCatalogueIsDeleted_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("<html>oops</html>");
        QTest::newRow("no group list") << QByteArray(R"({"items": []})");
    }

    void damagedCatalogueIsDeleted()
    {
        QFETCH(QByteArray, content);
        tvc::test::LogCapture log;
        writeCatalogue(content);
        QSignalSpy loaded(handler(), &TextMotionRemoteDataHandler::loadedTextmotionRes);
        handler()->checkResources();
        QTRY_COMPARE(loaded.count(), 1);
        QCOMPARE(loaded.at(0).at(0).toBool(), true);
        QVERIFY(handler()->groupOrder().isEmpty());
        const bool json = content.startsWith('{');
        QCOMPARE(QFileInfo::exists(TextMotionRemoteDataHandler::cataloguePath()), json);
        QCOMPARE(log.contains("textmotion file parse error,delete file is success", "text-template"), !json);
    }

    void downloadFillsTablesOnTheMainThread()
    {
        tvc::test::LogCapture log;
        QFile::remove(TextMotionRemoteDataHandler::cataloguePath());
        QThread *fillThread = nullptr;
        int groupsSeen = -1;
        QMetaObject::Connection probe = connect(
            handler(), &TextMotionRemoteDataHandler::loadedTextmotionRes, handler(),
            [&]() {
                fillThread = QThread::currentThread();
                groupsSeen = handler()->groupOrder().size();
            },
            Qt::DirectConnection);
        handler()->startDownload(downloadList("/textmotion.json"));
        QTRY_VERIFY(fillThread);
        disconnect(probe);
        QCOMPARE(fillThread, qApp->thread());
        QCOMPARE(groupsSeen, 2);
        QVERIFY(log.contains("textmoiton update success", "text-template"));
    }

    void failedDownloadAsksAgain()
    {
        // A check without a catalogue leaves the tables empty.
        QFile::remove(TextMotionRemoteDataHandler::cataloguePath());
        QSignalSpy loaded(handler(), &TextMotionRemoteDataHandler::loadedTextmotionRes);
        handler()->checkResources();
        QTRY_COMPARE(loaded.count(), 1);
        QVERIFY(handler()->groupOrder().isEmpty());
        // A catalogue on disk that the quit answer must not load.
        writeCatalogue(catalogue());
        loaded.clear();
        tvc::test::LogCapture log;
        tvc::test::ModalAnswerer answerer;
        answerer.answer = QDialogButtonBox::Ok;
        const int before = requestsFor("/missing.json");
        handler()->startDownload(downloadList("/missing.json"));
        QTRY_VERIFY(log.contains("textmotion: User select retry download.", "textmoton"));
        QTRY_VERIFY(requestsFor("/missing.json") >= before + 2);
        QCOMPARE(loaded.count(), 0);
        answerer.answer = QDialogButtonBox::Cancel;
        QTRY_VERIFY(log.contains("textmotion: User select quit download.", "textmoton"));
        QTRY_COMPARE(loaded.count(), 1);
        QCOMPARE(loaded.at(0).at(0).toBool(), true);
        QVERIFY(handler()->groupOrder().isEmpty());
    }

    void buttonsCarryIdsAndGroups()
    {
        loadCatalogue();
        helper()->initTemplateButtons();
        QCOMPARE(helper()->getGroupOrder(), (QMap<int, QString>{{0, "basic"}, {1, "neon"}}));
        QButtonGroup *basic = helper()->getTemplateButtons("basic");
        QVERIFY(basic);
        QCOMPARE(helper()->getTemplateButtons("BASIC"), basic);
        QVERIFY(!helper()->getTemplateButtons("missing"));
        QCOMPARE(basic->buttons().size(), 2);
        QCOMPARE(basic->buttons().at(0)->property("ID").toInt(), 12);
        QCOMPARE(basic->id(basic->buttons().at(0)), 12);
        QCOMPARE(helper()->getGroupIdByTemplateId(12), QString("basic"));
        QCOMPARE(helper()->getGroupIdByTemplateId(5), QString("neon"));
        QCOMPARE(helper()->getGroupIdByTemplateId(99), QString());
        QCOMPARE(helper()->getDefaultTemplateId(), 12);

        auto *wave = qobject_cast<TextMotionTemplateButton *>(basic->buttons().at(0));
        QVERIFY(wave);
        QCOMPARE(wave->groupId(), QString("basic"));
        QCOMPARE(wave->templateData().title, QString("Wave"));
        // No downloaded thumbnail: the one shipped with the program.
        QCOMPARE(wave->movieFile(), wave->templateData().defaultGifPath);
        writeCatalogue("GIF89a");
        wave->setGifFiles(TextMotionRemoteDataHandler::cataloguePath(), wave->templateData().defaultGifPath);
        QCOMPARE(wave->movieFile(), TextMotionRemoteDataHandler::cataloguePath());
    }

    void oneTemplateCheckedAcrossGroups()
    {
        loadCatalogue();
        helper()->initTemplateButtons();
        QAbstractButton *wave = helper()->getTemplateButtons("basic")->buttons().at(0);
        QAbstractButton *plain = helper()->getTemplateButtons("basic")->buttons().at(1);
        QAbstractButton *glow = helper()->getTemplateButtons("neon")->buttons().at(0);
        QWidget view;
        for (QAbstractButton *button : {wave, plain, glow})
            button->setParent(&view);
        view.show();
        QTest::mouseClick(wave, Qt::LeftButton);
        QVERIFY(wave->isChecked());
        QTest::mouseClick(glow, Qt::LeftButton);
        QVERIFY(glow->isChecked());
        QVERIFY(!wave->isChecked());
        QVERIFY(!plain->isChecked());
        QTest::mouseClick(glow, Qt::LeftButton);
        QVERIFY(glow->isChecked());
        QCOMPARE(glow->findChild<QLabel *>("templateGifLabel")->property("checked").toBool(), true);
        helper()->resetButtonsChecked();
        QVERIFY(!glow->isChecked());
        QCOMPARE(glow->findChild<QLabel *>("templateGifLabel")->property("checked").toBool(), false);
    }

    void unparentedButtonsGoWithTheNextBuild()
    {
        loadCatalogue();
        helper()->initTemplateButtons();
        QPointer<QAbstractButton> loose = helper()->getTemplateButtons("basic")->buttons().at(0);
        QWidget view;
        QPointer<QAbstractButton> shown = helper()->getTemplateButtons("neon")->buttons().at(0);
        shown->setParent(&view);
        helper()->initTemplateButtons();
        QTRY_VERIFY(loose.isNull());
        QVERIFY(!shown.isNull());
        QCOMPARE(helper()->getTemplateButtons("basic")->buttons().size(), 2);
        QVERIFY(!helper()->getTemplateButtons("neon")->buttons().contains(shown));
    }

    void emptyCatalogueGivesNothing()
    {
        writeCatalogue(R"({"group": []})");
        QSignalSpy loaded(handler(), &TextMotionRemoteDataHandler::loadedTextmotionRes);
        handler()->checkResources();
        QTRY_COMPARE(loaded.count(), 1);
        helper()->initTemplateButtons();
        QCOMPARE(helper()->getDefaultTemplateId(), 0);
        QVERIFY(helper()->getGroupOrder().isEmpty());
        QCOMPARE(helper()->getGroupIdByTemplateId(12), QString());
    }
};

TVC_TEST_MAIN_STUDIO(TestTextMotion)
#include "tst_textmotion.moc"
