/*
 * Drives the reaction sticker panel from catalogue file to applied sticker. The catalogue and
 * recent list are read on a pool thread; once that has finished and the window has been shown,
 * category buttons are built and each category page is filled on its first visit. A click prepares
 * the sticker on the pool, fetches and unpacks its package if needed, prepares it again and then
 * emits StickerApplied. Widgets are touched on the main thread, so workers hand results back
 * through watchers or queued calls. Recent stickers live in memory and are written at program
 * exit.
 */
#include "TVCTalvoSticker.h"

#include "CategoryButton.h"
#include "FlowLayout.h"
#include "NoDataPage.h"
#include "ScrollAreaWithNoDataTip.h"
#include "TVCApplication.h"
#include "TVCLoadingEvent.h"
#include "TVCNetworkMonitor.h"
#include "TVCResourceManager.h"
#include "TVCToastMsgFrame.h"
#include "file-helpers.h"
#include "frontkit.h"
#include "frontkit-filters.h"
#include "libnetclient.h"
#include "live-objects.h"
#include "account-helpers.h"
#include "app-state.h"
#include "tracelog.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace {
const char *kModule = "main/talvo-sticker";
// Tile and "more" button sizes are unscaled units; they go through TVCDpiHelper::calculate before
// use, at creation and again after a DPI change.
constexpr int kTile = 78;
constexpr int kMoreSize[2] = {39, 35};

QString text(const char *key)
{
    return TVCApplication::LocaleText(key);
}

void uiStep(const QString &control)
{
    tvc_ui_step(false, kModule, control.toUtf8().constData(), "Click", __FILE__, __LINE__);
}

// The keys must match those LoadRecentUsed reads. The version is left out, so an entry read back
// from the file carries StickerData's default of 0.
QJsonObject recentEntry(const StickerData &data)
{
    return QJsonObject{{QStringLiteral("id"), data.id},
                       {QStringLiteral("title"), data.title},
                       {QStringLiteral("thumbnailUrl"), data.thumbnailUrl},
                       {QStringLiteral("resourceUrl"), data.resourceUrl},
                       {QStringLiteral("category"), data.category}};
}

// Gives a new or replaced file the shape LoadRecentUsed expects, an object with an empty
// "recentList" array, since a file of zero bytes would not parse as JSON.
QByteArray emptyRecentList()
{
    return QJsonDocument(QJsonObject{{QStringLiteral("recentList"), QJsonArray()}}).toJson(QJsonDocument::Indented);
}

// Finds the layout through the object name that CreateCategoryPage sets, so the two names must
// stay equal. A null page, a page without the area or an area without a widget gives null, which
// callers have to test.
FlowLayout *flowOfPage(QWidget *page)
{
    auto *area = page ? page->findChild<ScrollAreaWithNoDataTip *>(QStringLiteral("stickerScrollArea")) : nullptr;
    return area && area->widget() ? qobject_cast<FlowLayout *>(area->widget()->layout()) : nullptr;
}

// Results of the HTTP worker run on the main thread while the very panel guarded lives.
void onMainThread(const tvc::GuardedPtr<TVCTalvoSticker> &panel, const std::function<void(TVCTalvoSticker *)> &fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!tvc_object_is_valid(app))
        return;
    // Validity is tested inside the queued call, not before it, because the panel can be destroyed
    // while the call waits in the main thread's queue.
    tvc_async_invoke(app, [panel, fn] {
        if (tvc_object_is_valid(panel))
            fn(panel.data());
    });
}
} // namespace

// ---- construction

TVCTalvoSticker::TVCTalvoSticker(QWidget *parent, TVCDpiHelper dpiHelper) : TVCDialogView(parent, dpiHelper)
{
    // The types travel in queued signals or in QVariant properties, which look them up in the
    // meta-type system at run time.
    qRegisterMetaType<StickerData>("StickerData");
    qRegisterMetaType<StickerHandleResult>("StickerHandleResult");
    qRegisterMetaType<TaskResponData>("TaskResponData");
    qRegisterMetaType<StickerPointer>("StickerPointer");
    // The converter lets a QVariant holding a StickerPointer be read as a QObject pointer. It is
    // registered once per process, so a second panel has to skip it.
    if (!QMetaType::hasRegisteredConverterFunction<StickerPointer, QObject *>())
        QMetaType::registerConverter<StickerPointer, QObject *>([](const StickerPointer &p) -> QObject * { return p.data(); });

    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    dpiHelper.setCss(this, QList<QByteArray>{QByteArrayLiteral("TVCTalvoSticker")});
    resize(298, 817);
    setCursor(Qt::ArrowCursor);

    QWidget *form = content();
    form->setObjectName(QStringLiteral("TVCTalvoSticker"));
    mainLayout = new QVBoxLayout(form);
    mainLayout->setObjectName(QStringLiteral("layout_main"));
    mainLayout->setSpacing(0);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    bar = new QWidget(form);
    bar->setObjectName(QStringLiteral("category"));
    mainLayout->addWidget(bar);

    // Placement waits for the first show; a null main view is passed when there is no application
    // object.
    notifyFirstShow([this] {
        InitGeometry(true, TVCApplication::Get() ? TVCApplication::Get()->GetMainView() : nullptr);
    });
    dpiHelper.notifyDpiChanged(this, [this](double dpi) { UpdateLayoutsForDpi(dpi); });

    // The interval is set here, but the timer starts with the first tile, in LoadStickerAsync. All
    // tiles share it, which keeps their loading animations in step.
    loadingTimer.setInterval(100);
    connect(TVCNetworkMonitor::Instance(), &TVCNetworkMonitor::OnNetWorkStateChanged, this,
            &TVCTalvoSticker::OnNetworkAccessibleChanged);
    loadingEvent = new TVCLoadingEvent(this);

    moreButton = new QPushButton(bar);
    moreButton->hide();
    connect(moreButton, &QPushButton::clicked, this, &TVCTalvoSticker::OnBtnMoreClicked);

    // A new panel starts with the flag down. If it is up at exit, frontendEvent skips saving the
    // recent list.
    TVCStickerDataHandler::SetRecentUsedCleared(false);

    // The bar changes height when its buttons wrap or unfold, without the panel itself being
    // resized. The filter catches that and moves what is placed below the bar.
    bar->installEventFilter(this);
    setHasMaxResButton(true);
    setCaptionButtonMargin(9);
    setWindowTitle(text("main.talvo.sticker.title"));

    // The raw panel pointer is handed to the frontend, so the destructor must remove this same
    // pair of function and pointer.
    obs_frontend_add_event_callback(frontendEvent, this);
    pageStack = new QStackedWidget(form);
    pageStack->setObjectName(QStringLiteral("pageStack"));
    pageStack->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // Index 1 puts the pages under the bar, and the stretch of 1 gives them the height that the
    // bar's fixed height leaves over.
    mainLayout->insertWidget(1, pageStack, 1);
    // This comes last because it may show the loading overlay at once, which needs the content
    // widget and loadingEvent to exist already.
    HandleStickerData();
}

TVCTalvoSticker::~TVCTalvoSticker()
{
    // Raised before the wait below: the thumbnail loop in LoadCategoryStickers checks it on each
    // round and stops after at most one more short sleep, instead of running through a long
    // category.
    quitting = true;
    loadingTimer.stop();
    // Pool tasks reach the panel: none outlives it. The process-wide downloader keeps running for
    // the rest of the program (the main window stops it at exit).
    for (QFuture<void> &task : tasks)
        task.waitForFinished();
    obs_frontend_remove_event_callback(frontendEvent, this);
}

// Finished futures are dropped on each call, so the list holds little more than the running tasks
// that the destructor must wait for. Futures with a result convert to QFuture<void>, which still
// allows waiting. A pool task that uses the panel has to be passed in here.
void TVCTalvoSticker::keepTask(const QFuture<void> &task)
{
    tasks.erase(std::remove_if(tasks.begin(), tasks.end(), [](const QFuture<void> &t) { return t.isFinished(); }),
                tasks.end());
    tasks.append(task);
}

// Exit is the one event handled. The recent list and the download cache are written here, while
// the panel's data still exists, and deletion is left to the event loop because the frontend is
// still inside its callback.
void TVCTalvoSticker::frontendEvent(enum obs_frontend_event event, void *param)
{
    if (event != OBS_FRONTEND_EVENT_EXIT)
        return;
    auto *panel = static_cast<TVCTalvoSticker *>(param);
    panel->quitting = true;
    // After a clear, writing the list still held in memory would bring back the file that
    // ClearRecentUsed deleted.
    if (!TVCStickerDataHandler::IsRecentUsedCleared())
        panel->SaveRecentUsed();
    TVCStickerDataHandler::SaveDownloadCache(panel->downloadCache);
    panel->deleteLater();
}

// ---- files

QString TVCTalvoSticker::ReactionJsonPath()
{
    return TVCStickerDataHandler::StickerFolder() + QStringLiteral("reaction.json");
}

QString TVCTalvoSticker::RecentUsedPath()
{
    return TVCStickerDataHandler::StickerFolder() + QStringLiteral("recent_used.json");
}

// Builds one flat sticker list plus index ranges into it, both ends inclusive. With group A of
// three items, one of them a mask, and group B of three, A gets 0 to 1, B gets 2 to 4 and All gets
// 0 to 4. Runs on a pool thread and holds the mutex while it replaces both lists.
bool TVCTalvoSticker::ParseReactionJson(const QString &path)
{
    QByteArray bytes;
    if (!tvc_read_file_data(bytes, path))
        return false;
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    // Only a file that was read but has no usable "group" array counts as broken. A failed read
    // returns earlier and leaves the flag down, so the file is not deleted for it.
    if (root.isEmpty() || !root.value(QStringLiteral("group")).isArray()) {
        catalogueBroken = true;
        return false;
    }
    QMutexLocker lock(&mutex);
    categories.clear();
    allStickers.clear();
    // The range 0 to 0 is a placeholder, since LoadCategoryStickers takes the bounds for Recent
    // from the recent list itself.
    categories.append({QStringLiteral("Recent"), 0, 0, text("main.talvo.sticker.recent")});
    for (const QJsonValue &groupValue : root.value(QStringLiteral("group")).toArray()) {
        const QJsonObject group = groupValue.toObject();
        const QString groupId = group.value(QStringLiteral("groupId")).toString();
        const QJsonArray items = group.value(QStringLiteral("items")).toArray();
        if (items.isEmpty())
            continue;
        const qint64 first = allStickers.size();
        for (const QJsonValue &itemValue : items) {
            const QJsonObject item = itemValue.toObject();
            StickerData data;
            data.id = item.value(QStringLiteral("itemId")).toString();
            // The part before the first underscore decides: an id such as "MASK_12" is skipped,
            // while "MASKED_12" is kept.
            if (data.id.split(QLatin1Char('_')).first() == QLatin1String("MASK"))
                continue;
            data.version = qint64(item.value(QStringLiteral("version")).toDouble());
            data.title = item.value(QStringLiteral("title")).toString();
            data.resourceUrl = item.value(QStringLiteral("resourceUrl")).toString();
            data.thumbnailUrl = item.value(QStringLiteral("thumbnailUrl")).toString();
            data.category = groupId;
            // The title stays empty for catalogue groups, and InitCategoryButtons then falls back
            // to the group id.
            allStickers.append(data);
        }
        // A group of only masks lists nothing: no page of its own.
        if (allStickers.size() > first)
            categories.append({groupId, first, allStickers.size() - 1, QString()});
    }
    // All is put in front once the total is known, which makes the button order All, Recent, then
    // the groups. Without any stickers its end is -1, which LoadCategoryStickers takes as an empty
    // category.
    categories.prepend({QStringLiteral("All"), 0, qint64(allStickers.size()) - 1, text("All")});
    return true;
}

// Makes sure a recent file with content exists before it is parsed. Opening for reading and
// writing creates a missing file with size 0, and that case, like an existing empty file, is
// filled with an empty list. False means that the file cannot be opened or filled.
bool TVCTalvoSticker::CheckRecentUsedFile()
{
    QDir().mkpath(TVCStickerDataHandler::StickerFolder());
    QFile file(RecentUsedPath());
    if (!file.open(QIODevice::ReadWrite | QIODevice::Text)) {
        tvc_error(false, kModule, __FILE__, __LINE__, -1, "Could not open Talvo sticker recent_used json file for writing: %s\n",
                  file.errorString().toUtf8().constData());
        return false;
    }
    const bool empty = file.size() == 0;
    // Closed before tvc_safe_save writes to the same path, so that no open handle is in its way.
    file.close();
    return !empty || tvc_safe_save(RecentUsedPath(), emptyRecentList());
}

// Replaces recentStickers with the file's content in stored order, newest first. It runs on the
// pool after ParseReactionJson has succeeded, and a false result here makes the whole load count
// as failed.
bool TVCTalvoSticker::LoadRecentUsed()
{
    if (!CheckRecentUsedFile())
        return false;
    QFile file(RecentUsedPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        tvc_error(false, kModule, __FILE__, __LINE__, -1, "Could not open Talvo sticker recent_used json file for writing: %s\n",
                  file.errorString().toUtf8().constData());
        return false;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    recentStickers.clear();
    if (error.error != QJsonParseError::NoError) {
        // Kept aside for the user, not lost; the panel opens without recent stickers.
        const QString aside = RecentUsedPath() + QStringLiteral(".bad");
        // QFile::rename does not overwrite an existing file, so the copy from an earlier failure
        // has to go first; just the latest unreadable file is kept.
        QFile::remove(aside);
        QFile::rename(RecentUsedPath(), aside);
        tvc_warn(false, kModule, __FILE__, __LINE__, -1, "recent_used.json does not parse, kept as recent_used.json.bad");
        tvc_safe_save(RecentUsedPath(), emptyRecentList());
        // An unreadable recent list is no reason to hold back the catalogue, so the load still
        // counts as successful.
        return true;
    }
    for (const QJsonValue &value : document.object().value(QStringLiteral("recentList")).toArray()) {
        const QJsonObject item = value.toObject();
        StickerData data;
        data.id = item.value(QStringLiteral("id")).toString();
        data.title = item.value(QStringLiteral("title")).toString();
        data.thumbnailUrl = item.value(QStringLiteral("thumbnailUrl")).toString();
        data.resourceUrl = item.value(QStringLiteral("resourceUrl")).toString();
        data.category = item.value(QStringLiteral("category")).toString();
        recentStickers.append(data);
    }
    return true;
}

// Writes the list in its memory order, which AddToRecent keeps newest first. The folder is created
// beforehand, as it need not exist at this point.
bool TVCTalvoSticker::SaveRecentUsed()
{
    QJsonArray list;
    for (const StickerData &data : qAsConst(recentStickers))
        list.append(recentEntry(data));
    QDir().mkpath(TVCStickerDataHandler::StickerFolder());
    QString error;
    if (!tvc_safe_save(RecentUsedPath(),
                       QJsonDocument(QJsonObject{{QStringLiteral("recentList"), list}}).toJson(QJsonDocument::Indented),
                       &error)) {
        tvc_error(false, kModule, __FILE__, __LINE__, -1, "Could not open Talvo sticker recent_used json for writing: %s\n",
                  error.toUtf8().constData());
        return false;
    }
    return true;
}

// ---- the catalogue

void TVCTalvoSticker::HandleStickerData()
{
    TVCStickerDataHandler::ReadDownloadCache(downloadCache);
    const QString path = ReactionJsonPath();
    if (!QFileInfo::exists(path)) {
        tvc_warn(false, kModule, __FILE__, __LINE__, -1, "Sticker reaction.json file not exist, redownload");
        RequestReactionJson();
        return;
    }
    // Reset before the task starts, because the worker sets it and OnHandleStickerDataFinished
    // reads it for this run only.
    catalogueBroken = false;
    auto *watcher = new QFutureWatcher<bool>(this);
    watcher->setProperty("fileName", path);
    // Connected before setFuture, so that a task which ends at once cannot finish unnoticed.
    connect(watcher, &QFutureWatcher<bool>::finished, this, &TVCTalvoSticker::OnHandleStickerDataFinished);
    // The recent list is read only if the catalogue parsed. The watcher sees one combined result,
    // and catalogueBroken tells a bad catalogue from the other failures.
    const QFuture<bool> task = QtConcurrent::run([this, path] { return ParseReactionJson(path) && LoadRecentUsed(); });
    keepTask(task);
    watcher->setFuture(task);
}

// Runs on the main thread when the parse has ended. From dataReady on, the buttons may be built:
// here if the panel has been shown already, otherwise in showEvent. Whichever of the two comes
// second does the work.
void TVCTalvoSticker::OnHandleStickerDataFinished()
{
    auto *watcher = dynamic_cast<QFutureWatcher<bool> *>(sender());
    if (!watcher)
        return;
    watcher->deleteLater();
    if (watcher->result()) {
        dataReady = true;
        if (shown)
            showCategories();
        return;
    }
    const QString path = watcher->property("fileName").toString();
    tvc_warn(false, kModule, __FILE__, __LINE__, -1, "[Talvo-Sticker]Load %s Failed",
             QFileInfo(path).fileName().toUtf8().constData());
    // A catalogue that does not parse is not kept for good: fetched once more.
    if (catalogueBroken && !catalogueRefetched) {
        catalogueRefetched = true;
        QFile::remove(path);
        RequestReactionJson();
    }
}

// Works in two queued steps. InitCategoryButtons queues a width update for each button, and the
// inner step is queued after those, so the layout measures buttons whose style and width are
// settled. The starting page is Recent if it has entries, else All.
void TVCTalvoSticker::showCategories()
{
    QTimer::singleShot(0, this, [this] {
        InitCategoryButtons();
        if (!TVCNetworkMonitor::Instance()->IsInternetAvailable())
            ShowRetryPage(text("main.giphy.network.toast.error"), true);
        QTimer::singleShot(0, this, [this] {
            UpdateCategoryLayout();
            SwitchCategory(recentStickers.isEmpty() ? QStringLiteral("All") : QStringLiteral("Recent"));
        });
    });
}

// Checks the network and the address before showing the overlay, so that neither early return
// leaves a loading animation without a download behind it. Both of those messages are queued, as
// the constructor can reach this method before the panel is visible.
void TVCTalvoSticker::RequestReactionJson()
{
    if (!TVCNetworkMonitor::Instance()->IsInternetAvailable()) {
        QTimer::singleShot(0, this, [this] { ShowRetryPage(text("main.giphy.network.toast.error"), true); });
        return;
    }
    const QString url = TVCResourceManager::instance()->getModuleJsonUrl(TVCResourceManager::resource_modules::Reaction);
    if (url.isEmpty()) {
        tvc_error(false, kModule, __FILE__, __LINE__, -1,
                  "Get TALVO Sticker resource json file failed, can not initialize UI!");
        QTimer::singleShot(0, this, [this] { ShowToast(text("main.giphy.network.download.faild")); });
        return;
    }
    HideRetryPage();
    ShowLoading(content());
    DownloadReactionJson();
}

// Saves the reply straight to the catalogue path and then loads it through HandleStickerData. The
// caller shows the loading overlay. The folder is created first because the request writes into
// it.
void TVCTalvoSticker::DownloadReactionJson()
{
    const QString url = TVCResourceManager::instance()->getModuleJsonUrl(TVCResourceManager::resource_modules::Reaction);
    QDir().mkpath(TVCStickerDataHandler::StickerFolder());
    tvc::http::Request request;
    // The callbacks hold this guard instead of a bare pointer, because the request can outlast the
    // panel.
    const tvc::GuardedPtr<TVCTalvoSticker> guard = tvc_object_guard(this);
    request.method(tvc::http::Method::Get)
        .hmacUrl(QUrl(url), QByteArray())
        .forDownload(true)
        .saveFilePath(ReactionJsonPath())
        .receiver(this)
        .timeout(10000)
        .okResult([guard](tvc::http::Reply) {
            onMainThread(guard, [](TVCTalvoSticker *panel) {
                panel->HideLoading();
                panel->HandleStickerData();
            });
        })
        .failResult([guard](tvc::http::Reply reply) {
            tvc_warn(false, kModule, __FILE__, __LINE__, -1, "Failed to download reaction.json file: %d", int(reply.error()));
            // Read on the worker while the reply is at hand; just the resulting flag crosses to
            // the main thread.
            const bool timedOut = reply.isTimeout();
            onMainThread(guard, [timedOut](TVCTalvoSticker *panel) {
                if (timedOut)
                    panel->DownloadJsonFileTimeOut();
                else
                    panel->OnDownloadJsonFailed();
            });
        });
    tvc::http::request(request);
}

// Puts the retry page up before the alert, so that a user who declines the alert still has a way
// to try again.
void TVCTalvoSticker::DownloadJsonFileTimeOut()
{
    if (tvc_get_app_exiting())
        return;
    HideLoading();
    ShowRetryPage(text("main.giphy.network.request.timeout"), false);
    OnDownloadJsonFailed();
}

// Asks whether to download again. The overlay stays up while the alert is open; accepting starts a
// new overlay and request, and any other answer removes it. During exit no alert is shown, since
// it would hold up the shutdown.
void TVCTalvoSticker::OnDownloadJsonFailed()
{
    if (tvc_get_app_exiting())
        return;
    // The alert runs its own event loop, in which the panel may go away.
    const QPointer<TVCTalvoSticker> guard(this);
    const int answer = tvc_show_download_failed_alert(this);
    if (guard && answer == QDialogButtonBox::Ok) {
        tvc_info(false, kModule, __FILE__, __LINE__, -1, "Talvo Sticker: User select retry download.");
        ShowLoading(content());
        DownloadReactionJson();
    } else if (guard) {
        HideLoading();
    }
}

void TVCTalvoSticker::OnRetryOnTimeOut()
{
    uiStep(QStringLiteral("User click retry to download reaction json"));
    if (categories.isEmpty())
        RequestReactionJson();
}

void TVCTalvoSticker::OnRetryOnNoNetwork()
{
    uiStep(QStringLiteral("User click retry to download reaction json"));
    const bool online = TVCNetworkMonitor::Instance()->IsInternetAvailable();
    // With a catalogue already loaded, taking the page away is enough. In the other cases
    // RequestReactionJson starts over, and when offline it puts a fresh retry page up.
    if (online && !categories.isEmpty())
        HideRetryPage();
    else
        RequestReactionJson();
    // The toast is queued after the retry page that RequestReactionJson queued for the offline
    // case, so it appears after that page.
    if (!TVCNetworkMonitor::Instance()->IsInternetAvailable())
        QTimer::singleShot(0, this, [this] { ShowToast(text("main.giphy.network.toast.error")); });
}

// Acts on the loss of the network only. When the connection returns, the retry page stays until
// the user clicks retry.
void TVCTalvoSticker::OnNetworkAccessibleChanged(bool accessible)
{
    if (!accessible)
        ShowRetryPage(text("main.giphy.network.toast.error"), true);
}

// ---- categories

QWidget *TVCTalvoSticker::categoryBar() const
{
    return bar;
}

// Returns an empty list until InitCategoryButtons has run. The order is that in which the buttons
// were added, which UpdateCategoryLayout relies on when it hides buttons from an index onwards.
QList<CategoryButton *> TVCTalvoSticker::categoryButtons() const
{
    QList<CategoryButton *> buttons;
    if (!categoryGroup)
        return buttons;
    for (QAbstractButton *button : categoryGroup->buttons())
        if (auto *category = qobject_cast<CategoryButton *>(button))
            buttons.append(category);
    return buttons;
}

void TVCTalvoSticker::InitCategoryButtons()
{
    // The same mutex guards the rebuild of the categories in ParseReactionJson, so the loop below
    // cannot meet a half-filled list.
    QMutexLocker lock(&mutex);
    // The existing group marks the buttons as built; both showCategories and each showEvent call
    // this, and a second run would double the bar.
    if (categoryGroup)
        return;
    bar->setMouseTracking(true);
    categoryGroup = new QButtonGroup(this);
    connect(categoryGroup, qOverload<QAbstractButton *>(&QButtonGroup::buttonClicked), this,
            &TVCTalvoSticker::OnCategoryBtnClicked);
    for (const CategoryInfo &info : qAsConst(categories)) {
        CategoryButton *button = tvc_create_category_button(bar);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        // This property, not the visible text, identifies the category in OnCategoryBtnClicked and
        // SwitchCategory.
        button->setProperty("groupId", info.groupId);
        button->setObjectName(QStringLiteral("talvoStickerCategoryBtn"));
        const QString title = info.groupId == QLatin1String("RandomTouch") ? QStringLiteral("Popping") : info.title;
        button->setText(title.isEmpty() ? info.groupId : title);
        button->show();
        // The width depends on the font from the style sheet, so the button is polished first.
        // With the button as context, the call is dropped if the button is gone by then.
        QTimer::singleShot(0, button, [button] {
            button->ensurePolished();
            button->UpdateCategoryButtonWidth();
        });
        categoryGroup->addButton(button);
    }
    moreButton->setObjectName(QStringLiteral("talvoStickerMore"));
    moreButton->setCheckable(true);
    moreButton->setFocusPolicy(Qt::NoFocus);
    moreButton->setFixedSize(TVCDpiHelper::calculate(this, QSize(kMoreSize[0], kMoreSize[1])));
    auto *row = new QHBoxLayout(moreButton);
    row->setContentsMargins(0, 0, 0, 0);
    auto *icon = new QLabel(moreButton);
    icon->setObjectName(QStringLiteral("talvoStickerMoreIcon"));
    row->addWidget(icon, 0, Qt::AlignCenter);
    // The object name was set after the button had been created, so the style is applied anew for
    // rules that select by that name.
    moreButton->style()->unpolish(moreButton);
    moreButton->style()->polish(moreButton);
    moreButton->raise();
}

// Places the buttons in rows by hand and then, while collapsed, limits the bar to two rows plus
// the "more" button. It works with the buttons' current widths, so those must be up to date before
// the call. Without buttons it does nothing.
void TVCTalvoSticker::UpdateCategoryLayout()
{
    const QList<CategoryButton *> buttons = categoryButtons();
    if (buttons.isEmpty())
        return;
    const auto s = [this](int value) { return TVCDpiHelper::calculate(this, value); };
    const int L = s(19), R = s(20), T = s(15), B = s(15), H = s(8), V = s(8);
    const int W = bar->width();
    const int n = buttons.size();
    // The collapsed height is chosen from the total width. At scale 1 and a bar 298 wide, three
    // buttons of 60 need 39 + 180 + 16 = 235 and get height 65; four need 39 + 240 + 24 = 303 and
    // get 109.
    if (collapsed) {
        int sum = 0;
        for (CategoryButton *button : buttons)
            sum += button->width();
        bar->setFixedHeight(s(W < R + L + sum + (n - 1) * H ? 109 : 65));
    }
    // Rows of button indices, placed left to right.
    QVector<QVector<int>> rows(1);
    int x = L, y = T, rowHeight = 0;
    // At scale 1 and a bar 298 wide this is 19 + 258 - 1 = 276. Of four buttons 60 wide, the first
    // three start at 19, 87 and 155; the fourth would run from 223 to 283 and wraps.
    const int rightEdge = L + (W - 2 * R) - 1;
    for (int i = 0; i < n; ++i) {
        CategoryButton *button = buttons.at(i);
        const int w = button->width();
        const int h = qMax(button->minimumHeight(), button->sizeHint().height());
        // The check for an empty row keeps a button that is wider than the bar in its row;
        // otherwise each such button would leave a blank row above it.
        if (x + w > rightEdge && !rows.last().isEmpty()) {
            y += V + rowHeight;
            x = L;
            rowHeight = 0;
            rows.append(QVector<int>());
        }
        button->setGeometry(x, y, w, h);
        x += w + H;
        rowHeight = qMax(rowHeight, h);
        rows.last().append(i);
    }
    int visible = n;
    if (!collapsed) {
        moreButton->hide();
        // Unfolded, the bar grows to the bottom of the last row, plus the lower margin and one
        // scaled unit.
        bar->setFixedHeight(y + rowHeight + B + s(1));
    } else if (rows.size() <= 2) {
        moreButton->hide();
    } else {
        // More than two rows exist, so the last button of the second row is the last one that can
        // stay visible; later rows are hidden by the final loop.
        const int k = rows.at(1).last();
        const QRect r = buttons.at(k)->geometry();
        visible = k + 1;
        // Is there room for "more" behind that button? At scale 1 and a width of 298 the test is
        // 270 - right >= 39, so the button may end at 231 at the furthest.
        if (W - V - R - r.right() >= s(kMoreSize[0])) {
            moreButton->move(r.right() + H, r.top());
            moreButton->show();
        } else {
            moreButton->hide();
            // Without room, "more" takes the place of a second-row button, searched from the right
            // for one at least as wide as itself. If row two holds buttons 4 to 6 and button 6 is
            // wide enough, visible becomes 6 and buttons 0 to 5 stay.
            for (int j = rows.at(1).size() - 1; j >= 0; --j) {
                CategoryButton *candidate = buttons.at(rows.at(1).at(j));
                if (candidate->width() >= s(kMoreSize[0])) {
                    moreButton->move(candidate->geometry().topLeft());
                    moreButton->show();
                    visible = rows.at(1).at(j);
                    break;
                }
            }
        }
        // It may lie at the position of a category button, so it has to be on top of its siblings.
        moreButton->raise();
    }
    for (int i = 0; i < n; ++i)
        buttons.at(i)->setVisible(i < visible);
}

// The bar stays unfolded until the next showEvent collapses it again.
void TVCTalvoSticker::OnBtnMoreClicked()
{
    uiStep(QStringLiteral("User click more Talvo sticker"));
    moreButton->hide();
    collapsed = false;
    UpdateCategoryLayout();
}

void TVCTalvoSticker::OnCategoryBtnClicked(QAbstractButton *button)
{
    const QString groupId = button->property("groupId").toString();
    // A click on the current category is ignored, so it neither logs a step nor refills the page.
    if (!currentGroupId.isEmpty() && currentGroupId == groupId)
        return;
    uiStep(QStringLiteral("category: %1").arg(groupId));
    SwitchCategory(groupId);
}

// Creates a page on the first visit and keeps it in pages, so that a return to a category shows
// its tiles without loading them again. Recent is the exception, as its content changes while the
// panel is in use.
void TVCTalvoSticker::SwitchCategory(const QString &groupId)
{
    currentGroupId = groupId;
    for (CategoryButton *button : categoryButtons())
        if (button->property("groupId").toString() == groupId)
            button->setChecked(true);
    QWidget *page = pages.value(groupId);
    if (!page) {
        page = CreateCategoryPage();
        pageStack->addWidget(page);
        pages.insert(groupId, page);
        // The page is shown before it is filled, since its tiles arrive one after another.
        pageStack->setCurrentWidget(page);
        LoadCategoryStickers(groupId, page, flowOfPage(page));
        return;
    }
    // Recent is rebuilt on the next switch to it, not at the moment a sticker is applied, so the
    // tiles do not move under the cursor while the user is still on that page.
    if (groupId == QLatin1String("Recent") && recentDirty) {
        recentDirty = false;
        ClearCategoryPage(page);
        LoadCategoryStickers(groupId, page, flowOfPage(page));
    }
    pageStack->setCurrentWidget(page);
}

QWidget *TVCTalvoSticker::CreateCategoryPage()
{
    auto *page = new QWidget(pageStack);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *area = new ScrollAreaWithNoDataTip(page);
    // flowOfPage and LoadCategoryStickers find the area by this name.
    area->setObjectName(QStringLiteral("stickerScrollArea"));
    area->setScrollBarRightMargin(-1);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    area->setWidgetResizable(true);
    auto *container = new QWidget(area);
    container->setObjectName(QStringLiteral("talvoStickerContainer"));
    container->setMouseTracking(true);
    const double dpi = TVCDpiHelper::getDpi(this);
    // Spacing and margins use the same expressions as UpdateLayoutsForDpi, and a change here
    // belongs there too. The int cast truncates: at a scale of 1.5 the left margin is 28, from
    // 28.5.
    auto *flow = new FlowLayout(container, 0, int(dpi * 10), TVCDpiHelper::calculate(dpi, 10));
    flow->setContentsMargins(int(dpi * 19), TVCDpiHelper::calculate(dpi, 20), int(dpi * 17), TVCDpiHelper::calculate(dpi, 20));
    flow->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    flow->setHideItemsOnAdd(false);
    area->setWidget(container);
    column->addWidget(area);
    QCoreApplication::postEvent(container, new QResizeEvent(container->size(), container->size()));
    return page;
}

// Sizes are stored in pixels when pages and tiles are created, so each existing one has to be set
// again for the new scale. The bar comes last, because its rows follow from the button widths
// updated just before.
void TVCTalvoSticker::UpdateLayoutsForDpi(double dpi)
{
    for (QWidget *page : qAsConst(pages)) {
        if (FlowLayout *flow = flowOfPage(page)) {
            flow->setHorizontalSpacing(int(dpi * 10));
            flow->setVerticalSpacing(TVCDpiHelper::calculate(dpi, 10));
            flow->setContentsMargins(int(dpi * 19), TVCDpiHelper::calculate(dpi, 20), int(dpi * 17),
                                     TVCDpiHelper::calculate(dpi, 20));
        }
        for (TVCThumbnailLabel *label : page->findChildren<TVCThumbnailLabel *>())
            label->setFixedSize(TVCDpiHelper::calculate(dpi, QSize(kTile, kTile)));
    }
    for (CategoryButton *button : categoryButtons())
        button->updateWidth(dpi);
    // The "more" button gets its size in InitCategoryButtons; before that there is nothing to
    // rescale.
    if (categoryGroup)
        moreButton->setFixedSize(TVCDpiHelper::calculate(dpi, QSize(kMoreSize[0], kMoreSize[1])));
    UpdateCategoryLayout();
}

// Fills a page from the index range of its category, or from the whole recent list. An unknown
// group or a missing layout leaves the page as it is, and an empty range shows the no-data text
// instead of tiles.
void TVCTalvoSticker::LoadCategoryStickers(const QString &groupId, QWidget *page, QLayout *layout)
{
    const auto info = std::find_if(categories.cbegin(), categories.cend(),
                                   [&groupId](const CategoryInfo &c) { return c.groupId == groupId; });
    if (info == categories.cend() || !layout)
        return;
    const bool recent = groupId == QLatin1String("Recent");
    // A copy, which the worker captures, so that AddToRecent can change the recent list while the
    // tiles are still being added.
    const QVector<StickerData> list = recent ? recentStickers : allStickers;
    const qint64 start = recent ? 0 : info->startIndex;
    const qint64 end = recent ? list.size() - 1 : info->endIndex;
    auto *area = page->findChild<ScrollAreaWithNoDataTip *>(QStringLiteral("stickerScrollArea"));
    if (!area)
        return;
    if (list.isEmpty() || end < start) {
        area->setNoDataTipText(text("main.talvo.sticker.noData.tips"));
        area->setNoDataPageVisible(true);
        return;
    }
    area->setNoDataPageVisible(false);
    // Thumbnails one by one, about 50 a second: a long category never freezes the panel.
    keepTask(QtConcurrent::run([this, list, start, end, layout] {
        for (qint64 index = start; index <= end; ++index) {
            if (quitting || index >= list.size())
                break;
            const StickerData data = list.at(int(index));
            // The worker only paces the loop; the tile itself is created on the main thread, where
            // widgets belong. A range from 2 to 4 queues three calls over about 60 ms.
            QMetaObject::invokeMethod(
                this, [this, data, layout] { LoadStickerAsync(data, this, layout); }, Qt::QueuedConnection);
            QThread::msleep(20);
        }
    }));
}

// Deletes the tiles at once rather than later, so that they have left the layout before
// LoadCategoryStickers adds new ones.
void TVCTalvoSticker::ClearCategoryPage(QWidget *page)
{
    for (TVCThumbnailLabel *label : page->findChildren<TVCThumbnailLabel *>(QStringLiteral("talvoStickerLabel")))
        delete label;
}

// Lists the tiles in layout order. A category that has not been visited has no page and gives an
// empty list.
QList<TVCThumbnailLabel *> TVCTalvoSticker::stickersOf(const QString &groupId) const
{
    QList<TVCThumbnailLabel *> labels;
    if (FlowLayout *flow = flowOfPage(pages.value(groupId)))
        for (int i = 0; i < flow->count(); ++i)
            if (auto *label = qobject_cast<TVCThumbnailLabel *>(flow->itemAt(i)->widget()))
                labels.append(label);
    return labels;
}

// Creates one tile and starts its thumbnail. The panel is just the first parent; adding the tile
// to the layout moves it into the page's container.
void TVCTalvoSticker::LoadStickerAsync(StickerData data, QWidget *parent, QLayout *layout)
{
    // Calls queued before the exit can still arrive after quitting was set; they add nothing more.
    if (quitting)
        return;
    auto *label = new TVCThumbnailLabel(parent);
    label->setObjectName(QStringLiteral("talvoStickerLabel"));
    label->setFixedSize(TVCDpiHelper::calculate(this, QSize(kTile, kTile)));
    label->setLoadingIconSize(TVCDpiHelper::calculate(this, QSize(24, 24)));
    label->setRadio(0.8);
    if (!loadingTimer.isActive())
        loadingTimer.start();
    connect(&loadingTimer, &QTimer::timeout, label, &TVCThumbnailLabel::stepLoading);
    // The click handler reads the sticker back from this property, so the tile carries all that is
    // needed to apply it.
    label->setProperty("stickerData", QVariant::fromValue(data));
    label->setToolTip(data.title);
    label->setCacheFolder(tvc_get_user_path(QStringLiteral("TalvoCast/talvo_sticker/cache/")));
    const QUrl url(data.thumbnailUrl);
    label->setUrl(url);
    label->setVersion(data.version);
    // Three sources: no address selects the default look through a style property, a local file is
    // loaded from its path, and anything else is passed on with an empty path and the flag set.
    if (url.isEmpty())
        tvc_flush_style(label, "useDefault", true);
    else if (url.isLocalFile())
        label->LoadThumbnail(url.toLocalFile(), false, data.version);
    else
        label->LoadThumbnail(QString(), true, data.version);
    connect(label, &QPushButton::clicked, this, [this, label] { OnStickerClicked(label); });
    layout->addWidget(label);
    layout->update();
}

// ---- applying

void TVCTalvoSticker::OnStickerClicked(TVCThumbnailLabel *label)
{
    if (lastSelected)
        lastSelected->SetSelected(false);
    lastSelected = label;
    label->SetSelected(true);
    // A click while the sticker is still being prepared only selects it again.
    if (label->isLoading())
        return;
    label->setLoading(true);
    label->repaint();
    const StickerData data = label->property("stickerData").value<StickerData>();
    uiStep(QStringLiteral("User click sticker: \"%1/%2\"").arg(data.category, data.id));
    ApplySticker(data, label);
}

// Runs on a pool thread. The callback lets the data handler start a download through the panel
// when the package is missing; the destructor's wait for kept tasks keeps the panel alive
// meanwhile.
StickerHandleResult TVCTalvoSticker::HandleSticker(TVCTalvoSticker *panel, const StickerData &data, StickerPointer label)
{
    return TVCStickerDataHandler::HandleSticker(data, [panel, data, label] { panel->DownloadStickerResource(data, label); });
}

// Called for a click and once more after a package has been unpacked. The second call measures its
// own start time, so the download does not count in the selection time used by
// ApplyStickerFinished.
void TVCTalvoSticker::ApplySticker(const StickerData &data, StickerPointer label)
{
    QElapsedTimer clock;
    clock.start();
    // The value is counted from the clock's fixed reference, which lets a different QElapsedTimer
    // compute the difference later.
    const qint64 started = clock.msecsSinceReference();
    // The preparation runs on the pool; the panel continues when it has finished, without a
    // nested event loop.
    auto *watcher = new QFutureWatcher<StickerHandleResult>(this);
    connect(watcher, &QFutureWatcher<StickerHandleResult>::finished, this, [this, watcher, label, started] {
        watcher->deleteLater();
        ApplyStickerFinished(watcher->result(), label, started);
    });
    const QFuture<StickerHandleResult> task = QtConcurrent::run(&TVCTalvoSticker::HandleSticker, this, data, label);
    keepTask(task);
    watcher->setFuture(task);
}

void TVCTalvoSticker::ApplyStickerFinished(const StickerHandleResult &result, StickerPointer label, qint64 started)
{
    // The download is under way and HandleDownloadResult will carry on, so the tile keeps its
    // loading state and nothing is emitted yet.
    if (result.needDownload)
        return;
    if (label) {
        label->setLoading(false);
        label->repaint();
        QElapsedTimer clock;
        clock.start();
        const qint64 elapsed = clock.msecsSinceReference() - started;
        // The selection stays visible for at least 200 ms: a preparation that took 50 ms leaves it
        // on for another 150, and one of 200 or more clears it at once.
        if (elapsed >= 200)
            label->SetSelected(false);
        else
            QTimer::singleShot(int(200 - elapsed), label.data(), [label] {
                // Tested again when the timer fires, since a refill of the Recent page can delete
                // tiles in the meantime.
                if (label)
                    label->SetSelected(false);
            });
    }
    // A failed preparation just resets the tile; the sticker is neither announced nor added to the
    // recent list.
    if (result.success && !quitting) {
        emit StickerApplied(result);
        AddToRecent(result.data);
    }
}

// Called from the preparation on a pool thread. The version travels in userValue and comes back
// with the result, where HandleDownloadResult records it in the download cache.
void TVCTalvoSticker::DownloadStickerResource(const StickerData &data, StickerPointer label)
{
    DownloadTaskData task;
    task.url = data.resourceUrl;
    task.savePath = TVCStickerDataHandler::StickerFolder();
    task.fileName = data.id;
    task.userValue = data.version;
    task.retryOnFailure = true;
    task.timeoutMs = packageTimeoutMs;
    const tvc::GuardedPtr<TVCTalvoSticker> panel = tvc_object_guard(this);
    task.resultCallback = [panel, label, data](const TaskResponData &result) {
        onMainThread(panel, [result, data, label](TVCTalvoSticker *p) { p->HandleDownloadResult(result, data, label); });
    };
    TVCFileDownloader::instance()->Get(task, false);
}

// Continues on the main thread after a package download. Success leads through unpacking back to
// ApplySticker, which should then find the package; failure ends the attempt and resets the tile.
void TVCTalvoSticker::HandleDownloadResult(TaskResponData result, StickerData data, StickerPointer label)
{
    if (result.resultCode != 0) {
        tvc_info(false, kModule, __FILE__, __LINE__, -1, "Download %s failed!",
                 QFileInfo(result.filePath).fileName().toUtf8().constData());
        // The toast is tied to the tile as well: if the tile is gone, the failure is logged but
        // not shown.
        if (label) {
            label->setLoading(false);
            label->repaint();
            label->SetSelected(false);
            ShowToast(text(result.notTimedOut == 0 ? "main.giphy.network.request.timeout"
                                                   : "main.giphy.network.download.faild"));
        }
        return;
    }
    tvc_info(false, kModule, __FILE__, __LINE__, -1, "Download Sticker file: '%s/%s' successfully",
             data.category.toUtf8().constData(), data.id.toUtf8().constData());
    // Changes the cache in memory; frontendEvent writes it to disk at exit.
    TVCStickerDataHandler::UpdateDownloadCache(data.id, result.taskData.userValue, downloadCache);
    // Unpacking runs on the pool too.
    auto *watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher, data, label] {
        watcher->deleteLater();
        const QString error = watcher->result();
        if (error.isEmpty()) {
            ApplySticker(data, label);
            return;
        }
        tvc_warn(false, kModule, __FILE__, __LINE__, -1, "%s", error.toUtf8().constData());
        // The tile does not stay "loading" for good.
        if (label) {
            label->setLoading(false);
            label->repaint();
            label->SetSelected(false);
        }
    });
    // The task captures the sticker data but not the panel, and returns the error text, or a null
    // string on success.
    const QFuture<QString> task = QtConcurrent::run([data] {
        QString error;
        return TVCStickerDataHandler::UnpackDownloadedPackage(data, error) ? QString() : error;
    });
    keepTask(task);
    watcher->setFuture(task);
}

// Keeps the list newest first and without repeats: applying c to a, b, c gives c, a, b. The old
// entry is removed before the length is checked, so using a listed sticker again never pushes
// another one out.
void TVCTalvoSticker::AddToRecent(const StickerData &data)
{
    const auto same = std::find_if(recentStickers.begin(), recentStickers.end(),
                                   [&data](const StickerData &d) { return d.id == data.id; });
    if (same != recentStickers.end())
        recentStickers.erase(same);
    recentStickers.prepend(data);
    while (recentStickers.size() > kRecentLimit)
        recentStickers.removeLast();
    // SwitchCategory sees this on the next visit to Recent and rebuilds the page.
    recentDirty = true;
}

// ---- overlay, retry page and toast

void TVCTalvoSticker::ShowLoading(QWidget *parent)
{
    // At most one overlay exists, as a repeated call replaces the previous one. It is placed over
    // the parent without a layout, so resizeEvent has to keep its size in step.
    HideLoading();
    auto *overlay = new QWidget(parent);
    overlay->setObjectName(QStringLiteral("loadingBG"));
    overlay->setGeometry(parent->rect());
    auto *row = new QHBoxLayout(overlay);
    auto *button = new QPushButton(overlay);
    button->setObjectName(QStringLiteral("loadingBtn"));
    row->addWidget(button);
    overlay->show();
    overlay->raise();
    loadingOverlay = overlay;
    loadingEvent->startLoadingTimer(button, 100);
}

void TVCTalvoSticker::HideLoading()
{
    if (!loadingOverlay)
        return;
    // The timer works on the button inside the overlay, so it is stopped before that button is
    // deleted.
    loadingEvent->stopLoadingTimer();
    // The member is not reset by hand. This relies on a pointer that turns null when its widget is
    // deleted; with a plain pointer the next call would delete it twice.
    delete loadingOverlay.data();
}

// Replaces any retry page already shown, so that repeated network losses do not stack pages. The
// reason decides the slot: without network the retry checks the connection again, while after a
// timeout it requests the catalogue if none is loaded.
void TVCTalvoSticker::ShowRetryPage(const QString &message, bool noNetwork)
{
    HideRetryPage();
    auto *page = new NoDataPage(this);
    page->setMouseTracking(true);
    page->setObjectName(QStringLiteral("iconNetworkErrorPage"));
    page->setNoDataTipText(message);
    page->setPageType(1);
    tvc_info(false, kModule, __FILE__, __LINE__, -1, "Show retry page reason: %s",
             noNetwork ? "Network unavailable" : "Requst time out");
    connect(page, &NoDataPage::retryClicked, this,
            noNetwork ? &TVCTalvoSticker::OnRetryOnNoNetwork : &TVCTalvoSticker::OnRetryOnTimeOut);
    retryPage = page;
    UpdateRetryPageGeometry();
    page->show();
    page->raise();
}

void TVCTalvoSticker::HideRetryPage()
{
    delete retryPage.data();
}

// Covers the whole content while there are no category buttons, and otherwise just the part below
// the bar. With the content at the window's origin, 298 by 817 in size, a bar 65 high and a unit
// of 1, the page starts at (1, 65) and is 296 wide and 750 high.
void TVCTalvoSticker::UpdateRetryPageGeometry()
{
    if (!retryPage)
        return;
    const QRect area(content()->mapTo(this, QPoint(0, 0)), content()->size());
    if (categories.isEmpty() || !categoryGroup) {
        retryPage->setGeometry(area);
        return;
    }
    const int top = bar->mapTo(this, QPoint(0, bar->height())).y();
    const int one = TVCDpiHelper::calculate(this, 1);
    retryPage->setGeometry(one, top, width() - 2 * one, area.bottom() - top - one);
}

// Needs an existing toast, so callers create or test it first. The position follows the bar's
// lower edge, which moves when the bar unfolds.
void TVCTalvoSticker::placeToast()
{
    const int margin = TVCDpiHelper::calculate(this, 10);
    toast->move(bar->mapTo(this, QPoint(margin, bar->height() + margin)));
    toast->SetShowWidth(width() - 2 * margin);
}

// One toast frame is created on first use and reused, so a new message replaces the old text. It
// is placed again each time because the bar or the window may have changed since.
void TVCTalvoSticker::ShowToast(const QString &message)
{
    if (!toast)
        toast = new TVCToastMsgFrame(this);
    placeToast();
    toast->SetMessage(message);
    toast->ShowMsg();
}

void TVCTalvoSticker::HideToast()
{
    if (toast)
        toast->HideMsg();
}

// ---- window events

void TVCTalvoSticker::showEvent(QShowEvent *event)
{
    emit ShowModeChanged(kFeatureId, true);
    TVCDialogView::showEvent(event);
    // Each time the panel is shown, the bar goes back to its collapsed form.
    collapsed = true;
    shown = true;
    // If the data is not ready yet, the shown flag set above makes OnHandleStickerDataFinished
    // build the categories instead.
    if (dataReady)
        QTimer::singleShot(0, this, [this] {
            InitCategoryButtons();
            UpdateCategoryLayout();
            // A repeated show returns to Recent or All, which also gives a Recent page marked
            // dirty its refill.
            SwitchCategory(recentStickers.isEmpty() ? QStringLiteral("All") : QStringLiteral("Recent"));
        });
    const QString cache = tvc_get_user_path(QStringLiteral("TalvoCast/talvo_sticker/cache/"));
    // The filter picks tasks that save into the thumbnail cache, so package downloads, which save
    // into the sticker folder itself, do not match. cleanPath removes the trailing slash, so that
    // both spellings of the folder compare equal.
    TVCFileDownloader::instance()->retryDownload(
        [cache](const DownloadTaskData &task) { return QDir::cleanPath(task.savePath) == QDir::cleanPath(cache); });
}

void TVCTalvoSticker::hideEvent(QHideEvent *event)
{
    emit ShowModeChanged(kFeatureId, false);
    HideToast();
    TVCDialogView::hideEvent(event);
}

// Closing merely hides the panel, so its pages and recent list stay in memory for the next show.
// The event is ignored to keep Qt from going on with the close.
void TVCTalvoSticker::closeEvent(QCloseEvent *event)
{
    hide();
    event->ignore();
}

// The overlay and the retry page are in no layout and have to follow the window by hand. If the
// new width changes the bar's height, the event filter then corrects the retry page once more.
void TVCTalvoSticker::resizeEvent(QResizeEvent *event)
{
    TVCDialogView::resizeEvent(event);
    if (loadingOverlay && loadingOverlay->parentWidget())
        loadingOverlay->setGeometry(loadingOverlay->parentWidget()->rect());
    UpdateRetryPageGeometry();
    UpdateCategoryLayout();
}

bool TVCTalvoSticker::eventFilter(QObject *watched, QEvent *event)
{
    // Observes the bar's resize without consuming it; the event still goes on to the base class
    // and the bar.
    if (watched == bar && event->type() == QEvent::Resize) {
        UpdateRetryPageGeometry();
        if (toast && toast->isVisible())
            placeToast();
    }
    return TVCDialogView::eventFilter(watched, event);
}
