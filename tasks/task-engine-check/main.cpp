// TVCEngineCheck: tries libobs's video start-up once and reports to its parent whether it came
// back. A fault inside the graphics stack ends the process with the task crash code.

#include "EngineSwitches.h"
#include "Subproc.h"

#include "application.h"
#include "channel-data.h"
#include "obs-test-ext.h"
#include "paths.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kTimeoutSleepMs = 7000;

void onFault(int)
{
    _exit(shared_values::k_task_crash_return_code);
}

// Its own stack, so that a fault from a stack overflow still reaches the handler.
void installFaultFilter()
{
    static char altStack[64 * 1024];
    stack_t stack = {};
    stack.ss_sp = altStack;
    stack.ss_size = sizeof(altStack);
    sigaltstack(&stack, nullptr);

    struct sigaction action = {};
    action.sa_handler = onFault;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        sigaction(signal, &action, nullptr);
}

} // namespace

int main(int argc, char *argv[])
{
    installFaultFilter();
    auto app = std::make_unique<tvc::Application<QCoreApplication>>(argc, argv);
    auto task = std::make_unique<tvc::task::subproc::Task>();
    {
        const tvc::task::subproc::Params params;
        *task = tvc::task::subproc::init(params);
    }
    task->progress(QRandomGenerator::global()->bounded(20, 30), QString());

    const obs_video_info ovi = obs_engine_check_video_info();
    const int result = obs_check_init_video(&ovi);
    int code = 0;
    if (result != OBS_VIDEO_SUCCESS) {
        // A start that fails is no passed check: it ends with the one failure code parents know.
        code = shared_values::k_task_crash_return_code;
        task->exit(code, {{QStringLiteral("obsVideoResult"), result}}, QString());
    } else {
        const QString key = tvc_product_registry_key();
        const bool testMode = tvc::enginecheck::testModeOn(key);
        if (testMode && tvc::enginecheck::switchOn(key, "EnvCheckCrash")) {
            code = shared_values::k_task_crash_return_code;
            task->exit(code, {{QStringLiteral("jbtestKey"), QStringLiteral("jbtestVal")}}, QString());
        } else {
            if (testMode && tvc::enginecheck::switchOn(key, "EnvCheckTimeout"))
                QThread::msleep(kTimeoutSleepMs);
            task->progress(100, QString());
            task->exit(0, {}, QString());
        }
    }
    task.reset();
    app.reset();
    return code;
}
