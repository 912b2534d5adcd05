#include "TestEnvironment.h"
#include "HttpTestServer.h"
#include "MultipartPart.h"
#include "ServicesStandIn.h"
#include "TestWait.h"

#include "TVCApp.h"
#include "TVCContactMail.h"
#include "TVCContactView.h"
#include "TVCFileButton.h"
#include "paths.h"
#include "TestWindowWait.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <util/config-file.h>

using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;
using tvc::test::MultipartPart;

namespace {

const QByteArray kContactPath = "/contact";
constexpr qint64 kMiB = 1024 * 1024;

QString tip(TVCContactView &view)
{
    return view.findChild<QLabel *>("inquryTipLabel")->text();
}

} // namespace

class TestContact : public QObject {
    Q_OBJECT

    HttpTestServer m_server;
    tvc::test::ServicesStandIn m_services;
    QTemporaryDir m_files;

    QString servicesIni() const { return tvc_get_talvo_subpath(QStringLiteral("services.ini")); }

    void useScripted(bool scripted)
    {
        QSettings services(servicesIni(), QSettings::IniFormat);
        services.setValue("Services/CONTACT_SEND_EMAIL_URL_ACT", scripted ? m_server.urlString(QString::fromLatin1(kContactPath))
                                                                          : QStringLiteral("%1/talvo_pc/api/contact"));
    }

    // A sparse file of that size.
    QString file(const QString &name, qint64 size)
    {
        const QString path = m_files.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || !out.resize(size))
            return QString();
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        QVERIFY(m_server.start());
        QVERIFY2(m_services.start(), qPrintable(m_services.error()));
        QVERIFY(m_services.writeServiceSettings(servicesIni()));
        const QString user = tvc::test::TestEnvironment::userFolder();
        for (const char *folder : {"kelto_shopping", "Cache", "plugin_config"})
            QVERIFY(QDir().mkpath(user + QLatin1Char('/') + QLatin1String(folder)));
        QVERIFY(App()->InitGlobalConfig());
    }

    void init()
    {
        m_server.clear();
        m_server.clearRoutes();
        useScripted(true);
    }

    void fileLimits_data()
    {
        QTest::addColumn<QList<qint64>>("before");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("message");
        QTest::newRow("3 and 2") << QList<qint64>{1, 1, 1} << QStringList{"a.txt", "b.txt"} << QList<qint64>{1, 1} << 3
                                 << "contact.file.max.count";
        QTest::newRow("exactly 10 MiB") << QList<qint64>{} << QStringList{"big.mp4"} << QList<qint64>{10 * kMiB} << 0
                                        << "contact.report.file.max.10M";
        QTest::newRow("just below 10 MiB") << QList<qint64>{} << QStringList{"big.mp4"} << QList<qint64>{10 * kMiB - 1}
                                           << 1 << "";
        QTest::newRow("exactly 20 MiB in all")
            << QList<qint64>{10 * kMiB - 1} << QStringList{"b.zip", "c.txt"} << QList<qint64>{10 * kMiB - 1, 2} << 1
            << "contact.report.file.max.20M";
        QTest::newRow("upper-case suffix") << QList<qint64>{} << QStringList{"photo.JPG"} << QList<qint64>{10} << 1 << "";
        QTest::newRow("document with a picture")
            << QList<qint64>{} << QStringList{"letter.docx", "shot.png"} << QList<qint64>{10, 10} << 1
            << "contact.file.format.error";
    }

    void fileLimits()
    {
        QFETCH(QList<qint64>, before);
        QFETCH(QStringList, names);
        QFETCH(QList<qint64>, sizes);
        QFETCH(int, count);
        QFETCH(QString, message);
        TVCContactView view;
        QStringList existing;
        for (int i = 0; i < before.size(); ++i)
            existing << file(QStringLiteral("before%1.txt").arg(i), before[i]);
        view.addFiles(existing);
        QCOMPARE(view.attachments().size(), before.size());
        QStringList chosen;
        for (int i = 0; i < names.size(); ++i)
            chosen << file(names[i], sizes[i]);
        view.addFiles(chosen);
        QCOMPARE(view.attachments().size(), count);
        QCOMPARE(tip(view), message);
        QCOMPARE(view.findChild<QListWidget *>("tagListWidget")->count(), count);
    }

    void fourFilesStopTheButton()
    {
        TVCContactView view;
        QStringList four;
        for (int i = 0; i < 4; ++i)
            four << file(QStringLiteral("f%1.txt").arg(i), 1);
        view.addFiles(four);
        QCOMPARE(view.attachments().size(), 4);
        // Returns before the file dialog would open.
        view.findChild<TVCFileButton *>("fileButton")->click();
        QCOMPARE(tip(view), QStringLiteral("contact.file.max.count"));
        view.onDeleteItem(1);
        QCOMPARE(view.attachments().size(), 3);
        QVERIFY(tip(view).isEmpty());
        QCOMPARE(view.attachments().at(1).fileName(), QStringLiteral("f2.txt"));
    }

    // A chosen file's row shows its whole name in the font the dialog's sheets give it.
    void fileNameFitsItsRow()
    {
        TVCContactView view;
        view.show();
        QVERIFY(tvc::test::waitForWindowExposed(&view));
        // A sheet whose font is not the application's, as the theme's may be.
        view.setStyleSheet(view.styleSheet() + QStringLiteral("\n#fileNameLabel { font-size: 24px; }"));
        view.addFiles({file(QStringLiteral("problem-shot.png"), 1000)});
        QCOMPARE(view.attachments().size(), 1);
        tvc::test::spin(0);
        auto *name = view.findChild<QLabel *>("fileNameLabel");
        QVERIFY(name);
        QCOMPARE(name->text(), QStringLiteral("problem-shot.png"));
        const int needed = name->fontMetrics().horizontalAdvance(name->text());
        QVERIFY2(needed <= name->contentsRect().width(),
                 qPrintable(QStringLiteral("%1 px of text in %2 px").arg(needed).arg(name->contentsRect().width())));
    }

    void questionCutsThePastedEnd()
    {
        TVCContactView view;
        auto *edit = view.findChild<QPlainTextEdit *>("textEdit");
        const QString old(4950, QLatin1Char('a'));
        edit->setPlainText(old);
        tvc::test::spin(0);
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(0);
        edit->setTextCursor(cursor);
        edit->insertPlainText(QString(100, QLatin1Char('b')));
        QVERIFY(tvc::test::waitFor([edit] { return edit->toPlainText().length() == 5000; }));
        QCOMPARE(edit->toPlainText(), QString(50, QLatin1Char('b')) + old);
        QCOMPARE(edit->textCursor().position(), 50);
    }

    void emailDecidesSending()
    {
        config_set_string(App()->GlobalConfig(), "BasicWindow", "ContactEmail", "not an address");
        TVCContactView view;
        auto *email = view.findChild<QLineEdit *>("emailLineEdit");
        auto *send = view.findChild<QPushButton *>("sendButton");
        QCOMPARE(email->text(), QStringLiteral("not an address"));
        QVERIFY(!send->isEnabled());
        email->setText(QStringLiteral("someone@talvo.test"));
        QVERIFY(send->isEnabled());
        view.findChild<QPushButton *>("cancelButton")->click();
        QCOMPARE(QString::fromUtf8(config_get_string(App()->GlobalConfig(), "BasicWindow", "ContactEmail")),
                 QStringLiteral("someone@talvo.test"));
    }

    void multipartOrder()
    {
        m_server.route("POST", kContactPath, HttpTestResponse::json("{}"));
        const QString a = file("one.txt", 3);
        const QString b = file("two.png", 4);
        QCOMPARE(tvc_contactus_send_email("someone@talvo.test", QString(), {QFileInfo(a), QFileInfo(b)}), 1);
        const auto request = m_server.lastRequest();
        QVERIFY(HttpTestServer::verifySignedUrl(request, m_services.key()).valid);
        const QList<MultipartPart> parts =
            MultipartPart::parse(request.body, MultipartPart::boundaryOf(request.header("Content-Type")));
        QStringList order;
        for (const MultipartPart &part : parts)
            order << part.name + QLatin1Char(':') + part.filename;
        QCOMPARE(order, (QStringList{"attachedFiles:one.txt", "attachedFiles:two.png", "replyEmailAddress:",
                                     "question:"}));
        QCOMPARE(parts.at(2).body, QByteArray("someone@talvo.test"));
        QVERIFY(parts.at(3).body.isEmpty());
    }

    void resultCodes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("result");
        QTest::newRow("1001") << 400 << QByteArray(R"({"code":1001})") << 3;
        QTest::newRow("1203") << 400 << QByteArray(R"({"code":1203})") << 4;
        QTest::newRow("1200") << 400 << QByteArray(R"({"error":{"code":1200}})") << 5;
        QTest::newRow("other") << 500 << QByteArray(R"({"code":77})") << 2;
        QTest::newRow("no body") << 502 << QByteArray() << 2;
    }

    void resultCodes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, result);
        m_server.route("POST", kContactPath, HttpTestResponse::json(body, status));
        QCOMPARE(tvc_contactus_send_email("someone@talvo.test", "q", {}), result);
    }

    void reportReachesTheServices()
    {
        useScripted(false);
        TVCContactView view;
        const QString report = view.writeSystemReport();
        QVERIFY(!report.isEmpty());
        const QFileInfo info(report);
        QCOMPARE(info.fileName(), QStringLiteral("userInfo.txt"));
        QVERIFY(info.absolutePath() != QDir::tempPath());
        struct stat folder;
        QCOMPARE(stat(QFile::encodeName(info.absolutePath()).constData(), &folder), 0);
        QCOMPARE(int(folder.st_mode & 0777), 0700);
        const QString picture = file("shot.PNG", 16);
        QCOMPARE(tvc_contactus_send_email("someone@talvo.test", QString(), {QFileInfo(picture), info}), 1);
        view.removeSystemReport();
        QVERIFY(!QFileInfo::exists(report));
        QVERIFY(!QFileInfo::exists(info.absolutePath()));

        const QJsonArray messages = m_services.stateDocument("contact").value("messages").toArray();
        QCOMPARE(messages.size(), 1);
        const QJsonObject message = messages.first().toObject();
        QCOMPARE(message.value("replyEmailAddress").toString(), QStringLiteral("someone@talvo.test"));
        QCOMPARE(message.value("question").toString(), QString());
        const QJsonArray files = message.value("files").toArray();
        QCOMPARE(files.size(), 2);
        QCOMPARE(files.at(0).toObject().value("name").toString(), QStringLiteral("shot.PNG"));
        QFile stored(m_services.stateFolder() + QLatin1Char('/') + files.at(1).toObject().value("stored").toString());
        QVERIFY(stored.open(QIODevice::ReadOnly));
        const QByteArray text = stored.readAll();
        for (const char *section : {"Base Info:\r\n", "  TalvoCast Version: ", "  UserId: ", "CPU Info:\r\n",
                                    "  Logical Cores = ", "  Windows Version = Linux"})
            QVERIFY2(text.contains(section), section);
    }

    void refusedByTheServices()
    {
        useScripted(false);
        QCOMPARE(tvc_contactus_send_email("no-address", "q", {}), 3);
        QCOMPARE(tvc_contactus_send_email("someone@talvo.test", "q", {QFileInfo(file("run.exe", 2))}), 4);
    }
};

TVC_TEST_MAIN_STUDIO(TestContact)
#include "tst_contact.moc"
