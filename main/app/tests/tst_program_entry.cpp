/*
 * Tests the helpers that run around start-up: option parsing, generated GUID texts, masking of
 * session arguments, the portable marker and the scope guard. The option tests go through parse(),
 * which turns Qt strings into an argv; an empty result means that start-up goes on, a number is
 * the code to end with. Each option test fills a fresh StartupOptions, so no row sees another's
 * values. The marker test changes the working folder of the whole process and puts it back.
 */
#include "CAutoRunWhenSecEnd.h"
#include "TestEnvironment.h"
#include "TVCApp.h"
#include "program-entry.h"
#include "tvc-version.h"

#include <QRegularExpression>

#include <vector>

class tst_program_entry : public QObject {
    Q_OBJECT

private:
    // Storage owns the argument bytes and argv points into them, so both live until the parser
    // returns. The first entry takes the place of the program's name.
    static std::optional<int> parse(const QStringList &args, StartupOptions &opt, std::string *out = nullptr)
    {
        std::vector<QByteArray> storage;
        std::vector<char *> argv;
        storage.push_back("TalvoCast");
        for (const QString &a : args)
            storage.push_back(a.toUtf8());
        // By reference: data() on a copy would point into a buffer that is gone after the pass.
        for (QByteArray &b : storage)
            argv.push_back(b.data());
        // No null pointer follows the last argument, so the parser has to stop by the count.
        return ParseStartupOptions(int(argv.size()), argv.data(), opt, out);
    }

private slots:
    void options_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("portable");
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QString>("collection");
        QTest::newRow("short portable") << QStringList{"-p"} << true << "" << "";
        QTest::newRow("long portable") << QStringList{"--portable"} << true << "" << "";
        QTest::newRow("one dash long") << QStringList{"-portable"} << false << "" << "";
        QTest::newRow("capitals") << QStringList{"--Portable"} << false << "" << "";
        // An option that lacks its value at the end is no error and leaves the field empty.
        QTest::newRow("collection last") << QStringList{"--collection"} << false << "" << "";
        // The scene takes the next argument even if it looks like an option: "--profile" becomes
        // the scene's name, the scan goes on at "--portable", and the profile stays empty.
        QTest::newRow("scene takes option text")
            << QStringList{"--scene", "--profile", "--portable"} << true << "--profile" << "";
        QTest::newRow("session args ignored")
            << QStringList{"--log-talvo-session=abc", "--collection", "Mine"} << false << "" << "Mine";
    }
    void options()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, portable);
        QFETCH(QString, scene);
        QFETCH(QString, collection);
        StartupOptions opt;
        QVERIFY(!parse(args, opt));
        QCOMPARE(opt.portable, portable);
        QCOMPARE(QString::fromStdString(opt.startingScene), scene);
        QCOMPARE(QString::fromStdString(opt.startingCollection), collection);
        QVERIFY(opt.startingProfile.empty());
    }

    void helpAndVersionEndWithZero()
    {
        StartupOptions opt;
        std::string out;
        QCOMPARE(parse({"--portable", "--help", "--multi"}, opt, &out), std::optional<int>(0));
        QVERIFY(opt.portable);
        QVERIFY(!opt.multi); // the scan ends at the help option
        // rfind from position 0 can match only at the start, so this is a prefix check.
        QVERIFY(out.rfind("--help, -h: Get list of available commands.\n\n", 0) == 0);
        // The line break inside the text also pins the order: the profile line directly follows
        // the collection line.
        QVERIFY(out.find("--collection <string>: Use specific scene collection.\n--profile") != std::string::npos);
        out.clear();
        QCOMPARE(parse({"-V"}, opt, &out), std::optional<int>(0));
        QCOMPARE(QString::fromStdString(out), QStringLiteral("Talvo Cast - %1 (64-bit, linux)\n").arg(tvc_version_text()));
    }

    void guidTexts()
    {
        const QString first = QString::fromUtf8(GenerateGuidString());
        const QString second = QString::fromUtf8(GenerateGuidString());
        QVERIFY(first != second);
        // The third group alone is matched with lower-case letters; the others take upper case.
        const QRegularExpression form(QStringLiteral(
            "^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9a-f]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
        QVERIFY2(form.match(first).hasMatch(), qPrintable(first));
        QVERIFY2(form.match(second).hasMatch(), qPrintable(second));
    }

    void sessionArgumentsAreMasked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("filtered");
        QTest::newRow("session") << "a --log-talvo-session={1-2} b" << "a --log-talvo-session=*** b";
        // With no blank between them, the second option vanishes together with the first one's
        // value under a single mask.
        QTest::newRow("sub and ids") << "--log-talvo-sub-session=x--log-process-ids=1,2"
                                     << "--log-talvo-sub-session=***";
        // The closing quote ends the value and is kept.
        QTest::newRow("restarted") << "\"--log-restarted-talvo-session=q\"" << "\"--log-restarted-talvo-session=***\"";
        QTest::newRow("other") << "--gcc=KR --from-type=launcher" << "--gcc=KR --from-type=launcher";
    }
    void sessionArgumentsAreMasked()
    {
        QFETCH(QString, text);
        QFETCH(QString, filtered);
        QCOMPARE(FilterSessionArguments(text, false), filtered);
        // With true as the second argument the text comes back unmasked.
        QCOMPARE(FilterSessionArguments(text, true), text);
    }

    void portableMarkerRelativeToWorkingFolder()
    {
        QTemporaryDir root;
        // The marker is later written two levels above the working folder, which is where the
        // check has to find it.
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("a/b")));
        const QString old = QDir::currentPath();
        QDir::setCurrent(root.filePath(QStringLiteral("a/b")));
        const bool before = PortableMarkerExists();
        QFile marker(root.filePath(QStringLiteral("portable_mode.txt")));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();
        const bool after = PortableMarkerExists();
        // Restored ahead of the checks, because a failing QVERIFY returns at once and would leave
        // later tests in the temporary folder.
        QDir::setCurrent(old);
        QVERIFY(!before);
        QVERIFY(after);
    }

    void scopeGuard()
    {
        int calls = 0;
        { CAutoRunWhenSecEnd guard([&calls]() { ++calls; }); }
        QCOMPARE(calls, 1);
        // An empty guard ends its scope without throwing std::bad_function_call.
        { CAutoRunWhenSecEnd empty{std::function<void()>()}; }
    }
};

TVC_TEST_MAIN(tst_program_entry)
#include "tst_program_entry.moc"
