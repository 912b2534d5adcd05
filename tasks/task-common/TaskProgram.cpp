/*
 * Brings a task process up in a fixed order: the session argument is checked, the log opened and
 * tagged, the crash handler installed, then the application and the parent link are made. The
 * caller's work gets the link and returns the object that keeps its state alive during the event
 * loop.
 */
#include "TaskProgram.h"

#include "application.h"
#include "cmdline.h"
#include "crash-dump.h"
#include "paths.h"
#include "tvc-version.h"

#include <QCoreApplication>

#include <optional>
#include <string>

namespace tvc::task {

namespace {

// The log collection service's project pair, as the studio passes it.
constexpr char kLogProjectId[] = "talvocast-pc";
constexpr char kLogSecondProjectId[] = "talvocast-pc-2";

} // namespace

int runTaskProgram(int argc, char *argv[], const TaskProgramSpec &spec, const TaskWork &work)
{
    // Only presence counts: "--talvo-session=" with nothing behind it is accepted.
    const std::optional<const char *> session = tvc_cmdline_get_arg(argc, argv, "--talvo-session=");
    const std::optional<const char *> gcc = tvc_cmdline_get_arg(argc, argv, "--gcc=");
    if (!session) {
        TASK_ERROR(spec.logModule, "talvo Session is empty");
        return -1;
    }

    tvc_log_init(kLogProjectId, kLogSecondProjectId, tvc_version_text(), spec.logName);
    tvc_add_global_field("talvoSession", *session, TVC_SET_TAG_GENERAL);
    if (gcc)
        tvc_set_gcc(*gcc);

    const std::string processName = tvc_get_app_pn().toStdString();
    crashdump_install_handler(processName.c_str(), "");

    int code = 0;
    {
        auto app = std::make_unique<tvc::Application<QCoreApplication>>(argc, argv);
        subproc::Task task;
        {
            const subproc::Params params;
            task = subproc::init(params);
        }
        std::unique_ptr<QObject> state = work(task);
        code = QCoreApplication::exec();
        tvc_log_cleanup();
        // The state goes before the link it was built on, and both before the application.
        state.reset();
        task = subproc::Task();
    }
    return code;
}

} // namespace tvc::task
