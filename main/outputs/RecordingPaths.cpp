/*
 * Turns a recording folder and a name format into a file path to record to, and tests or reports
 * folders and files that do not work. BuildRecordingPath joins folder and name, lets
 * EnsureDirectoryExists rewrite the path and make its folders, and only then has FindBestFilename
 * look for a free name. It reports no failure itself, so callers test the folder before and the
 * file after. The functions keep no state, and a name found free is not reserved.
 */
#include "RecordingPaths.h"

#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "TVCMessageBox.h"
#include "platform-helpers.h"
#include "user-dirs.h"

#include <QSystemTrayIcon>

#include <util/platform.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

bool IsUsableRecordingFolder(const char *folder)
{
    if (!folder || !*folder)
        return false;
    os_dir_t *dir = os_opendir(folder);
    if (!dir)
        return false;
    os_closedir(dir);
    return true;
}

void ReportBadRecordingPath(TVCMainWindow *main)
{
    if (!main)
        return;
    QWidget *view = main->GetMainView();
    if (view && view->isVisible())
        TVCMessageBox::warning(view, TVCApplication::LocaleText("Output.BadPath.Title"),
                               TVCApplication::LocaleText("Output.BadPath.Text"));
    else
        main->SysTrayNotify(TVCApplication::LocaleText("Output.BadPath.Text"), QSystemTrayIcon::Warning, false);
}

std::string BuildRecordingPath(const std::string &folder, const char *extension, bool noSpace, const char *format,
                               bool overwrite)
{
    std::string path = folder;
    if (path.empty() || (path.back() != '/' && path.back() != '\\'))
        path += '/';
    path += GenerateFormattedFilename(extension, noSpace, format);
    EnsureDirectoryExists(path);
    if (!overwrite)
        FindBestFilename(path, noSpace);
    return path;
}

bool CanWriteRecordingFile(const std::string &path)
{
    // Must be read before the open, because "ab" creates a missing file; append mode leaves the
    // content of an existing one alone.
    const bool existed = FileExists(path.c_str());
    FILE *file = os_fopen(path.c_str(), "ab");
    if (!file)
        return false;
    fclose(file);
    if (!existed)
        os_unlink(path.c_str());
    return true;
}

void EnsureDirectoryExists(std::string &path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return;
    const std::string folder = path.substr(0, slash);
    // A path such as "/a.mkv" leaves an empty folder part, and there is nothing to make.
    if (!folder.empty())
        os_mkdirs(folder.c_str());
}

void FindBestFilename(std::string &path, bool noSpace)
{
    if (!FileExists(path.c_str()))
        return;
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return;
    // Each candidate starts from the original path, so numbers do not pile up: "a.mkv" becomes "a
    // (2).mkv", then "a (3).mkv", or "a_2.mkv" with noSpace.
    for (int n = 2;; ++n) {
        const std::string number = std::to_string(n);
        std::string candidate = path;
        candidate.insert(dot, noSpace ? "_" + number : " (" + number + ")");
        if (!FileExists(candidate.c_str())) {
            path = candidate;
            return;
        }
    }
}

std::string GetFormatString(const char *format, const char *prefix, const char *suffix)
{
    // "Replay" and "%hh" without a suffix give "Replay %hh".
    std::string text;
    if (prefix && *prefix) {
        text = prefix;
        if (text.back() != ' ')
            text += ' ';
    }
    text += format ? format : "";
    if (suffix && *suffix) {
        if (*suffix != ' ')
            text += ' ';
        text += suffix;
    }
    RemoveReservedFileCharacters(text);
    return text;
}

void RemoveReservedFileCharacters(std::string &text)
{
    for (char &c : text) {
        // strchr also finds the terminating zero of its list, so a zero character has to be
        // excluded first.
        if (c != '\0' && std::strchr("/\\*?\"|:><", c))
            c = '_';
    }
}
