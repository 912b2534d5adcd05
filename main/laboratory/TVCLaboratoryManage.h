#pragma once
// The laboratory manager, as far as start-up uses it: its data, the check of downloaded labs and
// the per-module load decision. No lab is downloaded in this form, so every laboratory module
// ("laboratory-" file names) is refused and every other module loads.

#include <QString>

#include <functional>

class TVCLaboratoryManage {
public:
    static TVCLaboratoryManage *instance();

    // Reads the catalogue and the downloaded labs (there are none here).
    void initLaboratoryData();
    // Checks the downloaded lab packages once the modules are loaded (there are none here).
    void checkDownloadedLabs();
    // Whether libobs may load the module file at binPath.
    bool loadLabPlugins(const QString &binPath) const;

    // Tests only: replaces the decision of loadLabPlugins; an empty function restores it.
    void setLoadCheckForTest(std::function<bool(const QString &binPath)> check);

private:
    TVCLaboratoryManage() = default;
    std::function<bool(const QString &binPath)> m_testCheck;
};

// One laboratory line: module "LaboratoryModule", "laboratory status: " and the text.
void tvc_laboratory_log(const QString &text);
