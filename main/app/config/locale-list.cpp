#include "locale-list.h"

#include "Registry.h"
#include "platform-helpers.h"

#include <util/config-file.h>

#include <mutex>
#include <string>

namespace {

constexpr const char *kInstallKey =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Talvo Cast";

std::vector<LocaleEntry> readLocaleNames()
{
    std::string path;
    if (!GetDataFilePath("locale.ini", path))
        throw std::string("Could not find locale.ini path");
    config_t *ini = nullptr;
    if (config_open(&ini, path.c_str(), CONFIG_OPEN_EXISTING) != CONFIG_SUCCESS)
        throw std::string("Could not open locale.ini");
    std::vector<LocaleEntry> entries;
    const size_t sections = config_num_sections(ini);
    for (size_t i = 0; i < sections; ++i) {
        const char *section = config_get_section(ini, i);
        const char *name = config_get_string(ini, section, "Name");
        if (!name)
            continue;
        entries.push_back({section, static_cast<int>(config_get_int(ini, section, "LID")), name});
    }
    config_close(ini);
    return entries;
}

} // namespace

const std::vector<LocaleEntry> &GetLocaleNames()
{
    static std::once_flag once;
    static std::vector<LocaleEntry> names;
    // A throwing first call leaves the flag unset, so a later call reads the file again.
    std::call_once(once, [] { names = readLocaleNames(); });
    return names;
}

std::string GetLocaleCodeForLanguageId(int languageId, const std::string &defaultCode)
{
    for (const LocaleEntry &entry : GetLocaleNames())
        if (entry.languageId == languageId)
            return entry.code;
    return defaultCode;
}

int GetLocaleLanguageId(const std::string &code, int defaultId)
{
    for (const LocaleEntry &entry : GetLocaleNames())
        if (entry.code == code)
            return entry.languageId;
    return defaultId;
}

int GetInstallLanguageId()
{
    bool ok = false;
    const int id = tvc::platform::registryValue(QString::fromLatin1(kInstallKey),
                                                QStringLiteral("InstallLanguage"))
                       .toInt(&ok);
    return ok ? id : 0;
}

std::string InstallLocaleCode(const std::string &defaultCode)
{
    return GetLocaleCodeForLanguageId(GetInstallLanguageId(), defaultCode);
}
