#include "TVCLaboratoryManage.h"

#include "TVCSyncServerManager.h"
#include "frontkit-callbacks.h"
#include "frontkit-channels.h"
#include "frontkit-interface.h"
#include "tracelog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSaveFile>
#include <QSettings>
#include <QThreadPool>

namespace {

const QString kLabFolder = QStringLiteral("TalvoCast/laboratory/");
const QString kDllInfoGroup = QStringLiteral("LabDllMessageInfo");

void labLog(bool flag, const QString &text)
{
    const QByteArray line = (QStringLiteral("laboratory status: ") + text).toUtf8();
    tvc_info(flag, "LaboratoryModule", __FILE__, __LINE__, 1, "%s", line.constData());
}

bool readFile(const QString &path, QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    data = file.readAll();
    return true;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(data);
    return file.commit();
}

// The user's copy in the policy library folder, found whatever the case of its folder's name.
QString userCataloguePath()
{
    return TVCSyncServerManager::libraryFilePath(QStringLiteral("Laboratory.json"));
}

} // namespace

void tvc_laboratory_log(const QString &text)
{
    labLog(false, text);
}

void tvc_laboratory_log_path(const QString &text)
{
    labLog(true, text);
}

TVCLaboratoryManage *TVCLaboratoryManage::instance()
{
    static TVCLaboratoryManage manage;
    return &manage;
}

TVCLaboratoryManage::TVCLaboratoryManage()
{
    m_cancel = new TVCCancel(this);
    m_pool = new QThreadPool;
    m_pool->setMaxThreadCount(1);
    tvc_laboratory_log(QStringLiteral("laboratory manage init"));
}

TVCLaboratoryManage::~TVCLaboratoryManage()
{
    tvc_laboratory_log(QStringLiteral("laboratory manage release"));
    if (m_recordsLoaded)
        saveDownloadLabJson();
    // Requests still running are let go, not aborted: the network library may be gone by now.
    m_requests.clear();
    m_pageRequests.clear();
    // The task's signals are queued, never blocking, so waiting cannot deadlock; a task still
    // unpacking after the wait is left to the ending process rather than hold up the exit.
    m_pool->clear();
    if (m_pool->waitForDone(3000))
        delete m_pool;
    m_pool = nullptr;
}

void TVCLaboratoryManage::setProgramFolderForTest(const QString &folder)
{
    m_programFolder = folder;
}

void TVCLaboratoryManage::setLoadCheckForTest(std::function<bool(const QString &binPath)> check)
{
    m_testCheck = std::move(check);
}

void TVCLaboratoryManage::resetForTest()
{
    m_pool->waitForDone();
    m_labIds.clear();
    m_catalogue.clear();
    downloadLabCache.clear();
    m_recordsLoaded = false;
}

QString TVCLaboratoryManage::programFolder() const
{
    return m_programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_programFolder;
}

// ---- catalogue

QStringList TVCLaboratoryManage::getLabIds()
{
    if (m_labIds.isEmpty())
        initLaboratoryJson();
    return m_labIds;
}

bool TVCLaboratoryManage::hasLab(const QString &id)
{
    if (m_catalogue.isEmpty())
        initLaboratoryJson();
    return !id.isEmpty() && m_catalogue.contains(id);
}

QString TVCLaboratoryManage::getLabString(const QString &id, const QString &key)
{
    if (m_catalogue.isEmpty())
        initLaboratoryJson();
    return m_catalogue.value(id).value(key).toString();
}

bool TVCLaboratoryManage::getLabBool(const QString &id, const QString &key)
{
    if (m_catalogue.isEmpty())
        initLaboratoryJson();
    return m_catalogue.value(id).value(key).toBool();
}

QString TVCLaboratoryManage::getLabSettingsString(const QString &id, const QString &key)
{
    if (m_catalogue.isEmpty())
        initLaboratoryJson();
    return m_catalogue.value(id).value(QStringLiteral("settings")).toMap().value(key).toString();
}

int TVCLaboratoryManage::getLabSettingsInt(const QString &id, const QString &key)
{
    if (m_catalogue.isEmpty())
        initLaboratoryJson();
    return m_catalogue.value(id).value(QStringLiteral("settings")).toMap().value(key).toInt();
}

bool TVCLaboratoryManage::isDllTypeLab(const QString &id)
{
    return getLabString(id, QStringLiteral("type")) == QLatin1String("DLLType");
}

QString TVCLaboratoryManage::getLabPluginName(const QString &id)
{
    return getLabSettingsString(id, QStringLiteral("dllName")).section(QLatin1Char('.'), 0, 0);
}

// ---- paths

QString TVCLaboratoryManage::getUrlFileName(const QString &url)
{
    return url.section(QLatin1Char('/'), -1);
}

QString TVCLaboratoryManage::getUserLabFilePath(const QString &name) const
{
    const QString path = tvc_get_user_path(kLabFolder + name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

QString TVCLaboratoryManage::getLabZipPath(const QString &id)
{
    const QString url = getLabSettingsString(id, QStringLiteral("downloadUrl"));
    if (url.isEmpty())
        return QString();
    return getUserLabFilePath(getUrlFileName(url));
}

QString TVCLaboratoryManage::getLabUnzipFolderPath(const QString &id)
{
    const QString zip = getLabZipPath(id);
    if (zip.isEmpty())
        return QString();
    const QFileInfo info(zip);
    return info.absolutePath() + QLatin1Char('/') + info.fileName().section(QLatin1Char('.'), 0, 0);
}

bool TVCLaboratoryManage::isPlainFileName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9_.-]*$"));
    return plain.match(name).hasMatch();
}

QString TVCLaboratoryManage::getLabDetailPageFolder(const QString &id)
{
    if (m_catalogue.isEmpty())
        initLaboratoryJson();
    const QString url = m_catalogue.value(id).value(QStringLiteral("detailPackage")).toMap().value(QStringLiteral("url")).toString();
    const QString name = getUrlFileName(url).section(QLatin1Char('.'), 0, 0);
    if (!isPlainFileName(name))
        return QString();
    return QFileInfo(tvc_get_user_path(QStringLiteral("%1DetailPage/%2").arg(kLabFolder, name))).absoluteFilePath();
}

QString TVCLaboratoryManage::getLabDetailPagePath(const QString &id)
{
    const QString folder = getLabDetailPageFolder(id);
    const QString page = getUrlFileName(getLabString(id, QStringLiteral("detailPage")));
    if (folder.isEmpty() || !isPlainFileName(page))
        return QString();
    return folder + QLatin1Char('/') + page;
}

QString TVCLaboratoryManage::getAppLabDetailPagePath(const QString &id)
{
    return programFolder() + QStringLiteral("/data/talvo-studio/user/%1")
                                 .arg(getUrlFileName(getLabString(id, QStringLiteral("detailPage"))));
}

QString TVCLaboratoryManage::getLabDownloadFilePath(const QString &url) const
{
    return QFileInfo(getUserLabFilePath(getUrlFileName(url))).absoluteFilePath();
}

QString TVCLaboratoryManage::getAppPluginDir() const
{
    return programFolder() + QStringLiteral("/talvo-plugins");
}

QString TVCLaboratoryManage::getAppPluginDataDir() const
{
    return programFolder() + QStringLiteral("/data") + QStringLiteral("/talvo-plugins");
}

QString TVCLaboratoryManage::getPluginDataPath(const QString &name) const
{
    return getAppPluginDataDir() + QLatin1Char('/') + name;
}

QString TVCLaboratoryManage::getLabPluginDataPath(const QString &id)
{
    return getPluginDataPath(getLabPluginName(id));
}

QString TVCLaboratoryManage::getLabPluginDllPath(const QString &id)
{
    return getAppPluginDir() + QLatin1Char('/') + getLabSettingsString(id, QStringLiteral("dllName"));
}

void TVCLaboratoryManage::listFilesRecursively(const QString &folder, QStringList &list)
{
    if (folder.isEmpty())
        return;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir())
            listFilesRecursively(entry.absoluteFilePath(), list);
        else
            list.append(entry.absoluteFilePath());
    }
}

// ---- the catalogue file

QString TVCLaboratoryManage::getAppLaboratoryJsonPath() const
{
    return programFolder() + QStringLiteral("/data/talvo-studio/user/Laboratory.json");
}

void TVCLaboratoryManage::initLaboratoryJson()
{
    tvc_laboratory_log(QStringLiteral("begin initializing laboratory data in memory according to the laboratory.json file"));
    if (!m_catalogue.isEmpty())
        return;
    QString path = QFileInfo(userCataloguePath()).absoluteFilePath();
    if (!ensureUserLaboratoryJson(path)) {
        tvc_laboratory_log(QStringLiteral("get the the laboratory.json file path packaged in the App"));
        path = getAppLaboratoryJsonPath();
    }
    QByteArray data;
    if (!readFile(path, data) || data.isEmpty())
        tvc_laboratory_log(QStringLiteral("get the data under the laboratory.json file path is empty"));
    const QJsonDocument document = QJsonDocument::fromJson(data);
    const QVariantList list = document.isArray() ? document.array().toVariantList() : QVariantList();
    tvc_laboratory_log(QStringLiteral("start traversing the laboratory.json file data"));
    const QString language = tvc_get_current_language_short_str();
    for (const QVariant &value : list) {
        QVariantMap entry = value.toMap();
        const QString title = entry.value(QStringLiteral("title")).toMap().value(language).toString();
        entry.insert(QStringLiteral("title"), title);
        const QString id = entry.value(QStringLiteral("id")).toString();
        if (id.isEmpty())
            continue; // an entry without an id could never be told apart
        m_catalogue.insert(id, entry);
        m_labIds.append(id);
        tvc_laboratory_log(QStringLiteral("the laboratory.json lab info ,lab id is %1 , title is %2 ").arg(id, title));
    }
    tvc_laboratory_log(QStringLiteral("end initializing laboratory data, The current number of lab functions count is %1")
                           .arg(m_catalogue.size()));
}

bool TVCLaboratoryManage::ensureUserLaboratoryJson(const QString &path)
{
    tvc_laboratory_log(QStringLiteral("start checking the laboratory.json file in the user directory"));
    tvc_laboratory_log_path(QStringLiteral("start checking the laboratory.json file in the user directory, dest path is ") + path);
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder)) {
        tvc_laboratory_log(QStringLiteral("The laboratory folder in the user directory does not exist and needs to be created in the user directory."));
        if (!QDir().mkpath(folder)) {
            tvc_laboratory_log(QStringLiteral("failed to create laboratory folder in user directory."));
            return false;
        }
    }
    tvc_laboratory_log(QStringLiteral("The laboratory folder in the user directory exists."));
    tvc_laboratory_log_path(QStringLiteral("The laboratory folder in the user directory exists, the laboratory folder path is ") + folder);
    if (QFileInfo::exists(path)) {
        tvc_laboratory_log(QStringLiteral("The laboratory.json file exist in the user directory"));
        return true;
    }
    tvc_laboratory_log(QStringLiteral("The laboratory.json file does not exist in the user laboratory folder"));
    const QString packaged = getAppLaboratoryJsonPath();
    tvc_laboratory_log(QStringLiteral("Open the laboratory.json file in the App installation"));
    tvc_laboratory_log_path(QStringLiteral("Open the laboratory.json file in the App installation, the App installation laboratory.json file path is ") + packaged);
    QFile file(packaged);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        tvc_laboratory_log(QStringLiteral("Failed to open the laboratory.json file in the installation package"));
        return false;
    }
    tvc_laboratory_log(QStringLiteral("Copy the laboratory.json file of the App installation package to the user directory"));
    if (!file.copy(path)) {
        tvc_laboratory_log(QStringLiteral("Failed to copy the laboratory.json file of the App installation package to the user directory, reson is %1")
                               .arg(file.errorString()));
        file.close();
        return false;
    }
    file.close();
    tvc_laboratory_log(QStringLiteral("The laboratory.json file exist in the user directory"));
    return true;
}

// ---- the download records

void TVCLaboratoryManage::initDownloadLabJson()
{
    tvc_laboratory_log(QStringLiteral("begin initializing download data according to the downloadLab.json file"));
    if (m_catalogue.isEmpty()) {
        tvc_laboratory_log(QStringLiteral("end initializing download data, laboratory data is empty"));
        return;
    }
    m_recordsLoaded = true;
    QByteArray data;
    if (!readFile(getUserLabFilePath(QStringLiteral("downloadLab.json")), data) || data.isEmpty()) {
        tvc_laboratory_log(QStringLiteral("end initializing download data,the data obtained from the downloadLab.json file is empty"));
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) {
        tvc_laboratory_log(QStringLiteral("end initializing download data, failed to parse downloadLab.json file data. reason: %1")
                               .arg(error.errorString()));
        return;
    }
    const QJsonArray array = document.array();
    for (const QJsonValue &value : array) {
        const QVariantMap record = value.toObject().toVariantMap();
        const QString id = record.value(QStringLiteral("id")).toString();
        if (!id.isEmpty() && !record.isEmpty()) {
            downloadLabCache.insert(id, record);
            tvc_laboratory_log(QStringLiteral("the current user downloaded lab info ,lab id is %1 , title is %2 , open button used is %3")
                                   .arg(id, record.value(QStringLiteral("name")).toString(),
                                        record.value(QStringLiteral("useState")).toBool() ? QStringLiteral("checked")
                                                                                          : QStringLiteral("unchecked")));
        } else {
            tvc_laboratory_log(QStringLiteral("the current user downloaded lab id is %1 , map is %2 ")
                                   .arg(id.isEmpty() ? QStringLiteral("empty") : QStringLiteral("has value"),
                                        record.isEmpty() ? QStringLiteral("empty") : QStringLiteral("has value")));
        }
    }
    tvc_laboratory_log(QStringLiteral("end initializing download data, The number of labs that the current user has downloaded count is %1")
                           .arg(downloadLabCache.size()));
}

void TVCLaboratoryManage::saveDownloadLabJson()
{
    QJsonArray array;
    for (auto it = downloadLabCache.cbegin(); it != downloadLabCache.cend(); ++it)
        array.append(QJsonObject::fromVariantMap(it.value()));
    const bool ok = writeFile(getUserLabFilePath(QStringLiteral("downloadLab.json")),
                              QJsonDocument(array).toJson(QJsonDocument::Indented));
    tvc_laboratory_log(ok ? QStringLiteral("save the downloadLab.json file success.")
                          : QStringLiteral("save the downloadLab.json file failed."));
}

void TVCLaboratoryManage::saveDownloadLabJsonIfIdle()
{
    if (m_pool && m_pool->activeThreadCount() == 0 && m_unzipping.isEmpty())
        saveDownloadLabJson();
}

QVariantMap TVCLaboratoryManage::getDownloadRecord(const QString &id) const
{
    return downloadLabCache.value(id);
}

// ---- labDll.ini

void TVCLaboratoryManage::saveLabDllInfo(const QString &id)
{
    QSettings settings(getLabPluginDataPath(id) + QStringLiteral("/labDll.ini"), QSettings::IniFormat);
    settings.beginGroup(kDllInfoGroup);
    tvc_laboratory_log(QStringLiteral("start save app dll info to app data/talvo-plugins folder , lab id is %1").arg(id));
    const QString version = getLabString(id, QStringLiteral("version"));
    const QString name = getLabPluginName(id);
    settings.setValue(QStringLiteral("LabDllVersionInfo"), version);
    settings.setValue(QStringLiteral("LabDllNameInfo"), name);
    tvc_laboratory_log(QStringLiteral("end save app dll info to app data/talvo-plugins folder , appDllVersion id is %1 , appDllName is %2")
                           .arg(version, name));
    settings.endGroup();
    settings.sync();
}

QString TVCLaboratoryManage::readLabDllInfo(const QString &folder, const QString &key) const
{
    QSettings settings(folder + QStringLiteral("/labDll.ini"), QSettings::IniFormat);
    settings.beginGroup(kDllInfoGroup);
    tvc_laboratory_log(QStringLiteral("start get app dll info from app data/talvo-plugins folder , key is %1").arg(key));
    const QString value = settings.value(key).toString();
    tvc_laboratory_log(QStringLiteral("end get app dll info from app data/talvo-plugins folder , value is %1").arg(value));
    settings.endGroup();
    return value;
}

QString TVCLaboratoryManage::readLabDllInfoByName(const QString &name, const QString &key) const
{
    return readLabDllInfo(getPluginDataPath(name), key);
}

QString TVCLaboratoryManage::readLabDllInfoById(const QString &id, const QString &key)
{
    return readLabDllInfo(getLabPluginDataPath(id), key);
}
