/*
 * Sets up the application's theme and language at startup and answers Qt's translation requests.
 * LoadTheme loads the theme plug-in, picks a style sheet and applies it. InitLocale fills
 * textLookup with English and lays the install language over it, and TVCTranslator then reads
 * texts through the application, using keys stripped by lookupKey. A missing style sheet or
 * English file shows an alert and returns false, while a missing translation is only logged.
 */
#include "TVCApp.h"

#include "locale-list.h"
#include "TVCTranslator.h"
#include "global-config.h"
#include "log-setup.h"
#include "platform-helpers.h"
#include "startup-state.h"

#include <QFileInfo>

#include <util/config-file.h>
#include <util/dstr.h>
#include <util/profiler.hpp>

#include <cctype>
#include <mutex>
#include <stdexcept>

namespace {

constexpr const char *kModule = "main/main-frame";
constexpr const char *kBaseLocale = "en-US";

} // namespace

bool TVCApp::InitTheme()
{
    TVC_LOG_FLOW(TVC_LOG_INFO, kModule, "AppInit", "initialize app theme");
    return LoadTheme(QStringLiteral("Dark"), QString());
}

// The name selects the style sheet only; the plug-in module is the same for each theme. A path
// given by the caller skips the search for the sheet.
bool TVCApp::LoadTheme(const QString &name, const QString &path)
{
    theme = name.toStdString();
    // The Linux form of "theme-dark.dll": the plug-in module "theme-dark.so" in the same place.
    themePluginLoader->setFileName(applicationDirPath() + QStringLiteral("/themes/theme-dark.so"));
    if (!themePluginLoader->isLoaded() && !themePluginLoader->load()) {
        TVC_ERROR(kModule, "load theme-dark.dll failed");
        return false;
    }

    QString sheet = path;
    if (sheet.isEmpty()) {
        const std::string file = "themes/" + name.toStdString() + ".qss";
        char userPath[512];
        // A sheet in the user's configuration folder wins over the one shipped with the data
        // files.
        if (GetConfigPath(userPath, sizeof(userPath), ("TalvoCast/" + file).c_str()) > 0 &&
            FileExists(userPath)) {
            sheet = QString::fromUtf8(userPath);
        } else {
            std::string dataPath;
            if (!GetDataFilePath(file.c_str(), dataPath)) {
                ShowStartupFailureAlert(
                    QStringLiteral("Failed to find %1").arg(QString::fromStdString(file)));
                return false;
            }
            sheet = QString::fromStdString(dataPath);
        }
    }
    // Qt reads a "file:///" style sheet only from an absolute path.
    setStyleSheet(QStringLiteral("file:///") + QFileInfo(sheet).absoluteFilePath());
    emit StyleChanged();
    return true;
}

bool TVCApp::InitLocale()
{
    ProfileScope("TVCApp::InitLocale");
    TVC_LOG_FLOW(TVC_LOG_INFO, kModule, "AppInit", "initialize app language");

    const std::string base = std::string("locale/") + kBaseLocale + ".ini";
    std::string basePath;
    if (!GetDataFilePath(base.c_str(), basePath)) {
        ShowStartupFailureAlert(QStringLiteral("Failed to find %1").arg(QString::fromStdString(base)));
        return false;
    }
    // Allows a second call: the old table is released before the new one takes its place.
    if (textLookup)
        text_lookup_destroy(textLookup);
    textLookup = text_lookup_create(basePath.c_str());
    if (!textLookup) {
        ShowStartupFailureAlert(QStringLiteral("Failed to create locale from file %1")
                                    .arg(QString::fromStdString(basePath)));
        return false;
    }

    // English is loaded by now, so it needs no second file. The comparison ignores case, so
    // "en-us" stops here too.
    locale = InstallLocaleCode(kBaseLocale);
    if (astrcmpi(locale.c_str(), kBaseLocale) == 0)
        return true;

    const std::string file = "locale/" + locale + ".ini";
    std::string path;
    if (GetDataFilePath(file.c_str(), path)) {
        if (!text_lookup_add(textLookup, path.c_str()))
            TVC_ERROR("main/exception", "Failed to add locale file '%s'",
                      GetFileNameFromPath(path.c_str()).c_str());
    } else {
        // The search leaves its last candidate in path even when it fails, so the message can
        // still name the file.
        TVC_ERROR("main/exception", "Could not find locale file '%s'",
                  GetFileNameFromPath(path.c_str()).c_str());
    }
    // A translation that is missing or cannot be added is no failure, since the English texts stay
    // usable.
    return true;
}

QByteArray TVCTranslator::lookupKey(const char *sourceText)
{
    QByteArray key;
    // A null source is read as an empty text and gives an empty key.
    for (const char *p = sourceText ? sourceText : ""; *p; ++p) {
        const char c = *p;
        // As signed characters, bytes 0x80..0xFE are below -1; 0xFF (-1) stays.
        if (c == '&' || std::isspace(static_cast<unsigned char>(c)) ||
            static_cast<signed char>(c) < -1)
            continue;
        key.append(c);
    }
    return key;
}

// Context, disambiguation and plural number are ignored, so equal source texts get the same
// translation everywhere. Without a TVCApp or an entry for the key, the source comes back
// unchanged.
QString TVCTranslator::translate(const char *, const char *sourceText, const char *, int) const
{
    const char *out = nullptr;
    const QByteArray key = lookupKey(sourceText);
    if (TVCApp *app = qobject_cast<TVCApp *>(qApp))
        if (app->TranslateString(key.constData(), &out) && out)
            return QString::fromUtf8(out);
    return QString::fromUtf8(sourceText);
}
