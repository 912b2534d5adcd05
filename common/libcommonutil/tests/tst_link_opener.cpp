// Which links and folders reach the desktop's handlers: web addresses with a host and existing
// folders only; everything else is refused and logged without the link itself.
#include "LogCapture.h"
#include "TestEnvironment.h"
#include "UrlCatcher.h"
#include "link-opener.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every scheme of the table has a catcher, so nothing reaches the real desktop.
const QStringList kSchemes = {"http", "https", "file", "javascript", "talvo", "mailto", "ftp", "data", "smb", "HTTPS"};

} // namespace

// Each test creates a UrlCatcher for the schemes above and a LogCapture before it calls the
// opener. An address that is let through shows up in catcher.urls, and a refusal shows up as a log
// line in the "test/links" category.
class TestLinkOpener : public QObject {
    Q_OBJECT

private slots:
    void links_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        // The refusal's line: the scheme and whether there was a host, never the rest.
        QTest::addColumn<QString>("refusal");
        QTest::newRow("https") << "https://help.example.com/faq?lang=en#top" << true << "";
        QTest::newRow("http") << "http://127.0.0.1:8080/pages/notice.html" << true << "";
        QTest::newRow("scheme in capitals") << "HTTPS://Example.com/" << true << "";
        // The string form has to strip the blanks itself; links() compares the result with the
        // trimmed address.
        QTest::newRow("blanks around") << "  https://example.com/a  " << true << "";
        QTest::newRow("user info") << "https://user@example.com/" << true << "";
        QTest::newRow("file") << "file:///etc/passwd" << false << "\"file:\" with no host";
        // A host alone does not help: the scheme has to be http or https as well.
        QTest::newRow("file with a host") << "file://host/share/run.desktop" << false << "\"file:\" with a host";
        QTest::newRow("javascript") << "javascript:alert(1)" << false << "\"javascript:\" with no host";
        QTest::newRow("custom scheme") << "talvo://open?token=secret" << false << "\"talvo:\" with a host";
        QTest::newRow("mailto") << "mailto:help@example.com" << false << "\"mailto:\" with no host";
        QTest::newRow("ftp") << "ftp://example.com/file" << false << "\"ftp:\" with a host";
        QTest::newRow("data") << "data:text/html,<script>x</script>" << false << "\"data:\" with no host";
        QTest::newRow("smb") << "smb://server/share" << false << "\"smb:\" with a host";
        // The reverse case: the scheme is right, but three slashes leave the host empty, so the
        // link is refused.
        QTest::newRow("http without a host") << "http:///etc/passwd" << false << "\"http:\" with no host";
        QTest::newRow("https, path only") << "https:relative/page" << false << "\"https:\" with no host";
        // Without a scheme the quoted part of the log line shrinks to a lone colon.
        QTest::newRow("no scheme") << "example.com/page" << false << "\":\" with no host";
        QTest::newRow("local path") << "/home/user/.bashrc" << false << "\":\" with no host";
        QTest::newRow("empty") << "" << false << "\":\" with no host";
        QTest::newRow("not a URL") << "http://exa mple.com:99999/" << false << "\"http:\" with no host";
    }

    void links()
    {
        QFETCH(QString, link);
        QFETCH(bool, opened);
        QFETCH(QString, refusal);
        tvc::test::UrlCatcher catcher(kSchemes);
        tvc::test::LogCapture log;
        QCOMPARE(tvc_open_web_link(link, "test/links"), opened);
        // Counted before the second call below, which hands over the same address again and would
        // make it two.
        QCOMPARE(catcher.urls.size(), opened ? 1 : 0);
        // The QUrl form must decide in the same way. It gets the text already trimmed, since here
        // the blanks are not the helper's to remove.
        QCOMPARE(tvc_open_web_link(QUrl(link.trimmed()), "test/links"), opened);
        if (opened) {
            QCOMPARE(catcher.urls.first(), QUrl(link.trimmed()));
            QVERIFY(log.messages("test/links").isEmpty());
        } else {
            // Two lines are expected because both calls above were refused, one for each form of
            // the function.
            QCOMPARE(log.count(QStringLiteral("link not opened: ") + refusal + QStringLiteral(" is no web address"),
                               "test/links"),
                     2);
            // The refusal names the scheme, never the rest of the link.
            if (link.contains(QLatin1String("token=")))
                QVERIFY(!log.messages("test/links").join('\n').contains(QLatin1String("secret")));
        }
    }

    void folders()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("recordings")));
        // An existing file inside the folder, used below to show that existing is not enough: the
        // path has to be a folder.
        QFile file(dir.filePath("recordings/run.sh"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        tvc::test::UrlCatcher catcher(kSchemes);
        tvc::test::LogCapture log;
        QVERIFY(tvc_open_local_folder(dir.filePath("recordings"), "test/links"));
        // The folder arrives as a file: URL, a scheme that links() expects to be refused for web
        // links, so local folders need this separate function.
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(dir.filePath("recordings"))});
        // A file, a missing folder and nothing at all are refused.
        QVERIFY(!tvc_open_local_folder(file.fileName(), "test/links"));
        QVERIFY(!tvc_open_local_folder(dir.filePath("missing"), "test/links"));
        QVERIFY(!tvc_open_local_folder(QString(), "test/links"));
        // Still only the one folder from above: none of the three refused calls reached the
        // catcher, and each of them left one log line.
        QCOMPARE(catcher.urls.size(), 1);
        QCOMPARE(log.count(QStringLiteral("folder not opened"), "test/links"), 3);
    }
};

TVC_TEST_MAIN(TestLinkOpener)

#include "tst_link_opener.moc"
