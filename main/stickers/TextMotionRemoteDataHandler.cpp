/*
 * Brings the text-motion catalogue up to date and turns its JSON into two tables, the group order
 * and the templates of each group. checkResources either loads the file at once or starts a
 * download, whose callback passes the work to the main thread. A failed download asks the user
 * whether to retry. Each of these ways ends in loadedTextmotionRes unless the user keeps retrying
 * or the application is gone, and the tables may be empty when it arrives.
 */
#include "TextMotionRemoteDataHandler.h"

#include "TVCApplication.h"
#include "TVCResCommonFuns.h"
#include "TVCResourceManager.h"
#include "account-helpers.h"
#include "file-helpers.h"
#include "frontkit-callbacks.h"
#include "frontkit-filters.h"
#include "live-objects.h"
#include "tracelog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QPointer>
#include <QVariantMap>

namespace {
const char *const kTemplateModule = "text-template";
const char *const kAnswerModule = "textmoton";
} // namespace

// Built on the first call, which also decides the thread this QObject belongs to.
TextMotionRemoteDataHandler *TextMotionRemoteDataHandler::instance()
{
    static TextMotionRemoteDataHandler handler;
    return &handler;
}

QString TextMotionRemoteDataHandler::cataloguePath()
{
    return tvc_get_user_path(QStringLiteral("TalvoCast/textmotion/textmotion.json"));
}

void TextMotionRemoteDataHandler::clearTables()
{
    order.clear();
    templates.clear();
}

void TextMotionRemoteDataHandler::checkResources()
{
    clearTables();
    QJsonObject object;
    const QString path = cataloguePath();
    // An unreadable catalogue is deleted before the manager is asked what needs downloading, so
    // the broken file is no longer on disk at that point.
    if (!tvc_read_json(object, path)) {
        const bool removed = QFile::remove(path);
        tvc_info(false, kTemplateModule, __FILE__, __LINE__, -1, "textmotion file parse error,delete file is %s", removed ? "success" : "failed");
    }
    const QJsonArray need = TVCResourceManager::instance()->getNeedDownloadResInfo(QStringLiteral("textmotion"));
    // With nothing to fetch, the signal is emitted before checkResources returns, so listeners
    // must be connected before the call.
    if (need.isEmpty()) {
        tvc_info(false, kTemplateModule, __FILE__, __LINE__, -1, "textmoiton res no update");
        loadTemplateData();
        emit loadedTextmotionRes(true);
        return;
    }
    startDownload(need);
}

void TextMotionRemoteDataHandler::loadOnMainThread()
{
    // The download library calls back on a thread of its own; the tables are read and written
    // on the main thread only.
    QPointer<TextMotionRemoteDataHandler> self(this);
    tvc_async_invoke(QCoreApplication::instance(), [self]() {
        // The handler is checked again here because it may have gone between posting and running.
        // The tables are filled before the signal, since listeners read them in response to it.
        if (!self)
            return;
        self->loadTemplateData();
        emit self->loadedTextmotionRes(true);
    });
}

void TextMotionRemoteDataHandler::startDownload(const QJsonArray &resources)
{
    QPointer<TextMotionRemoteDataHandler> self(this);
    TVCResCommonFuns::downloadResources(
        resources,
        [self, resources](const QMap<QString, bool> &, bool success, const QJsonArray &) {
            // This callback runs on the download library's thread, so it touches no table and
            // opens no dialog itself; both are posted to the main thread.
            QCoreApplication *app = QCoreApplication::instance();
            if (!app || !self)
                return;
            if (success) {
                tvc_info(false, kTemplateModule, __FILE__, __LINE__, -1, "textmoiton update success");
                self->loadOnMainThread();
                return;
            }
            tvc_async_invoke(app, [self, resources]() {
                if (!self)
                    return;
                if (tvc_show_download_failed_alert(nullptr) == QDialogButtonBox::Ok) {
                    tvc_info(false, kAnswerModule, __FILE__, __LINE__, -1, "textmotion: User select retry download.");
                    // The retry is posted rather than called directly, so this handler returns
                    // first and repeated failures do not nest. The list is captured by value, so
                    // each attempt asks for the same resources.
                    tvc_async_invoke(QCoreApplication::instance(), [self, resources]() {
                        if (self)
                            self->startDownload(resources);
                    });
                    return;
                }
                tvc_info(false, kAnswerModule, __FILE__, __LINE__, -1, "textmotion: User select quit download.");
                // Quitting still emits the signal so that listeners are not left waiting, but this
                // path loads no tables.
                emit self->loadedTextmotionRes(true);
            });
        },
        false, false);
}

void TextMotionRemoteDataHandler::loadTemplateData()
{
    // Cleared before any early return, so a catalogue that cannot be read leaves empty tables
    // rather than those of an earlier load.
    clearTables();
    const QString defaultFolder =
        QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("data/talvo-studio/text_motion/"));
    const TVCApplication *app = TVCApplication::Get();
    const QString locale = QString::fromUtf8(app && app->GetLocale() ? app->GetLocale() : "");
    // Only the language part is kept: "ko-KR" gives "ko". Without an application or a locale the
    // code is empty.
    const QString preferred = locale.split(QLatin1Char('-')).value(0);

    // Emptied first so that a failed read cannot lead to the previous load's bytes being parsed
    // again.
    catalogue.clear();
    tvc_read_file_data(catalogue, cataloguePath());
    QVariantList groups;
    if (!tvc_json_bytes_find_list(catalogue, QStringLiteral("group"), groups))
        return;
    for (int i = 0; i < groups.size(); i++) {
        const QVariantMap group = groups.at(i).toMap();
        // Ids are stored in lower case and templatesOf looks them up unchanged, so callers must
        // pass lower case. If two groups share an id, the later one's templates replace the
        // earlier one's, while both positions stay in the order table.
        const QString groupId = group.value(QStringLiteral("groupId")).toString().toLower();
        std::vector<TextMotionTemplateInfo> items;
        for (const QVariant &element : group.value(QStringLiteral("items")).toList()) {
            const QVariantMap item = element.toMap();
            // A missing level yields an empty map instead of an error, so such an item is still
            // listed, with the "en" code and an empty thumbnail URL.
            const QVariantMap languages = item.value(QStringLiteral("properties"))
                                              .toMap()
                                              .value(QStringLiteral("template"))
                                              .toMap()
                                              .value(QStringLiteral("baseInfoPC"))
                                              .toMap()
                                              .value(QStringLiteral("adjustableAttribute"))
                                              .toMap();
            // The fallback holds for this template only.
            const QString code = languages.contains(preferred) ? preferred : QStringLiteral("en");
            TextMotionTemplateInfo info;
            info.itemId = item.value(QStringLiteral("itemId")).toString();
            info.title = item.value(QStringLiteral("title")).toString();
            // Both paths share this name: code "ko" and title "Wave" give "koWave.gif", once in
            // the user folder and once in the application's data folder. Neither file is checked
            // for here.
            const QString gifName = code + info.title + QStringLiteral(".gif");
            info.gifPath = tvc_get_user_path(QStringLiteral("TalvoCast/textmotion/%1").arg(gifName));
            info.defaultGifPath = defaultFolder + gifName;
            info.thumbnailUrl = languages.value(code).toMap().value(QStringLiteral("thumbnailUrl")).toString();
            items.push_back(info);
        }
        templates.insert(groupId, items);
        // The key is the position in the catalogue, because the templates map sorts by id and
        // would lose that order.
        order.insert(i, groupId);
    }
}
