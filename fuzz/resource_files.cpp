// The resource library's files from outside: the category catalogue, a module catalogue as the
// templates query it, and the module cache files of the user folder. One input holds the four
// files, cut at lines "--". The templates are program data beside the library: two fixed ones
// cover the query forms (objects and arrays along the path, renamed and titled files, zip
// packages with their sub files).

#include "FuzzSupport.h"

#include "TVCResCommonFuns.h"
#include "TVCResourceManager.h"
#include "paths.h"

#include <QDir>
#include <QFile>
#include <QMetaObject>

#include <cstdlib>

namespace {

const QByteArray kPlainTemplate = R"({"moduleName": "Textmotion", "saveDir": "textmotion", "moduleJson": "fuzz/module.json",
 "files": [{"basePath": ["data[]", "items[]"], "version": ["version"], "url": ["url"], "title": ["title"],
            "type": "image", "renameRule": {"prefix": ["tm_", "motion_"], "suffix": [".png", ".webp"]}}]})";
const QByteArray kZipTemplate = R"({"moduleName": "TalvoSticker", "saveDir": "sticker", "moduleJson": "fuzz/module.json",
 "files": [{"basePath": ["[]", "packs[]"], "version": ["version"], "url": ["url"], "type": "zip",
            "copys": [{"src": "pack", "dst": "", "fileList": [{"srcFileName": "a.png", "dstFileName": "b.png"},
                                                           {"srcFileName": "c.png"}]}]}]})";

QString g_templates;
QString g_appLocation;
QString g_cacheDir;

void removeTemplates()
{
    QFile::remove(g_templates + QStringLiteral("/fuzz-plain.json"));
    QFile::remove(g_templates + QStringLiteral("/fuzz-zip.json"));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    tvc::fuzz::setUp();
    g_templates = tvc_get_dll_dir(QStringLiteral("libresfetch")) + QStringLiteral("/data/libresfetch/res_template");
    g_appLocation = TVCResCommonFuns::getAppLocationPath();
    g_cacheDir = QDir::cleanPath(tvc_get_app_data_dir(QString()) + QStringLiteral("secret")) + QStringLiteral("/res_cache");
    // Shared by every process of this build: written whole, always with the same content.
    tvc::fuzz::writeFile(g_templates + QStringLiteral("/fuzz-plain.json"), kPlainTemplate);
    tvc::fuzz::writeFile(g_templates + QStringLiteral("/fuzz-zip.json"), kZipTemplate);
#ifdef TVC_FUZZ_REPLAY
    // The library's tests read this folder too.
    std::atexit(removeTemplates);
#else
    (void)removeTemplates;
#endif
    TVCResourceManager::instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    tvc::fuzz::nextInput();
    const QList<QByteArray> parts = tvc::fuzz::splitParts(data, size, 4);
    QDir(g_appLocation + QStringLiteral("/fuzz")).removeRecursively();
    QDir(g_cacheDir).removeRecursively();
    QDir().mkpath(g_cacheDir + QStringLiteral("/need"));
    tvc::fuzz::writeFile(g_appLocation + QStringLiteral("/resources/category.json"), parts.at(0));
    tvc::fuzz::writeFile(g_appLocation + QStringLiteral("/fuzz/module.json"), parts.at(1));
    tvc::fuzz::writeFile(g_cacheDir + QStringLiteral("/textmotion.json"), parts.at(2));
    tvc::fuzz::writeFile(g_cacheDir + QStringLiteral("/talvosticker.json"), parts.at(3));

    TVCResourceManager *manager = TVCResourceManager::instance();
    manager->getModuleJsonUrl(TVCResourceManager::resource_modules::Textmotion);
    manager->getNeedDownloadResInfo(QStringLiteral("textmotion"));
    manager->getNeedDownloadResInfo(QStringLiteral("talvosticker"));
    // The check's last step, as it runs once the catalogues are in place.
    QMetaObject::invokeMethod(manager, "parseResTemplates", Qt::DirectConnection);
    manager->getNeedDownloadResInfo(QStringLiteral("textmotion"));
    manager->getALLNeedDownloadResInfo();
    return 0;
}
