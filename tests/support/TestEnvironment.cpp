#include "TestEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace tvc::test {

namespace {
std::string g_root;

void setEnv(const char *name, const std::string &value)
{
    ::setenv(name, value.c_str(), 1);
}
} // namespace

TestEnvironment::TestEnvironment()
{
    std::string base = std::filesystem::temp_directory_path().string() + "/tvc-test-XXXXXX";
    if (!::mkdtemp(base.data())) {
        std::abort();
    }
    m_root = base;
    g_root = base;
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
}

TestEnvironment::~TestEnvironment()
{
    if (!std::getenv("TVC_KEEP_TEST_HOME")) {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
}

QString TestEnvironment::root()
{
    return QString::fromStdString(g_root);
}

QString TestEnvironment::userFolder()
{
    return root() + QStringLiteral("/config/TalvoCast");
}

} // namespace tvc::test
