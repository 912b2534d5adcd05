#pragma once
// The locale list of "locale.ini" and its look-ups, and the language the installer recorded.

#include <string>
#include <vector>

struct LocaleEntry {
    std::string code;
    int languageId = 0;
    std::string name;
};

// Read once per process; throws a text when "locale.ini" cannot be found or opened.
const std::vector<LocaleEntry> &GetLocaleNames();
std::string GetLocaleCodeForLanguageId(int languageId, const std::string &defaultCode);
int GetLocaleLanguageId(const std::string &code, int defaultId);
// The language id the installer recorded ("InstallLanguage"), 0 when absent or not a number.
int GetInstallLanguageId();
// The locale the program and libobs start with: the installer's language, else the default.
std::string InstallLocaleCode(const std::string &defaultCode);
