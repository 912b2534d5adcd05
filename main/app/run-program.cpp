/*
 * Brings the application up, runs its event loop and takes it down again. run_program sets up
 * crash handling and profiling, starts the engine, builds TVCApp and calls RunStartupChain, which
 * reports back through result and profilerScopeOpen or throws. The handlers turn a throw into a
 * log line, a usage record and, unless a code has no text, an alert, and end with result 0. Scopes
 * decide the release order: the chain's link, event and thread go before a handler runs, and the
 * application goes before the profiler's name store is freed.
 */
#include "run-program.h"

#include "CAutoRunWhenSecEnd.h"
#include "GuideRegisterManager.h"
#include "LoginUserInfo.h"
#include "TVCApp.h"
#include "TVCChannelDataAPI.h"
#include "TVCErrorBox.h"
#include "TVCMainView.h"
#include "TVCVarnoData.h"
#include "cmdline.h"
#include "frontkit.h"
#include "init-exception-code.h"
#include "program-entry.h"
#include "TVCIPCHandler.h"
#include "TVCLaunchWizardView.h"
#include "TVCLauncherHandle.h"
#include "channels-launcher.h"
#include "NativeSiblings.h"
#include "PluginPreloader.h"
#include "load-library-hooks.h"
#include "WakeupThread.h"
#include "crash-dump.h"
#include "log-setup.h"
#include "single-instance.h"
#include "TVCTranslator.h"
#include "crash-record.h"
#include "global-config.h"
#include "usage-statistics.h"
#include "user-dirs.h"
#include "tracelog.h"
#include "tvc-version.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>
#ifdef TVC_TEST_HOOKS
#include <QRegularExpression>
#include <QTimer>
#include <cstdlib>
#include <sys/prctl.h>
#endif

#include <util/profiler.h>

#include <memory>
#include <string>
#include <unistd.h>

namespace {

const char *kModule = "main/main-frame";

// Without a TVCApp the key itself is the text, so an alert can still be built.
QString translated(const char *key)
{
    TVCApp *app = qobject_cast<TVCApp *>(qApp);
    return QString::fromUtf8(app ? app->GetString(key) : key);
}

// An unknown exception has no text, so reason goes unused there. The number before the format
// equals the count of values after it: 0 in the first call, 1 in the second.
void logFailure(const QString &reason, bool unknown)
{
    const QByteArray text = reason.toUtf8();
    const tvc_log_fields_t fields{{"talvo_failed_reason", " talvo failed to initialize"}};
    if (unknown)
        tvc_logex(false, TVC_LOG_ERROR, kModule, __FILE__, __LINE__, fields, 0,
                  "failed to initialize, unknown exception catched");
    else
        tvc_logex(false, TVC_LOG_ERROR, kModule, __FILE__, __LINE__, fields, 1,
                  "failed to initialize, %s", text.constData());
}

void sendRunAppFailure(const QString &reason)
{
    tvc_send_analog(QStringLiteral("/talvopc/runapp"),
                    {{QStringLiteral("successFail"), false}, {QStringLiteral("failReason"), reason}},
                    true);
}

// scopeOpen is still true when the chain returned or threw before the main view was ready; ending
// the root scope twice would unbalance the profiler. Recording stops before the snapshot is taken,
// and the name store goes last because recorded scopes refer to names it keeps.
void profilerTearDown(profiler_name_store_t *store, bool &scopeOpen)
{
    if (scopeOpen) {
        profile_end("run_program_init");
        scopeOpen = false;
    }
    profiler_stop();
    profiler_snapshot_t *snapshot = profile_snapshot_create();
    profiler_print(snapshot);
    profiler_print_time_between_calls(snapshot);
    profiler_free();
    profile_snapshot_free(snapshot);
    profiler_name_store_free(store);
}


// The test build plays a new version that fails at a step: TVC_STUDIO_END_AT is
// "<step>[+<ms>]:<abort|exit=N>[@<version>]", the step beforeWindow (linked, nothing shown) or
// afterWindow (the launcher was told it shows), the end a crash or an exit code, only for that
// version when one is named. A user's build holds not even the variable's name.
void endAtTestStep(const char *step)
{
#ifdef TVC_TEST_HOOKS
    const QString wanted = qEnvironmentVariable("TVC_STUDIO_END_AT");
    if (wanted.isEmpty())
        return;
    // For "beforeWindow+500:exit=3" groups 1 to 4 are beforeWindow, 500, "exit=3" and 3; group 5
    // is empty, so the version is not tested. A text that does not fit, or names another step,
    // leaves the run untouched.
    static const QRegularExpression form(QStringLiteral("^(\\w+)(?:\\+(\\d+))?:(abort|exit=(\\d+))(?:@(.+))?$"));
    const QRegularExpressionMatch plan = form.match(wanted);
    if (!plan.hasMatch() || plan.captured(1) != QLatin1String(step)
        || (!plan.captured(5).isEmpty() && plan.captured(5) != QLatin1String(tvc_version_text())))
        return;
    const bool crash = plan.captured(3) == QLatin1String("abort");
    const int code = plan.captured(4).toInt();
    const auto end = [crash, code] {
        tvc_info(false, kModule, __FILE__, __LINE__, 0, "test build: ending at the chosen step");
        if (!crash)
            std::_Exit(code);
        ::prctl(PR_SET_DUMPABLE, 0); // the crash handler's dump, no core file
        std::abort();
    };
    // The delayed end is a timer event, so it waits for an event loop to run; without a delay the
    // process ends inside this call.
    if (plan.captured(2).toInt() > 0)
        QTimer::singleShot(plan.captured(2).toInt(), Qt::PreciseTimer, qApp, end);
    else
        end();
#else
    Q_UNUSED(step)
#endif
}

// Steps from the launcher link to the end of the event loop. Everything made here is released
// before run_program's failure handlers run.
void RunStartupChain(TVCApp &app, int argc, char *argv[], bool &profilerScopeOpen, int &result)
{
    tvc::ipc::subproc::Params params;
    params.listen(TVCIPCHandler::instance(),
                  [](tvc::ipc::subproc::Subproc link, tvc::ipc::Event event,
                     const QHash<QString, QVariant> &message) {
                      TVCIPCHandler::instance()->dispatch(link, event, message);
                  });
    // link is made before linkRelease and so destroyed after it: the handler's pointer is cleared
    // while the link still exists, on a throw as well.
    tvc::ipc::subproc::Subproc link = tvc::ipc::subproc::init(params);
    TVCIPCHandler::instance()->subproc = &link;
    // The handler must never keep the address of this frame's link once it is gone.
    CAutoRunWhenSecEnd linkRelease([]() { TVCIPCHandler::instance()->subproc = nullptr; });

    if (const auto gcc = tvc_cmdline_get_arg(argc, argv, "--gcc=")) {
        startupState().countryCode = *gcc;
        tvc_set_gcc(*gcc);
    }

    // Theme, locale and user folders are required: a false here throws a std::string for
    // run_program's first handler.
    if (!app.InitTheme())
        throw std::string("Failed to load theme");
    if (!app.InitLocale())
        throw std::string("Failed to load locale");
    if (!MakeUserDirs())
        throw std::string("Failed to create required user directories");

    const QByteArray userCode = LoginUserInfo::instance()->getUserCode().toUtf8();
    const QByteArray hashedUserCode = LoginUserInfo::instance()->getHashedUserCode().toUtf8();
    tvc_set_user_id(userCode.constData(), TVC_SET_TAG_SECOND);
    tvc_set_user_id(hashedUserCode.constData(), TVC_SET_TAG_REPORT);

    tvc_log_flow_args(false, TVC_LOG_INFO, kModule, "AppInit", __FILE__, __LINE__,
                      "version: %s, processId:%ld, quiloSession: %s, currentRunEnvironment:%s;", tvc_version_text(),
                      static_cast<long>(getpid()), startupState().logSession.c_str(),
                      tvc_is_dev_server() ? "Dev" : "Rel");

    ClearUserPicture(LoginUserInfo::instance()->getAuthType());

    app.AppInit();
    tvc_log_flow_args(false, TVC_LOG_INFO, kModule, "AppInit", __FILE__, __LINE__,
                      "app configuration information initialization completed.");

    const char *notice = app.GetString("blacklist.crashed.notice");
    tvc_add_global_field("talvoExceptionNotice", notice, TVC_SET_TAG_REPORT);

    GuideRegisterManager::instance()->load();

    bool otherInstance = false;
    // Checked before the launcher and the main view, so a second start leaves before TVCInit. It
    // signals the event it got and ends with 0; in a first instance a WakeupThread waits on the
    // event.
    std::unique_ptr<tvc::platform::NamedEvent> singleInstance = tvc_single_instance_check(&otherInstance);
    if (otherInstance) {
        tvc_info(false, "app/singleton", __FILE__, __LINE__, 0, "app is already running");
        tvc_send_analog(QStringLiteral("/talvopc/runapp"),
                        {{QStringLiteral("successFail"), false},
                         {QStringLiteral("failReason"), QStringLiteral("app is already running.")}},
                        true);
        if (singleInstance)
            singleInstance->set();
        singleInstance.reset();
        result = 0;
        return;
    }

    if (TVCLauncherHandle::startUpToCheckLauncher(argc, argv) < 0) {
        result = 0;
        return;
    }
    // Set up after the early returns above, so it acts on each way out from here on, a throw
    // included.
    CAutoRunWhenSecEnd loadHooksRemoval([]() { tvc_uninstall_load_library_hooks(); });

    tvc_log_flow_args(false, TVC_LOG_INFO, kModule, "AppInit", __FILE__, __LINE__, "init program");
    endAtTestStep("beforeWindow");
    if (!app.TVCInit()) {
        tvc_error(false, kModule, __FILE__, __LINE__, 0, "init mainView failed");
        singleInstance.reset();
        // quit is queued because a direct call before exec has no loop to stop. Queued, it ends
        // the loop after the events already waiting, and result takes exec's code.
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
        result = app.exec();
        return;
    }

    ReportLastCrash();
    // The measured start ends here, leaving the event loop out. Clearing the flag tells
    // profilerTearDown that the scope is closed.
    if (profilerScopeOpen) {
        profile_end("run_program_init");
        profilerScopeOpen = false;
    }

    tvc_log_flow_args(false, TVC_LOG_INFO, kModule, "AppInit", __FILE__, __LINE__, "start wakeup thread");
    std::unique_ptr<WakeupThread> wakeup;
    if (singleInstance) {
        wakeup = std::make_unique<WakeupThread>(singleInstance.get());
        wakeup->start(QThread::InheritPriority);
        // Direct, so stop runs during aboutToQuit itself; a queued call could be left undelivered
        // once the loop has ended.
        QObject::connect(&app, &QCoreApplication::aboutToQuit, wakeup.get(), &WakeupThread::stop,
                         Qt::DirectConnection);
    }

    app.SetStarted(true);
    TVCLaunchWizardView::setScheduleListRequester([]() {
        if (TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance())
            QMetaObject::invokeMethod(store, &TVCChannelDataAPI::startUpdateScheduleList, Qt::QueuedConnection);
    });
    TVCLauncherHandle::setBringToFrontHandler([](QWidget *widget, int raiseMessageType) {
        sendChannelInfoToLauncher(QVariantMap(), raiseMessageType);
        endAtTestStep("afterWindow");
        TVCLaunchWizardView::instance()->firstShow(widget);
    });
    // Connected before beginShow, or a signal sent from inside it would be lost. The main view as
    // context drops the connection when the view goes, and the queued call runs from the loop and
    // not inside beginShow.
    QObject::connect(GuideRegisterManager::instance(), &GuideRegisterManager::allShowed,
                     app.GetMainView(), [&app]() {
                         TVCLauncherHandle::bringLauncherToFront(app.GetMainView());
                     }, Qt::QueuedConnection);
    GuideRegisterManager::instance()->beginShow();

    result = app.exec();
    // The thread was stopped at aboutToQuit; its object goes before the event it waited on.
    wakeup.reset();
    singleInstance.reset();
}

// The start-up failure alert: it closes itself after the remote configuration's initial-failure
// time and returns when it closes.
void showStartupFailureBox(const QString &detail)
{
    const QByteArray text = BuildStartupFailureText(detail).toUtf8();
    // The text goes in as a value for "%s", so a percent sign in the detail is not read as a
    // format.
    TVCErrorBox(nullptr, TVCVarnoData::instance()->getInitialFailedAutoExitTime(), "%s",
                text.constData());
}

} // namespace

QString BuildStartupFailureText(const QString &detail)
{
    // The four values go in with one arg call, so a "%1" inside the detail stays as it is and is
    // not filled by a later value.
    return QStringLiteral("%1\n%2 \n%3\n%4")
        .arg(translated("talvo.alert.init.failed"), detail, translated("Contact.Talvo"),
             QString::fromStdString(startupState().logSubSession));
}


int run_program(int argc, char *argv[])
{
    // However start-up ends, the preload thread lets its libraries go.
    CAutoRunWhenSecEnd preloadStop([]() { PluginPreloader::Stop(); });
    crashdump_install_handler("TalvoCast", "");
    // Registered before the first step that can throw, as the handlers below alert through
    // ShowStartupFailureAlert.
    SetStartupFailureAlert(showStartupFailureBox);
    tvc_set_config_path(GetConfigPath);

    profiler_name_store_t *store = profiler_name_store_create();
    profiler_start();
    profile_register_root("run_program_init", 0);
    profile_start("run_program_init");
    bool profilerScopeOpen = true;

    // Application attributes like this one have to be set before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
    // The main view's bars and docks get their own native windows once it has been painted.
    tvc::widgets::holdNativeSiblings();
    // No Qt::AA_ShareOpenGLContexts: the share context that Qt WebEngine draws through is made by
    // libwebview when the browser engine first starts, not by every start.
    QCoreApplication::addLibraryPath(QStringLiteral("."));

    TVCApp::StartEngineBeforeApp(argc, argv, store);

    int result = 0;
    {
        // The inner block ends the application before profilerTearDown frees the store it was
        // given.
        TVCApp app(argc, argv, store);
        auto translator = std::make_unique<TVCTranslator>();
        app.installTranslator(translator.get());
        tvc_log_flow_args(false, TVC_LOG_INFO, kModule, "AppInit", __FILE__, __LINE__,
                          "install language translator");

        try {
            // By the time a handler runs, unwinding has released the chain's locals. A catch does
            // not convert, so a thrown literal misses the std::string handler and needs the one
            // for const char *.
            RunStartupChain(app, argc, argv, profilerScopeOpen, result);
        } catch (const std::string &text) {
            logFailure(QString::fromStdString(text), false);
            sendRunAppFailure(QString::fromStdString(text));
            ShowStartupFailureAlert(QString::fromStdString(text));
            result = 0;
        } catch (const char *text) {
            logFailure(QString::fromUtf8(text), false);
            sendRunAppFailure(QString::fromUtf8(text));
            ShowStartupFailureAlert(QString::fromUtf8(text));
            result = 0;
        } catch (init_exception_code code) {
            const QString text = InitExceptionCodeText(code);
            logFailure(text, false);
            sendRunAppFailure(text);
            // A code without text is logged and reported but shows no alert.
            if (!text.isEmpty())
                ShowStartupFailureAlert(text);
            result = 0;
        } catch (...) {
            logFailure(QString(), true);
            sendRunAppFailure(QStringLiteral("unknown exception"));
            ShowStartupFailureAlert(QStringLiteral("unknown exception catched"));
            result = 0;
        }
        // installTranslator takes no ownership, so the translator is detached and deleted here
        // while the application still exists.
        app.removeTranslator(translator.get());
        translator.reset();
    }
    profilerTearDown(store, profilerScopeOpen);
    return result;
}
