#include "TestEnvironment.h"
#include "OtherUser.h"
#include "TestSkip.h"

#include <QByteArray>
#include <QFile>
#include <QMetaMethod>
#include <QSet>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tvc::test {

namespace {
std::string g_root;

// The trees this program made, removed at its exit: after main's objects, the statics made since
// and their threads' last writes (a log's last line, a manager's state saved as it goes), which
// would make a tree removed earlier again. A forked child's exit leaves them to the parent.
std::vector<std::string> g_trees;
pid_t g_treesOwner = 0;

// The processes, other than this one, whose environment names one of the trees: the program's
// children and what they started (a helper that ends on its own a moment after it was told to).
std::vector<pid_t> treeProcesses()
{
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (pid == ::getpid())
            continue;
        std::ifstream environ("/proc/" + name + "/environ", std::ios::binary);
        std::string variable;
        bool ours = false;
        while (!ours && std::getline(environ, variable, '\0')) {
            for (const std::string &tree : g_trees)
                ours = ours || variable.find("=" + tree + "/") != std::string::npos;
        }
        std::ifstream stat("/proc/" + name + "/stat");
        std::string line;
        std::getline(stat, line);
        const std::size_t close = line.rfind(')');
        const bool zombie = close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
        if (ours && !zombie)
            found.push_back(pid);
    }
    return found;
}

void removeTrees()
{
    if (::getpid() != g_treesOwner || std::getenv("TVC_KEEP_TEST_HOME"))
        return;
    // Whatever the program started and did not wait for ends before its tree goes: a few seconds
    // to end by itself (a helper told to stop writes its last lines), then it is ended, so that
    // nothing outlives the test nor makes the removed tree again.
    for (int round = 0; round < 100 && !treeProcesses().empty(); ++round)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // TERM first, so that a server (the program's own Xvfb among them) takes its lock file along.
    for (pid_t pid : treeProcesses())
        ::kill(pid, SIGTERM);
    for (int round = 0; round < 40 && !treeProcesses().empty(); ++round)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (pid_t pid : treeProcesses())
        ::kill(pid, SIGKILL);
    for (int round = 0; round < 40 && !treeProcesses().empty(); ++round)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The shared memory named for the private runtime folder ("/tvc-<uid>-<folder hash>-…",
    // platform/SharedMemory.cpp): what a process that crashed on purpose, or was killed, left.
    for (const std::string &tree : g_trees) {
        std::uint32_t hash = 2166136261u;
        for (const unsigned char c : tree + "/runtime") {
            hash ^= c;
            hash *= 16777619u;
        }
        char prefix[64];
        std::snprintf(prefix, sizeof prefix, "tvc-%u-%08x-", static_cast<unsigned>(::geteuid()), hash);
        std::error_code ec;
        for (const auto &entry : std::filesystem::directory_iterator("/dev/shm", ec)) {
            if (entry.path().filename().string().rfind(prefix, 0) == 0)
                std::filesystem::remove(entry.path(), ec);
        }
    }
    // A thread still running may write a file into a folder being removed: a few tries.
    for (const std::string &tree : g_trees) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            std::error_code ec;
            std::filesystem::remove_all(tree, ec);
            if (!std::filesystem::exists(tree, ec))
                break;
        }
    }
}

void setEnv(const char *name, const std::string &value)
{
    ::setenv(name, value.c_str(), 1);
}
// An Xvfb of the program's own; DISPLAY names it. The server ends with the program, also when
// the program is killed. Returns the server's process id, or -1.
pid_t startOwnDisplay()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        const int writeEnd = ::dup(fds[1]); // without close-on-exec
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        const std::string fd = std::to_string(writeEnd);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                 "-noreset", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return -1;
    }
    // Xvfb writes its display number once it accepts clients.
    std::string number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    if (number.empty()) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    setEnv("DISPLAY", ":" + number);
    ::unsetenv("WAYLAND_DISPLAY");
    return pid;
}

// Starts this program again in its place as kRunnerUid, with no groups and no capabilities; the
// process keeps its id, so ctest's time-out and the run's checks still find it.
[[noreturn]] void runUnprivileged()
{
    std::vector<std::string> words{"setpriv",
                                   "--reuid=" + std::to_string(kRunnerUid),
                                   "--regid=" + std::to_string(kRunnerUid),
                                   "--clear-groups",
                                   "--inh-caps=-all",
                                   "--bounding-set=-all",
                                   "--",
                                   std::filesystem::read_symlink("/proc/self/exe").string()};
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    std::string word;
    bool first = true;
    while (std::getline(cmdline, word, '\0')) {
        if (!first)
            words.push_back(word);
        first = false;
    }
    std::vector<char *> args;
    for (std::string &w : words)
        args.push_back(w.data());
    args.push_back(nullptr);
    ::execvp("setpriv", args.data());
    std::fprintf(stderr, "test: setpriv did not start: %s\n", std::strerror(errno));
    std::_Exit(126);
}

} // namespace

TestEnvironment::TestEnvironment()
{
    // Line by line into ctest's pipe: a program that crashes at its end keeps what it printed up
    // to there, which says how far its teardown went.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // A program whose checks need an unprivileged user (TVC_TEST_UNPRIVILEGED=1) runs as a
    // throw-away one when it was started as root: root passes every permission.
    if (::geteuid() == 0 && std::getenv("TVC_TEST_UNPRIVILEGED")
        && std::string(std::getenv("TVC_TEST_UNPRIVILEGED")) == "1") {
        runUnprivileged();
    }
    std::string base = std::filesystem::temp_directory_path().string() + "/tvc-test-XXXXXX";
    if (!::mkdtemp(base.data())) {
        std::abort();
    }
    m_root = base;
    g_root = base;
    if (g_trees.empty()) {
        g_treesOwner = ::getpid();
        std::atexit(removeTrees);
    }
    g_trees.push_back(base);
    // The test command's list of the trees its run made (scripts/test.sh), to find one left behind.
    if (const char *list = std::getenv("TVC_TEST_RUN_TREES")) {
        const int fd = ::open(list, O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd >= 0) {
            const std::string line = base + "\n";
            (void)!::write(fd, line.data(), line.size());
            ::close(fd);
        }
    }
    for (const char *sub : {"home", "config", "cache", "data", "tmp", "runtime"}) {
        std::filesystem::create_directories(m_root + "/" + sub);
    }
    std::filesystem::permissions(m_root + "/runtime", std::filesystem::perms::owner_all);
    setEnv("HOME", m_root + "/home");
    setEnv("XDG_CONFIG_HOME", m_root + "/config");
    setEnv("XDG_CACHE_HOME", m_root + "/cache");
    setEnv("XDG_DATA_HOME", m_root + "/data");
    setEnv("XDG_RUNTIME_DIR", m_root + "/runtime");
    setEnv("TMPDIR", m_root + "/tmp");
    // A guarded object used off its own thread ends the program (live-objects.h), also in the
    // studios a test starts; a test of that check may set it otherwise.
    ::setenv("TVC_CHECK_THREADS", "1", 0);
    // Programs that drive the X server's pointer or keyboard get a server of their own, so that
    // tests running beside them neither move their pointer nor take their focus.
    const char *ownDisplay = std::getenv("TVC_TEST_OWN_DISPLAY");
    if (ownDisplay && std::string(ownDisplay) == "1") {
        m_display = startOwnDisplay();
        if (m_display < 0) {
            std::fprintf(stderr, "Xvfb did not start\n");
            std::abort();
        }
    }
}

TestEnvironment::~TestEnvironment()
{
    if (m_display > 0) {
        ::kill(m_display, SIGTERM);
        // A server busy in a client's request may not get to its TERM: it is killed after a while.
        pid_t ended = 0;
        for (int i = 0; i < 100 && (ended = ::waitpid(m_display, nullptr, WNOHANG)) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (ended == 0) {
            std::fprintf(stderr, "test: the display server did not end at its TERM; killed\n");
            ::kill(m_display, SIGKILL);
            ::waitpid(m_display, nullptr, 0);
        }
    }
    // The tree goes at the exit (removeTrees).
}

QString TestEnvironment::root()
{
    return QString::fromStdString(g_root);
}

QString TestEnvironment::userFolder()
{
    return root() + QStringLiteral("/config/TalvoCast");
}

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kExitWaitSeconds = 180; // the leak check runs at exit
#else
constexpr int kExitWaitSeconds = 60;
#endif

int execTests(QObject *testObject, int argc, char **argv);

// After the given seconds, says why, prints every thread's stack and ends the program as failed.
void endAfter(int seconds, std::string why)
{
    std::thread([seconds, why] {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const std::string pid = std::to_string(::getpid());
        const std::string said = "test: " + why + "; its threads:\n";
        (void)!::write(STDERR_FILENO, said.data(), said.size());
        ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(STDERR_FILENO, STDOUT_FILENO);
            ::execlp("gdb", "gdb", "-batch", "-nx", "-p", pid.c_str(), "-ex", "thread apply all bt", nullptr);
            ::_exit(127);
        }
        if (child > 0) {
            int status = 0;
            ::waitpid(child, &status, 0);
        }
        ::_exit(125);
    }).detach();
}

// After the last test function the program should end within seconds. One that hangs in its
// exit (a thread never joined, a destructor waiting) would sit until ctest's time-out with no
// word of where: this prints every thread's stack and ends it as failed instead.
void watchExit()
{
    const int seconds = qEnvironmentVariableIsSet("TVC_TEST_EXIT_WAIT")
                            ? qEnvironmentVariableIntValue("TVC_TEST_EXIT_WAIT")
                            : kExitWaitSeconds;
    if (seconds > 0)
        endAfter(seconds, "the program has not ended " + std::to_string(seconds) + " s after its last test function");
}

// Qt Test watches its test functions only, not initTestCase, the _data functions or
// cleanupTestCase: a program that stands still in one of those prints its stacks just before
// ctest would end it (TVC_TEST_STACKS_AFTER, seconds from the start).
void watchWhole()
{
    const int seconds = qEnvironmentVariableIntValue("TVC_TEST_STACKS_AFTER");
    if (seconds > 0)
        endAfter(seconds, "the program still runs " + std::to_string(seconds) + " s after its start");
}

// Whether a skip's reason is of a kind the suite allows (TestSkip.h).
bool skipAllowed(const QByteArray &line)
{
    const auto has = [&line](const char *kind) { return line.contains(QByteArray(") ") + kind); };
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    if (has(kSkipSanitizer))
        return true;
#endif
    return has(kSkipHardware) || has(kSkipFileSystem) || (::geteuid() != 0 && has(kSkipOtherUser));
}

// Qt Test with a second log in plain text beside its own output, read afterwards for the skips:
// a skip whose reason is not of an allowed kind fails the program. Asked for another format, the
// program runs as asked and the test command's count of skips is the only check.
int runQtTest(QObject *testObject, std::vector<char *> args)
{
    static const QSet<QByteArray> formats{"-o", "-txt", "-xml", "-xunitxml", "-junitxml", "-lightxml",
                                          "-csv", "-teamcity", "-tap", "-functions", "-datatags", "-help"};
    bool own = !g_root.empty();
    for (char *arg : args)
        own = own && !formats.contains(QByteArray(arg));
    if (!own)
        return QTest::qExec(testObject, static_cast<int>(args.size()), args.data());
    QByteArray logPath = QByteArray::fromStdString(g_root) + "/qtest-" + QByteArray::number(::getpid()) + ".txt";
    QByteArray fileLog = logPath + ",txt";
    QByteArray option = "-o";
    QByteArray optionOut = "-o";
    QByteArray out = "-,txt";
    args.insert(args.begin() + 1, {option.data(), fileLog.data(), optionOut.data(), out.data()});
    const int result = QTest::qExec(testObject, static_cast<int>(args.size()), args.data());
    QFile log(QString::fromUtf8(logPath));
    if (!log.open(QIODevice::ReadOnly))
        return result;
    int refused = 0;
    while (!log.atEnd()) {
        const QByteArray line = log.readLine().trimmed();
        if (line.startsWith("SKIP   : ") && !skipAllowed(line)) {
            std::fprintf(stderr, "TALVO skip refused: %s\n", line.constData());
            ++refused;
        }
    }
    log.close();
    log.remove();
    if (refused > 0) {
        std::fprintf(stderr, "test: %d skip(s) for a reason that is not something this machine lacks "
                             "(tests/support/TestSkip.h)\n", refused);
        return result != 0 ? result : 1;
    }
    return result;
}

int execTests(QObject *testObject, int argc, char **argv)
{
    const QList<QByteArray> excluded = qgetenv("TVC_TEST_EXCLUDE").simplified().split(' ');
    if (excluded.isEmpty() || excluded.first().isEmpty())
        return runQtTest(testObject, std::vector<char *>(argv, argv + argc));

    // The test functions as Qt Test finds them: private slots without arguments, not the fixtures.
    static const QSet<QByteArray> fixtures{"initTestCase", "initTestCase_data", "cleanupTestCase",
                                           "init", "cleanup"};
    const QMetaObject *meta = testObject->metaObject();
    QList<QByteArray> functions;
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        const QByteArray name = method.name();
        if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Private ||
            method.parameterCount() != 0 || method.returnType() != QMetaType::Void ||
            name.endsWith("_data") || fixtures.contains(name))
            continue;
        functions << name;
    }
    for (const QByteArray &name : excluded) {
        if (!functions.contains(name)) {
            std::fprintf(stderr, "TVC_TEST_EXCLUDE names %s, which is no test function of %s\n",
                         name.constData(), meta->className());
            return 1;
        }
    }
    // Functions named on the command line run as asked.
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = QByteArray(argv[i]).split(':').first();
        if (functions.contains(arg))
            return runQtTest(testObject, std::vector<char *>(argv, argv + argc));
    }
    std::vector<QByteArray> kept;
    for (const QByteArray &name : functions)
        if (!excluded.contains(name))
            kept.push_back(name);
    if (kept.empty()) {
        std::fprintf(stderr, "TVC_TEST_EXCLUDE leaves no test function of %s\n", meta->className());
        return 1;
    }
    std::vector<char *> args(argv, argv + argc);
    for (QByteArray &name : kept)
        args.push_back(name.data());
    return runQtTest(testObject, args);
}

} // namespace

int exec(QObject *testObject, int argc, char **argv)
{
    watchWhole();
    const int result = execTests(testObject, argc, argv);
    watchExit();
    return result;
}

} // namespace tvc::test
