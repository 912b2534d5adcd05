// The test module dialog: its tables, the unknown-text alert, the registry switches (written only
// into an existing key), the masking rows, the alert timer with the main window's notice queue,
// the engine start tests, the crash rows (in child processes) and the Help menu item of test mode.
#include "LogCapture.h"
#include "QueuedAlerts.h"
#include "TestEnvironment.h"

#include "Registry.h"
#include "TVCAlertView.h"
#include "TVCBasic.h"
#include "TVCTestModule.h"
#include "frontkit-masking.h"
#include "frontkit.h"
#include "obs-test-ext.h"
#include "tracelog.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

using Group = TVCTestModule::ExceptionGroup;
Q_DECLARE_METATYPE(TVCTestModule::ExceptionGroup)

namespace {

const char *kInitCombo = "initExceptionComboBox";
const char *kRuntimeCombo = "runtimeExceptionComboBox";
const char *kCrashCombo = "crashExceptionComboBox";

struct SeenAlert {
    QString title;
    QString message;
};

using tvc::test::queuedAlerts;

void closeQueuedAlerts()
{
    for (TVCAlertView *alert : queuedAlerts())
        alert->close();
}

// Closes the next alert that a modal loop shows and records what it said.
void closeNextAlert(SeenAlert *seen)
{
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, seen]() {
        auto *alert = qobject_cast<TVCAlertView *>(QApplication::activeModalWidget());
        if (!alert)
            return;
        poll->stop();
        poll->deleteLater();
        seen->title = alert->windowTitle();
        if (auto *message = alert->findChild<QLabel *>(QStringLiteral("message")))
            seen->message = message->text();
        alert->reject();
    });
    poll->start();
}

void choose(TVCTestModule &dialog, const char *combo, const QString &text)
{
    auto *box = dialog.findChild<QComboBox *>(QLatin1String(combo));
    QVERIFY(box);
    if (box->findText(text) < 0)
        box->addItem(text);
    box->setCurrentIndex(box->findText(text));
    QCOMPARE(box->currentText(), text);
}

void click(TVCTestModule &dialog, const char *button)
{
    auto *b = dialog.findChild<QPushButton *>(QLatin1String(button));
    QVERIFY2(b, button);
    b->click();
}

bool hasUiStep(const tvc::test::LogCapture &log, const QString &controls)
{
    for (const auto &record : log.records())
        if (record.type == "uiStep" && record.module == "main/main-menu" && record.action == "Click"
            && QString::fromStdString(record.controls) == controls)
            return true;
    return false;
}

const QString kProductKey = QStringLiteral("SOFTWARE\\KELTO Corporation\\Talvo Cast");

void setTestMode(bool on)
{
    QFile::remove(tvc::platform::registryFilePath());
    if (on)
        QVERIFY(tvc::platform::setRegistryValue(kProductKey, QStringLiteral("TestMode"), QStringLiteral("true")));
}

// The child mode of the crash rows: presses the crash button on the row and reports how it ended.
int runCrashChild(int argc, char *argv[], const QString &row)
{
    rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // Written only when the process ends through the C runtime's exit.
    std::atexit([]() { std::fputs("exit handlers ran\n", stdout); });
    tvc::test::TestEnvironment environment;
    QApplication app(argc, argv);
    TVCTestModule dialog;
    auto *box = dialog.findChild<QComboBox *>(QLatin1String(kCrashCombo));
    box->setCurrentIndex(box->findText(row));
    std::fputs("pressing\n", stdout);
    std::fflush(stdout);
    dialog.findChild<QPushButton *>(QStringLiteral("crashExceptionBtn"))->click();
    std::fflush(stdout);
    std::quick_exit(7); // the row did not end the process
}

} // namespace

class tst_test_module : public QObject {
    Q_OBJECT

private slots:
    void init() { setTestMode(false); }

    void tablesFillTheCombosAndResolveCodes_data()
    {
        QTest::addColumn<Group>("group");
        QTest::addColumn<QString>("combo");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        const struct {
            Group group;
            const char *combo;
            QStringList texts;
            QList<int> codes;
        } tables[] = {
            {Group::Init, kInitCombo,
             {"Initiation crashed, graphics driver error", "Failed to initialize, update graphics driver",
              "Failed to initialize, contact us", "Unsupported DirectX version", "Other common alert",
              "Initiation EnvCheck timeout", "Failed to create device"},
             {0, 1, 2, 3, 4, 5, 6}},
            {Group::Runtime, kRuntimeCombo,
             {"Insufficient video memory", "Graphics not support DX11", "Device rebuild failed",
              "Camera process crash", "Camera process disappear", "Camera process hearbeat timeout",
              "UI block for 40s", "Enable alert for reference count", "Disable alert for reference count",
              "Main engine rebuild failed", "Save audio into PCM", "Popup Talvo alert messagebox every 3s",
              "OBS video capture Stops push frame for 3s"},
             {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 7, 11, 12}},
            {Group::Crash, kCrashCombo,
             {"Vst plugin crash", "System out of memory", "Other type crash", "Main process disappear abort",
              "Main process disappear exit", "Main process disappear exitprocess"},
             {0, 1, 2, 3, 4, 5}},
        };
        for (const auto &table : tables) {
            for (int i = 0; i < table.texts.size(); ++i)
                QTest::addRow("%s %d", table.combo, i)
                    << table.group << QString(table.combo) << i << table.texts[i] << table.codes[i];
            QTest::addRow("%s unknown", table.combo)
                << table.group << QString(table.combo) << -1 << QString("Not a test") << -1;
        }
    }
    void tablesFillTheCombosAndResolveCodes()
    {
        QFETCH(Group, group);
        QFETCH(QString, combo);
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(int, code);
        TVCTestModule dialog;
        auto *box = dialog.findChild<QComboBox *>(combo);
        QVERIFY(box);
        QCOMPARE(box->count(), TVCTestModule::exceptionTexts(group).size());
        if (index >= 0) {
            QCOMPARE(box->itemText(index), text);
            QVERIFY(box->itemIcon(index).isNull());
            QVERIFY(!box->itemData(index).isValid());
        } else {
            QCOMPARE(box->findText(text), -1);
        }
        QCOMPARE(TVCTestModule::resolveCode(group, text), code);
    }

    void formNamesAndMaskingPlaceholders()
    {
        TVCTestModule dialog;
        QCOMPARE(dialog.windowTitle(), QString("Auto Test Module"));
        for (const char *name : {"initExceptionBtn", "runtimeExceptionBtn", "crashExceptionBtn", "pushButtonLookupString"})
            QCOMPARE(dialog.findChild<QPushButton *>(name)->text(), QString("Go"));
        const QStringList functions = {"tvc_masking_person_info", "tvc_masking_user_id_info", "tvc_masking_email_info",
                                       "tvc_masking_address_info", "tvc_masking_ip_info", "tvc_masking_name_info",
                                       "tvc_masking_bank_card_info", "tvc_masking_Region_info",
                                       "tvc_masking_passport_info", "tvc_masking_datetime_info",
                                       "tvc_masking_identify_info", "tvc_masking_int_info", "tvc_masking_double_info"};
        for (int i = 0; i < functions.size(); ++i) {
            const QString suffix = i == 0 ? QString() : QString("_%1").arg(i + 1);
            auto *edit = dialog.findChild<QLineEdit *>("lineEdit" + suffix);
            QVERIFY2(edit, qPrintable(suffix));
            QCOMPARE(edit->placeholderText(), functions[i]);
            QVERIFY(dialog.findChild<QPushButton *>("pushButton" + suffix));
        }
    }

    void unknownTextShowsTheInformationAlert_data()
    {
        QTest::addColumn<QString>("combo");
        QTest::addColumn<QString>("button");
        QTest::newRow("init") << QString(kInitCombo) << QString("initExceptionBtn");
        QTest::newRow("runtime") << QString(kRuntimeCombo) << QString("runtimeExceptionBtn");
    }
    void unknownTextShowsTheInformationAlert()
    {
        QFETCH(QString, combo);
        QFETCH(QString, button);
        TVCTestModule dialog;
        choose(dialog, combo.toUtf8().constData(), QStringLiteral("Not a test"));
        SeenAlert seen;
        closeNextAlert(&seen);
        click(dialog, button.toUtf8().constData());
        QCOMPARE(seen.title, QString("Alert"));
        QCOMPARE(seen.message, QString("Commond error"));
    }

    // Runs after the other tests that look at global fields: the field stays for the process.
    void crashButtonSetsTheGlobalFieldEvenForAnUnknownText()
    {
        tvc::test::LogCapture log;
        TVCTestModule dialog;
        choose(dialog, kCrashCombo, QStringLiteral("Not a crash"));
        SeenAlert seen;
        closeNextAlert(&seen);
        click(dialog, "crashExceptionBtn");
        QCOMPARE(seen.message, QString("Commond error"));

        tvc_info(false, "test", __FILE__, __LINE__, 0, "after the crash button");
        QTRY_VERIFY(log.contains("after the crash button"));
        const auto lines = log.lines("test");
        bool found = false;
        for (const auto &field : lines.back().globalFields)
            found = found || (field.key == "testModuleCrash" && field.value == "1" && field.tag == 0);
        QVERIFY(found);
    }

    void registrySwitchIsWrittenOnlyIntoAnExistingKey_data()
    {
        QTest::addColumn<QString>("combo");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("success");
        const QString init = kInitCombo, runtime = kRuntimeCombo;
        const QString initBtn = "initExceptionBtn", runtimeBtn = "runtimeExceptionBtn";
        QTest::newRow("env check crash") << init << initBtn << "Initiation crashed, graphics driver error"
                                         << "EnvCheckCrash" << QVariant("true") << "Init Engine Crash Test"
                                         << "Set EnvCheck crash success";
        QTest::newRow("env check timeout") << init << initBtn << "Initiation EnvCheck timeout" << "EnvCheckTimeout"
                                           << QVariant("true") << "Init Engine Crash Test"
                                           << "Set EnvCheck timeout success";
        QTest::newRow("create device") << init << initBtn << "Failed to create device" << "CreateDeviceFailPop"
                                       << QVariant("true") << "Init Failed to create device"
                                       << "Set CreateDeviceFailPop success";
        QTest::newRow("camera crash") << runtime << runtimeBtn << "Camera process crash" << "CamCrashTest"
                                      << QVariant(1) << QString() << "Set session crash success";
        QTest::newRow("camera heartbeat") << runtime << runtimeBtn << "Camera process hearbeat timeout"
                                          << "CamCrashTest" << QVariant(3) << QString() << "Set session crash success";
    }
    void registrySwitchIsWrittenOnlyIntoAnExistingKey()
    {
        QFETCH(QString, combo);
        QFETCH(QString, button);
        QFETCH(QString, text);
        QFETCH(QString, value);
        QFETCH(QVariant, expected);
        QFETCH(QString, step);
        QFETCH(QString, success);
        TVCTestModule dialog;
        choose(dialog, combo.toUtf8().constData(), text);

        // No key: nothing written, nothing logged, the key is not made.
        {
            tvc::test::LogCapture log;
            click(dialog, button.toUtf8().constData());
            QVERIFY(!tvc::platform::registryKeyExists(kProductKey));
            QVERIFY(!tvc::platform::registryValue(kProductKey, value).isValid());
            QVERIFY(!log.contains(success, "main/test-mode"));
            if (!step.isEmpty())
                QVERIFY(hasUiStep(log, step));
        }

        setTestMode(true);
        tvc::test::LogCapture log;
        click(dialog, button.toUtf8().constData());
        QCOMPARE(tvc::platform::registryValue(kProductKey, value).toString(), expected.toString());
        QTRY_VERIFY(log.contains(success, "main/test-mode"));
    }

    void maskingRowsPassTheirInput_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("shown");
        QTest::newRow("email keeps its shape") << "_3" << "anna@example.com" << "a***@*******.**m";
        QTest::newRow("short name hidden whole") << "_6" << "Al" << "**";
        QTest::newRow("int") << "_12" << "12345" << "1***5";
        QTest::newRow("int not a number passes 0") << "_12" << "abc" << "*";
        QTest::newRow("int empty passes 0") << "_12" << "" << "*";
        QTest::newRow("double") << "_13" << "1234.5" << "1***.5";
        QTest::newRow("double not a number passes 0") << "_13" << "x1" << "*";
    }
    void maskingRowsPassTheirInput()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, input);
        QFETCH(QString, shown);
        TVCTestModule dialog;
        dialog.findChild<QLineEdit *>("lineEdit" + suffix)->setText(input);
        SeenAlert seen;
        closeNextAlert(&seen);
        click(dialog, ("pushButton" + suffix).toUtf8().constData());
        QCOMPARE(seen.title, QString("Alert.Title"));
        QCOMPARE(seen.message, shown);
    }

    void lookupShowsTheTranslationOnlyForAText()
    {
        TVCTestModule dialog;
        auto *edit = dialog.findChild<QLineEdit *>("lineEditLookupString");
        click(dialog, "pushButtonLookupString"); // empty: no alert (a modal loop would block here)
        edit->setText("Some.Key");
        SeenAlert seen;
        closeNextAlert(&seen);
        click(dialog, "pushButtonLookupString");
        QCOMPARE(seen.message, QString("Some.Key")); // no text lookup: the key itself
    }

    void engineTestsShowTheirStartupCode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("message");
        QTest::newRow("failed") << "Failed to initialize, update graphics driver" << "Init Engine Failed Test"
                                << "engine.alert.init.failed";
        QTest::newRow("invalid param") << "Failed to initialize, contact us" << "Init Engine Invalid Param Test"
                                       << "engine.alert.init.param.error";
        QTest::newRow("version") << "Unsupported DirectX version" << "Init Engine Invalid DX Version Test"
                                 << "engine.alert.init.dx.version";
        QTest::newRow("common") << "Other common alert" << "Init TALVO Failed Test" << "talvo.alert.init.failed";
    }
    void engineTestsShowTheirStartupCode()
    {
        QFETCH(QString, text);
        QFETCH(QString, step);
        QFETCH(QString, message);
        tvc::test::LogCapture log;
        TVCTestModule dialog;
        choose(dialog, kInitCombo, text);
        SeenAlert seen;
        closeNextAlert(&seen);
        click(dialog, "initExceptionBtn");
        QCOMPARE(seen.title, QString("Error"));
        QCOMPARE(seen.message, message);
        QVERIFY(hasUiStep(log, step));
        if (step == "Init TALVO Failed Test") // no global configuration in this process
            QTRY_VERIFY(log.contains("Failed to get scene collection name", "main/test-mode"));
    }

    void engineCheckResults_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("result");
        QTest::newRow("none") << "libobs-opengl.so" << 1280 << 0 << 0;
        QTest::newRow("failed") << "libobs-opengl.so" << 1280 << 1 << -2;
        QTest::newRow("invalid param") << "libobs-opengl.so" << 1280 << 2 << -3;
        QTest::newRow("version too low") << "libobs-opengl.so" << 1280 << 3 << -6;
        QTest::newRow("device rebuild") << "libobs-opengl.so" << 1280 << 4 << -1;
        QTest::newRow("unknown mode") << "libobs-opengl.so" << 1280 << 99 << -1;
        QTest::newRow("module not found") << "libobs-no-such-module.so" << 1280 << 0 << -5;
        QTest::newRow("zero size") << "libobs-opengl.so" << 0 << 1 << -3;
    }
    void engineCheckResults()
    {
        QFETCH(QString, module);
        QFETCH(int, width);
        QFETCH(int, mode);
        QFETCH(int, result);
        const QByteArray name = module.toUtf8();
        obs_video_info ovi = {};
        ovi.graphics_module = name.constData();
        ovi.base_width = ovi.output_width = uint32_t(width);
        ovi.base_height = ovi.output_height = 720;
        QCOMPARE(obs_engine_check_for_test(&ovi, mode), result);
        QCOMPARE(obs_engine_check_for_test(nullptr, mode), -3);
    }

    void alertTimerQueuesNoticesUntilStopped()
    {
        TVCBasic main;
        TVCTestModule dialog(&main);
        choose(dialog, kRuntimeCombo, "Popup Talvo alert messagebox every 3s");
        auto *button = dialog.findChild<QPushButton *>("runtimeExceptionBtn");
        button->click();
        QCOMPARE(button->text(), QString("Stop"));

        QTRY_VERIFY_WITH_TIMEOUT(!main.sourceNotices().isEmpty(), 15000);
        const auto notice = main.sourceNotices().first();
        QCOMPARE(notice.first, QString("Test Alert"));
        QVERIFY2(notice.second.startsWith("Now it is \n") && notice.second.endsWith("\n Have a good day!"),
                 qPrintable(notice.second));
        // The alert queue shows it as a warning alert of its own.
        QTRY_VERIFY(!queuedAlerts().isEmpty());
        TVCAlertView *view = queuedAlerts().first();
        QCOMPARE(view->windowTitle(), notice.first);
        QCOMPARE(view->findChild<QLabel *>("message")->text(), notice.second);

        // Another row stops the timer and restores the text; nothing more comes.
        choose(dialog, kRuntimeCombo, "Graphics not support DX11");
        QCOMPARE(button->text(), QString("Go"));
        QTRY_VERIFY(main.sourceNotices().isEmpty());
        QCoreApplication::processEvents();
        closeQueuedAlerts();
        QTest::qWait(3500);
        QVERIFY(main.sourceNotices().isEmpty());
        QVERIFY(queuedAlerts().isEmpty());

        // Pressing twice toggles.
        choose(dialog, kRuntimeCombo, "Popup Talvo alert messagebox every 3s");
        button->click();
        QCOMPARE(button->text(), QString("Stop"));
        button->click();
        QCOMPARE(button->text(), QString("Go"));
    }

    // A pair waiting in the queue is not queued again; a burst shows together when the alert
    // timer fires, each pair in an alert titled by its source.
    void noticeQueueSkipsAPairAlreadyQueued()
    {
        TVCBasic main;
        main.EnqueueSourceNotice("a", "one");
        main.EnqueueSourceNotice("a", "one");
        main.EnqueueSourceNotice("a", "two");
        QCOMPARE(main.sourceNotices(), (QList<QPair<QString, QString>>{{"a", "one"}, {"a", "two"}}));
        QVERIFY(queuedAlerts().isEmpty());
        QTRY_COMPARE(queuedAlerts().size(), 2);
        QVERIFY(main.sourceNotices().isEmpty());
        QStringList texts;
        for (TVCAlertView *view : queuedAlerts()) {
            QCOMPARE(view->windowTitle(), QString("a"));
            texts << view->findChild<QLabel *>("message")->text();
        }
        texts.sort();
        QCOMPARE(texts, (QStringList{"one", "two"}));

        // Shown, the same pair queues again.
        main.EnqueueSourceNotice("a", "one");
        QCOMPARE(main.sourceNotices().size(), 1);
        QTRY_COMPARE(queuedAlerts().size(), 3);
        closeQueuedAlerts();
        QTRY_VERIFY(queuedAlerts().isEmpty());
    }

    void trayNoticeWithoutTrayIsLogged()
    {
        tvc::test::LogCapture log;
        TVCBasic main;
        TVCTestModule dialog(&main);
        choose(dialog, kRuntimeCombo, "Graphics not support DX11");
        click(dialog, "runtimeExceptionBtn");
        QTRY_VERIFY(log.contains("blacklist.graphicscard.lower.dx11"));
        QTRY_VERIFY(log.contains("Graphics card does not support DX11.", "main/test-mode"));
    }

    void helpMenuItemOnlyInTestMode()
    {
        {
            TVCBasic main;
            QVERIFY(!main.findChild<QAction *>("actionTestModule"));
        }
        setTestMode(true);
        TVCBasic main;
        auto *action = main.findChild<QAction *>("actionTestModule");
        QVERIFY(action);
        QCOMPARE(action->text(), QString("Test Module"));
        QVERIFY(action->shortcut().isEmpty());

        tvc::test::LogCapture log;
        QString title;
        bool parented = false;
        QTimer::singleShot(0, [&]() {
            QTRY_VERIFY(qobject_cast<TVCTestModule *>(QApplication::activeModalWidget()));
            auto *dialog = qobject_cast<TVCTestModule *>(QApplication::activeModalWidget());
            title = dialog->windowTitle();
            parented = dialog->parentWidget() == &main;
            dialog->reject();
        });
        action->trigger();
        QCOMPARE(title, QString("Auto Test Module"));
        QVERIFY(parented);
        QVERIFY(hasUiStep(log, "Main Menu Help Test Module"));
    }

    void createDeviceFailPopActsOnce()
    {
        const QString name = "CreateDeviceFailPop";
        tvc::platform::setRegistryValue(kProductKey, name, "true");
        QVERIFY(!TVCBasic::TakeCreateDeviceFailPop()); // not in test mode: kept, no effect
        QCOMPARE(tvc::platform::registryValue(kProductKey, name).toString(), QString("true"));

        setTestMode(true);
        TVCTestModule dialog;
        choose(dialog, kInitCombo, "Failed to create device");
        click(dialog, "initExceptionBtn");
        QVERIFY(TVCBasic::TakeCreateDeviceFailPop());
        QVERIFY(!tvc::platform::registryValue(kProductKey, name).isValid());
        QVERIFY(!TVCBasic::TakeCreateDeviceFailPop()); // the start after works again
        QCOMPARE(tvc::platform::registryValue(kProductKey, "TestMode").toString(), QString("true"));
    }

    void crashRowsEndTheProcess_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("crashes");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("exitHandlers");
        QTest::newRow("breakpoint") << "System out of memory" << true << 0 << false;
        QTest::newRow("access violation") << "Other type crash" << true << 0 << false;
        QTest::newRow("abort") << "Main process disappear abort" << true << 0 << false;
        QTest::newRow("exit") << "Main process disappear exit" << false << 0 << true;
        QTest::newRow("immediate end") << "Main process disappear exitprocess" << false << 0 << false;
        QTest::newRow("no vst filter: nothing") << "Vst plugin crash" << false << 7 << false;
    }
    void crashRowsEndTheProcess()
    {
        QFETCH(QString, row);
        QFETCH(bool, crashes);
        QFETCH(int, exitCode);
        QFETCH(bool, exitHandlers);
        QProcess child;
#if defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer's own handler would end the access violation with its report and an
        // exit code; the child ends by the signal itself, as the product does.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":handle_segv=0:handle_sigbus=0"));
        child.setProcessEnvironment(env);
#endif
        child.start(QCoreApplication::applicationFilePath(), {"--crash-row", row});
        QVERIFY(child.waitForFinished(30000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        QVERIFY2(out.contains("pressing"), qPrintable(out + child.readAllStandardError()));
        QCOMPARE(child.exitStatus() == QProcess::CrashExit, crashes);
        if (!crashes)
            QCOMPARE(child.exitCode(), exitCode);
        QCOMPARE(out.contains("exit handlers ran"), exitHandlers);
    }
};

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--crash-row") == 0)
        return runCrashChild(1, argv, QString::fromUtf8(argv[2]));
    tvc::test::TestEnvironment environment;
    QApplication app(argc, argv);
    tst_test_module tc;
    return tvc::test::exec(&tc, argc, argv);
}

#include "tst_test_module.moc"
