// The two start-up passes of the laboratory: plug-in labs put in order before libobs loads its
// modules, and every lab checked (detail pages, records, re-downloads) once the modules are loaded.
#include "TVCLaboratoryManage.h"

#include "tvc-version.h"

#include <QVector>

void TVCLaboratoryManage::initLaboratoryData()
{
    initLaboratoryJson();
    initDownloadLabJson();
    checkDownloadedDllLabs();
}

int TVCLaboratoryManage::compareVersion(const QString &a, const QString &b)
{
    const QStringList left = a.split(QLatin1Char('.'));
    const QStringList right = b.split(QLatin1Char('.'));
    const int count = std::min(left.size(), right.size());
    for (int i = 0; i < count; ++i) {
        const uint l = left.at(i).toUInt();
        const uint r = right.at(i).toUInt();
        if (l > r)
            return 1;
        if (l < r)
            return -1;
    }
    return 0;
}

bool TVCLaboratoryManage::labRequiresNewerApp(const QString &id)
{
    const QString wanted = getLabString(id, QStringLiteral("talvoVersion"));
    const QString current = QString::fromLatin1(tvc_version_text());
    if (compareVersion(wanted, current) == 1) {
        tvc_laboratory_log(QStringLiteral("The Talvo version requested by the lab is too high, lab talvo version is %1 ,current talvo version: %2")
                               .arg(wanted, current));
        return true;
    }
    tvc_laboratory_log(QStringLiteral("The Talvo version required by the lab satisfies, lab talvo version is %1 ,current talvo version: %2")
                           .arg(wanted, current));
    return false;
}

void TVCLaboratoryManage::dropDownload(const QString &id, const QVariantMap &record)
{
    downloadLabCache.remove(id);
    deleteLocalPath(record.value(QStringLiteral("zipFilePath")).toString());
    deleteLocalPath(record.value(QStringLiteral("unzipFolderPath")).toString());
}

void TVCLaboratoryManage::checkDownloadedDllLabs()
{
    tvc_laboratory_log(QStringLiteral("begin checking the validity of all downloaded DLL archives"));
    const QMap<QString, QVariantMap> records = downloadLabCache;
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        const QVariantMap &record = it.value();
        if (record.value(QStringLiteral("type")).toString() != QLatin1String("DLLType"))
            continue;
        const QString id = it.key();
        const QString name = record.value(QStringLiteral("name")).toString();
        tvc_laboratory_log(QStringLiteral("the current user downloaded dll info , dll id is %1 , dll name is %2").arg(id, name));
        if (!m_catalogue.contains(id)) {
            tvc_laboratory_log(QStringLiteral("the lab id in downloadLab.json cannot be found in laboratory.json file, downloaded dll info, lab id is %1, dll name is %2 ")
                                   .arg(id, name));
            dropDownload(id, record);
            deletePluginByName(name);
            continue;
        }
        const QString downloaded = record.value(QStringLiteral("version")).toString();
        const QString installed = readLabDllInfoByName(name, QStringLiteral("LabDllVersionInfo"));
        tvc_laboratory_log(QStringLiteral("the downloadLab.json file downloaded dll version is %1 , app plugin folder dll version is %2")
                               .arg(downloaded, installed));
        if (isLabDllInstalled(name) && downloaded == installed)
            continue;
        tvc_laboratory_log(QStringLiteral("The corresponding plugin does not exist in the app plugin directory, downloaded lab info, lab id is %1, dllName is %2 ")
                               .arg(id, name));
        deletePluginByName(name);
        if (checkFileList(record.value(QStringLiteral("fileListPath")).toStringList())) {
            if (!copyLabPluginFiles(id)) {
                tvc_laboratory_log(QStringLiteral("failed to copy the local path to the App plugin directory, downloaded lab info, lab id is %1, dllName is %2")
                                       .arg(id, name));
                dropDownload(id, record);
            }
        } else {
            tvc_laboratory_log(QStringLiteral("The list of downloaded files is invalid, downloaded lab info, lab id is %1, dllName is %2")
                                   .arg(id, name));
            dropDownload(id, record);
        }
    }
    tvc_laboratory_log(QStringLiteral("end checking the validity of all downloaded DLL archives"));
    tvc_laboratory_log(QStringLiteral("begin checking the validity of laboratory.json DLL archives"));
    for (auto it = m_catalogue.cbegin(); it != m_catalogue.cend(); ++it) {
        const QString id = it.key();
        if (downloadLabCache.contains(id) || !isDllTypeLab(id))
            continue;
        tvc_laboratory_log(QStringLiteral("laboratory.json lab object is not contains download.json file, title is %1 , lab id is %2 ")
                               .arg(it.value().value(QStringLiteral("title")).toString(), id));
        deleteLabZipFiles(id);
        deletePluginById(id);
    }
    tvc_laboratory_log(QStringLiteral("end checking the validity of laboratory.json DLL archives"));
}

void TVCLaboratoryManage::checkDownloadedLabs()
{
    if (m_catalogue.isEmpty())
        return;
    tvc_laboratory_log(QStringLiteral("begin checking all downloaded lab ZIP packages"));
    const QMap<QString, QVariantMap> records = downloadLabCache;
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        if (m_catalogue.contains(it.key()))
            continue;
        tvc_laboratory_log(QStringLiteral("zip object in downloadLab.json cannot be found in laboratory.json file, downloaded zip info, labIds is %1, labName is %2 ")
                               .arg(it.key(), it.value().value(QStringLiteral("name")).toString()));
        dropDownload(it.key(), it.value());
    }
    tvc_laboratory_log(QStringLiteral("end checking all downloaded lab ZIP packages"));
    tvc_laboratory_log(QStringLiteral("start traversing the Laboratory.json file and download the detail page html"));
    const QStringList ids = m_catalogue.keys();
    for (const QString &id : ids) {
        const QString title = getLabString(id, QStringLiteral("title"));
        tvc_laboratory_log(QStringLiteral("start download detail page html, lab id is %1 , lab name is %2 ").arg(id, title));
        downloadLabDetailPage(id);
        if (checkLabNeedInstall(id)) {
            if (downloadLabCache.contains(id)) {
                tvc_laboratory_log(QStringLiteral("the current lab is downloaded, lab id is %1 , lab name is %2").arg(id, title));
                tvc_laboratory_log(QStringLiteral("start checking single downloaded lab zip file validity, lab id is %1 , lab name is %2").arg(id, title));
                checkDownloadedLab(id);
                tvc_laboratory_log(QStringLiteral("end checking single downloaded lab zip file validity, lab id is %1 , lab name is %2").arg(id, title));
            } else {
                tvc_laboratory_log(QStringLiteral("the current lab is not downloaded, lab id is %1 , lab name is %2").arg(id, title));
                deleteLabZipFiles(id);
            }
        } else {
            tvc_laboratory_log(QStringLiteral("No installation required for current labs, lab id is %1 , lab name is %2 ").arg(id, title));
        }
    }
    tvc_laboratory_log(QStringLiteral("end traversing the Laboratory.json file and download the detail page html"));
    saveDownloadLabJson();
}

bool TVCLaboratoryManage::checkLabNeedInstall(const QString &id)
{
    if (getLabBool(id, QStringLiteral("needInstall")))
        return true;
    if (!downloadLabCache.contains(id)) {
        QVariantMap record;
        record.insert(QStringLiteral("id"), id);
        record.insert(QStringLiteral("name"), getLabString(id, QStringLiteral("title")));
        record.insert(QStringLiteral("version"), getLabString(id, QStringLiteral("version")));
        record.insert(QStringLiteral("type"), getLabString(id, QStringLiteral("type")));
        record.insert(QStringLiteral("useState"), false);
        downloadLabCache.insert(id, record);
        tvc_laboratory_log(QStringLiteral("create labs that don't require installation, lab Id is %1 , lab title is %2 , lab version is %3 , lab type is %4")
                               .arg(id, record.value(QStringLiteral("name")).toString(),
                                    record.value(QStringLiteral("version")).toString(),
                                    record.value(QStringLiteral("type")).toString()));
    }
    return false;
}

void TVCLaboratoryManage::checkDownloadedLab(const QString &id)
{
    const QString server = getLabString(id, QStringLiteral("version"));
    const QVariantMap record = downloadLabCache.value(id);
    const QString downloaded = record.value(QStringLiteral("version")).toString();
    const bool tooNew = labRequiresNewerApp(id);
    tvc_laboratory_log(QStringLiteral("start checking downloaded file version information, downloaded version is %1, server file version is %2")
                           .arg(downloaded, server));
    if (downloaded != server && !tooNew) {
        tvc_laboratory_log(QStringLiteral("downloaded file version information is invalid, downloaded Version is %1 , server file version is %2")
                               .arg(downloaded, server));
        downloadLab(m_cancel, this, id, nullptr);
        return;
    }
    tvc_laboratory_log(QStringLiteral("downloaded file version information is valid"));
    tvc_laboratory_log(QStringLiteral("start checking the validity of the downloaded file list, lab id is %1").arg(id));
    if (checkFileList(record.value(QStringLiteral("fileListPath")).toStringList()) || tooNew) {
        tvc_laboratory_log(QStringLiteral("the downloaded file list is valid"));
        return;
    }
    tvc_laboratory_log(QStringLiteral("the downloaded file list is invalid, lab lab id is %1").arg(id));
    downloadLab(m_cancel, this, id, nullptr);
}
