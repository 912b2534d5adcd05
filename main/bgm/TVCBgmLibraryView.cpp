/*
 * Runs the dialog in which the user browses the music catalogue by group, listens to songs and
 * collects them for the dock's playlist. The catalogue file is downloaded if missing, parsed into
 * groups held by TVCBgmDataManager and shown as a tab per group, whose page is built on the first
 * visit. Clicks in a row come back as queued signals. Listening goes through one private OBS
 * source, whose signals are posted to the view and broadcast to the rows. Chosen songs wait in the
 * manager's cache list until OK sends them out or Cancel drops them.
 */
#include "TVCBgmLibraryView.h"

#include "CategoryButton.h"
#include "TVCApplication.h"
#include "TVCBackgroundMusicView.h"
#include "TVCBgmDataManager.h"
#include "TVCBgmLibraryItem.h"
#include "TVCFloatScrollBarScrollArea.h"
#include "TVCMainWindow.h"
#include "TVCNetworkMonitor.h"
#include "TVCResourceManager.h"
#include "TVCToastMsgFrame.h"
#include "frontkit.h"
#include "libnetclient.h"
#include "frontkit-filters.h"
#include "live-objects.h"
#include "obs-ext-media.h"
#include "obs-ext-notify.h"
#include "tracelog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

const char *kModule = "main/bgm";
const char *kAuditionName = "background-music-audition";
// The group of recommended songs, gathered from the other groups while parsing. Pages of other
// groups look here for a row to share.
const char *kHotGroup = "HOT";
// The variants in the order they are read, with their duration types.
const std::pair<const char *, int> kVariants[] = {{"duration60SecondsMusicInfo", 2},
                                                  {"duration15SecondsMusicInfo", 0},
                                                  {"duration30SecondsMusicInfo", 1},
                                                  {"durationFullMusicInfo", 3}};

QString Text(const char *key)
{
    return TVCApplication::LocaleText(key);
}

// Only web addresses reach the media source: a catalogue cannot make it open a local file.
QString webUrl(const QString &text)
{
    if (text.isEmpty())
        return text;
    const QUrl url(text);
    const QString scheme = url.scheme().toLower();
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
        return text;
    tvc_warn(false, kModule, __FILE__, __LINE__, 1, "Music: song address dropped, scheme '%s'",
             qUtf8Printable(scheme));
    return QString();
}

// The signalling source when it is the audition source, with the address it plays.
obs_source_t *auditionSourceOf(calldata_t *calldata, QString &input)
{
    // The pointer taken from the calldata carries no reference of its own, so the returned source
    // is meant for use within the signal call.
    auto *source = static_cast<obs_source_t *>(calldata_ptr(calldata, "source"));
    const char *name = source ? obs_source_get_name(source) : nullptr;
    if (!name || strcmp(name, kAuditionName) != 0)
        return nullptr;
    OBSDataAutoRelease settings = obs_source_get_settings(source);
    input = QString::fromUtf8(obs_data_get_string(settings, "input"));
    return source;
}

QFrame *frame(const char *name, QWidget *parent)
{
    auto *made = new QFrame(parent);
    made->setObjectName(QString::fromLatin1(name));
    return made;
}

QPushButton *button(const char *name, const QString &text, QWidget *parent)
{
    auto *made = new QPushButton(text, parent);
    made->setObjectName(QString::fromLatin1(name));
    return made;
}

} // namespace

// The widgets are built before the stylesheet is applied and before the catalogue is opened.
// InitGroupButtons either fills the tabs at once or starts the download, and runs again when the
// file has arrived.
TVCBgmLibraryView::TVCBgmLibraryView(QWidget *parent, TVCDpiHelper dpiHelper) : TVCDialogView(parent, dpiHelper)
{
    qRegisterMetaType<obs_media_state>("obs_media_state");
    qRegisterMetaType<TVCBgmLibraryItem *>("TVCBgmLibraryItem*");
    InitUI();
    dpiHelper.setCss(this, QList<QByteArray>{QByteArrayLiteral("TVCBgmLibraryView")});
    setWindowTitle(Text("Bgm.library.title"));
    setAttribute(Qt::WA_AlwaysShowToolTips);
    InitToast();
    m_networkAvailable = TVCNetworkMonitor::Instance()->IsInternetAvailable();
    InitGroupButtons();

    connect(m_okBtn, &QPushButton::clicked, this, &TVCBgmLibraryView::OnOkButtonClicked);
    connect(m_cancelBtn, &QPushButton::clicked, this, &TVCBgmLibraryView::OnCancelButtonClicked);
    connect(m_preGroupBtn, &QPushButton::clicked, this, &TVCBgmLibraryView::OnPreGroupButtonClicked);
    connect(m_nextGroupBtn, &QPushButton::clicked, this, &TVCBgmLibraryView::OnNextGroupButtonClicked);
    QScrollBar *strip = m_groupScrollArea->horizontalScrollBar();
    connect(strip, &QScrollBar::valueChanged, this, &TVCBgmLibraryView::OnGroupScrolled);
    // The range can change while the scroll position stays put, for example when the dialog is
    // resized, so both signals update the arrows.
    connect(strip, &QScrollBar::rangeChanged, this, &TVCBgmLibraryView::OnGroupScrolled);
    connect(TVCNetworkMonitor::Instance(), &TVCNetworkMonitor::OnNetWorkStateChanged, this,
            &TVCBgmLibraryView::OnNetWorkStateChanged);
}

TVCBgmLibraryView::~TVCBgmLibraryView()
{
    // The cache list belongs to the shared manager and outlives the dialog. Clearing it here keeps
    // an unfinished choice out of the next dialog, however this one was closed.
    TVCBgmDataManager::Instance()->ClearCachePlayList();
    disconnect(TVCNetworkMonitor::Instance(), nullptr, this, nullptr);
    if (m_auditionSource) {
        // Both callbacks hold a raw pointer to this view, so they are disconnected before the
        // source is stopped; the stop then sends nothing to a view that is being destroyed.
        // dec_active balances the inc_active made at creation.
        signal_handler_t *handler = obs_source_get_signal_handler(m_auditionSource);
        signal_handler_disconnect(handler, "media_state_changed", MediaStateChanged, this);
        signal_handler_disconnect(handler, "media_load", MediaLoad, this);
        obs_source_media_stop(m_auditionSource);
        obs_source_dec_active(m_auditionSource);
        m_auditionSource = nullptr;
    }
}

void TVCBgmLibraryView::InitUI()
{
    setObjectName(QStringLiteral("TVCBgmLibraryView"));
    QWidget *form = content();
    form->setObjectName(QStringLiteral("libraryContent"));
    resize(576, 713);
    auto *root = new QVBoxLayout(form);
    root->setObjectName(QStringLiteral("libraryVerticalLayout_2"));
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    QFrame *contentFrame = frame("frame_content", form);
    auto *contentLayout = new QVBoxLayout(contentFrame);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    QFrame *top = frame("frame_top", contentFrame);
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);

    m_preFrame = frame("preFrame", top);
    auto *preLayout = new QHBoxLayout(m_preFrame);
    preLayout->setContentsMargins(12, 0, 12, 0);
    m_preGroupBtn = button("preGroupBtn", QString(), m_preFrame);
    preLayout->addWidget(m_preGroupBtn);

    m_groupFrame = frame("groupFrame", top);
    auto *groupLayout = new QHBoxLayout(m_groupFrame);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    m_groupScrollArea = new QScrollArea(m_groupFrame);
    m_groupScrollArea->setObjectName(QStringLiteral("groupScrollArea"));
    m_groupScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_groupScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip fills the area while the tabs fit and keeps its larger minimum width once they do
    // not, which gives the hidden scroll bar a range above 0. The arrows work through that bar.
    m_groupScrollArea->setWidgetResizable(true);
    m_groupScrollArea->setFrameShape(QFrame::NoFrame);
    auto *strip = new QWidget(m_groupScrollArea);
    strip->setObjectName(QStringLiteral("widgetContent"));
    m_groupHLayout = new QHBoxLayout(strip);
    m_groupHLayout->setObjectName(QStringLiteral("groupHLayout"));
    m_groupHLayout->setSpacing(5);
    m_groupHLayout->setContentsMargins(25, 0, 25, 0);
    m_groupScrollArea->setWidget(strip);
    groupLayout->addWidget(m_groupScrollArea);

    m_nextFrame = frame("nextFrame", top);
    auto *nextLayout = new QHBoxLayout(m_nextFrame);
    nextLayout->setContentsMargins(12, 0, 12, 0);
    m_nextGroupBtn = button("nextGroupBtn", QString(), m_nextFrame);
    nextLayout->addWidget(m_nextGroupBtn);

    topLayout->addWidget(m_preFrame);
    topLayout->addWidget(m_groupFrame, 1);
    topLayout->addWidget(m_nextFrame);
    contentLayout->addWidget(top);

    QFrame *list = frame("totalListFrame", contentFrame);
    m_listLayout = new QVBoxLayout(list);
    m_listLayout->setObjectName(QStringLiteral("verticalLayout_list"));
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    contentLayout->addWidget(list, 1);
    root->addWidget(contentFrame, 1);

    m_bottomFrame = frame("frame_bottom", form);
    auto *bottom = new QHBoxLayout(m_bottomFrame);
    bottom->setSpacing(10);
    bottom->setContentsMargins(30, 0, 30, 0);
    m_countLabel = new QLabel(m_bottomFrame);
    m_countLabel->setObjectName(QStringLiteral("countLabel"));
    // UpdateSelectedCount colours part of the text with a span. Any text put into that markup has
    // to be HTML-escaped first.
    m_countLabel->setTextFormat(Qt::RichText);
    m_okBtn = button("okBtn", Text("OK"), m_bottomFrame);
    m_cancelBtn = button("cancelBtn", Text("Cancel"), m_bottomFrame);
    bottom->addWidget(m_countLabel, 1);
    bottom->addWidget(m_okBtn);
    bottom->addWidget(m_cancelBtn);
    root->addWidget(m_bottomFrame);
}

// ---- toast

void TVCBgmLibraryView::InitToast()
{
    m_toast = new TVCToastMsgFrame(this);
    m_toast->hide();
    // The toast is placed by its own height, so it has to be moved again when its size changes.
    connect(m_toast, &TVCToastMsgFrame::resizeFinished, this, &TVCBgmLibraryView::MoveToast);
}

void TVCBgmLibraryView::MoveToast()
{
    // The top left corner of the bottom bar in dialog coordinates. With the bar at y 640, a toast
    // 40 high and no scaling, the toast goes to 640 - 10 - 40 = 590.
    const QPoint bottomLeft = m_bottomFrame->mapTo(this, QPoint(0, 0));
    m_toast->move(bottomLeft.x() + TVCDpiHelper::calculate(this, 10),
                  bottomLeft.y() - TVCDpiHelper::calculate(this, 10) - m_toast->height());
}

void TVCBgmLibraryView::ShowToast(const QString &text)
{
    m_toast->SetMessage(text);
    m_toast->SetShowWidth(width() - 2 * TVCDpiHelper::calculate(this, 10));
    m_toast->ShowMsg();
}

void TVCBgmLibraryView::resizeEvent(QResizeEvent *event)
{
    TVCDialogView::resizeEvent(event);
    // A resize can reach the view before InitToast has made the toast.
    if (m_toast)
        m_toast->SetShowWidth(width() - 2 * TVCDpiHelper::calculate(this, 10));
}

// ---- the catalogue

QString TVCBgmLibraryView::MusicJsonPath()
{
    return tvc_get_user_path(QStringLiteral("TalvoCast/music/music.json"));
}

bool TVCBgmLibraryView::IsMusicJsonReady()
{
    // An empty file counts as missing and leads to a new download, just as an absent one does. The
    // content is not examined here.
    const QFileInfo file(MusicJsonPath());
    return file.isFile() && file.isReadable() && file.size() > 0;
}

// Fetches the catalogue to the path that IsMusicJsonReady tests. The reply comes later, so the
// callbacks hold a guarded pointer: success returns to InitGroupButtons, which tests the file
// again, and failure asks the user about a retry. An empty URL ends the attempt with a log entry
// and no alert.
void TVCBgmLibraryView::DownloadMusicJson()
{
    const QString url = TVCResourceManager::instance()->getModuleJsonUrl(TVCResourceManager::resource_modules::Music);
    if (url.isEmpty()) {
        tvc_warn(false, kModule, __FILE__, __LINE__, 0, "Music: Json url is empty.");
        return;
    }
    const QString path = MusicJsonPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    const tvc::GuardedPtr<TVCBgmLibraryView> self = tvc_object_guard(this);
    tvc::http::Request request;
    request.method(tvc::http::Method::Get)
        .hmacUrl(QUrl(url), QByteArray())
        .forDownload(true)
        .saveFilePath(path)
        .withLog(QString())
        .receiver(this)
        .okResult([self](const tvc::http::Reply &) {
            // The guard is tested inside the posted call, not before posting, because the dialog
            // can be closed in between.
            tvc_async_invoke(qApp, [self]() {
                if (qApp && tvc_object_is_valid(self))
                    self->InitGroupButtons();
            });
        })
        .failResult([self, path](const tvc::http::Reply &) {
            tvc_async_invoke(qApp, [self, path]() {
                // A refused fetch may leave the error's body behind; it is no catalogue.
                QFile::remove(path);
                if (qApp && tvc_object_is_valid(self))
                    self->OnDownloadJsonFailed();
            });
        });
    tvc::http::request(request);
}

void TVCBgmLibraryView::OnDownloadJsonFailed()
{
    QWidget *parent = TVCMainWindow::Get();
    // Any answer but OK ends the retries. OK starts a new download, whose failure leads back here.
    if (tvc_show_download_failed_alert(parent ? parent : this) != QDialogButtonBox::Ok)
        return;
    tvc_info(false, kModule, __FILE__, __LINE__, 0, "Music: User select retry download.");
    DownloadMusicJson();
}

void TVCBgmLibraryView::ParseMusicJson()
{
    TVCBgmDataManager *manager = TVCBgmDataManager::Instance();
    QByteArray bytes;
    if (!manager->LoadMusicJson(bytes))
        return;
    // Unreadable JSON needs no branch of its own: fromJson gives a null document, its object and
    // array are empty, and the loop does not run.
    const QJsonArray groups = QJsonDocument::fromJson(bytes).object().value(QStringLiteral("group")).toArray();
    TVCBgmDataManager::Songs recommended;
    for (const QJsonValue &groupValue : groups) {
        const QJsonObject group = groupValue.toObject();
        const QJsonArray items = group.value(QStringLiteral("items")).toArray();
        if (items.isEmpty())
            continue;
        TVCBgmDataManager::Songs songs;
        for (const QJsonValue &itemValue : items) {
            const QJsonObject item = itemValue.toObject();
            TVCBgmItemData song;
            // Type 3 is the full cut, the one whose button a new row checks.
            song.duration_type = 3;
            song.title = item.value(QStringLiteral("title")).toString();
            song.producer = item.value(QStringLiteral("producer")).toString();
            const bool recommend = item.value(QStringLiteral("recommendFlag")).toBool();
            const QJsonObject properties = item.value(QStringLiteral("properties")).toObject();
            if (properties.isEmpty())
                continue;
            bool hasUrl = false;
            for (const auto &[key, type] : kVariants) {
                const QJsonObject variant = properties.value(QLatin1String(key)).toObject();
                const QString url = webUrl(variant.value(QStringLiteral("url")).toString());
                // A missing variant, or one whose address webUrl dropped, is stored with an empty
                // URL, and the row hides that cut. One cut with a URL is enough to keep the song.
                song.SetUrl(url, type);
                song.SetDuration(type, variant.value(QStringLiteral("duration")).toInt());
                hasUrl = hasUrl || !url.isEmpty();
            }
            if (!hasUrl)
                continue;
            if (!songs.contains(song.title))
                songs.insert(song.title, song);
            // Titles are the keys, and the first song with a title wins: within its group above,
            // across the groups here. A song recommended in two groups is therefore listed once,
            // and it stays in its own group as well.
            if (recommend && !recommended.contains(song.title))
                recommended.insert(song.title, song);
        }
        manager->AddLibraryGroup(group.value(QStringLiteral("groupId")).toString(), songs);
    }
    // The recommended set is complete only after the loop, so it is inserted at the front instead
    // of being appended in turn.
    if (!recommended.isEmpty())
        manager->InsertLibraryGroupFront(QString::fromLatin1(kHotGroup), recommended);
}

// ---- groups and pages

void TVCBgmLibraryView::InitGroupButtons()
{
    m_preFrame->hide();
    m_nextFrame->hide();
    if (!IsMusicJsonReady()) {
        DownloadMusicJson();
        return;
    }
    TVCBgmDataManager *manager = TVCBgmDataManager::Instance();
    // The manager keeps the groups after a dialog is gone, so a later dialog skips the parse.
    if (manager->GetLibraryGroups().isEmpty())
        ParseMusicJson();
    // This method can run more than once. Tabs that exist already are left alone, so none is
    // doubled.
    if (!m_groupButtons.isEmpty())
        return;
    for (const auto &group : manager->GetLibraryGroups())
        AddGroupButton(group.first);
    OnGroupButtonClicked(manager->GetFirstLibraryGroupName());
}

void TVCBgmLibraryView::AddGroupButton(const QString &group)
{
    CategoryButton *tab = tvc_create_category_button(m_groupScrollArea->widget());
    tab->setObjectName(QStringLiteral("groupButton"));
    tab->setText(group);
    tab->setProperty("status", QStringLiteral("unselected"));
    // A stretch goes before each tab but the first. Three tabs give tab, stretch, tab, stretch,
    // tab, with the layout's margins at both ends.
    if (!m_groupButtons.isEmpty())
        m_groupHLayout->addStretch();
    m_groupHLayout->addWidget(tab);
    m_groupButtons.append(tab);
    connect(tab, &QPushButton::clicked, this, [this, group]() { OnGroupButtonClicked(group); });
}

void TVCBgmLibraryView::OnGroupButtonClicked(QString group)
{
    tvc_ui_step(false, kModule, QStringLiteral("%1 group Button").arg(group).toUtf8().constData(), "Click", __FILE__,
                __LINE__);
    if (group == m_currentGroup)
        return;
    m_currentGroup = group;
    UpdateGroupButtonStatus(group);
    // A page built earlier is refilled and not just shown, because another group's page may have
    // taken some of its rows.
    if (!m_groupPages.contains(group)) {
        CreateGroupPage(group, TVCBgmDataManager::Instance()->GetLibraryGroup(group));
        MarkItemsInPlayList(group);
    } else {
        RefillGroupPage(group);
    }
    ShowGroupPage(group);
}

void TVCBgmLibraryView::UpdateGroupButtonStatus(const QString &group)
{
    for (CategoryButton *tab : m_groupButtons) {
        // Tabs are matched by their text, so the text has to stay the plain group name.
        const bool selected = tab->text() == group;
        tab->setProperty("status", selected ? QStringLiteral("selected") : QStringLiteral("unselected"));
        tvc_flush_style(tab);
        if (selected)
            EnsureGroupButtonVisible(tab);
    }
}

void TVCBgmLibraryView::EnsureGroupButtonVisible(QPushButton *tab)
{
    QScrollBar *bar = m_groupScrollArea->horizontalScrollBar();
    // tab->x() counts from the strip's left edge, so the scroll value is taken off to get the
    // place in the viewport. A tab at 500, 100 wide, in a viewport of 450 at scroll 0 ends at 600.
    // The bar is set to 0 + 600 - 450 = 150, which brings the tab's right edge just into view.
    const int left = tab->x() - bar->value();
    const int right = left + tab->width();
    const int visible = m_groupScrollArea->viewport()->width();
    if (left < 0)
        bar->setValue(tab->x());
    else if (right > visible)
        bar->setValue(qMin(bar->value() + right - visible, bar->maximum()));
}

// Builds a page with its rows in title order. A song that already has a row on the HOT page reuses
// that row, found by title, so its added, marked and playing looks are the same on both pages. If
// the HOT page has not been built yet, the lookup gives null and a new row is made.
void TVCBgmLibraryView::CreateGroupPage(const QString &group, const QMap<QString, TVCBgmItemData> &songs)
{
    auto *page = new TVCFloatScrollBarScrollArea(this);
    page->setObjectName(QStringLiteral("musicLibraryList"));
    page->setScrollBarRightMargin(1);
    page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page->setWidgetResizable(true);
    page->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(page);
    content->setObjectName(QStringLiteral("musicLibraryContent"));
    auto *layout = new QVBoxLayout(content);
    layout->setAlignment(Qt::AlignTop);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    page->setWidget(content);

    const bool hot = group == QLatin1String(kHotGroup);
    QMap<QString, TVCBgmLibraryItem *> rows;
    for (auto it = songs.cbegin(); it != songs.cend(); ++it) {
        TVCBgmLibraryItem *row = nullptr;
        if (!hot)
            row = m_groupWidgets.value(QString::fromLatin1(kHotGroup)).value(it.key());
        if (!row)
            row = CreateItem(it.value());
        // A widget sits in one layout at a time. Adding a shared row here takes it off the page
        // that held it, until RefillGroupPage brings it back.
        layout->addWidget(row);
        row->SetGroup(group);
        if (!rows.contains(it.key()))
            rows.insert(it.key(), row);
    }
    // The map lists a group's rows even while another page holds some of them; RefillGroupPage
    // relies on that.
    m_groupWidgets.insert(group, rows);
    m_listLayout->addWidget(page);
    if (!m_groupPages.contains(group))
        m_groupPages.insert(group, page);
}

void TVCBgmLibraryView::RefillGroupPage(const QString &group)
{
    TVCFloatScrollBarScrollArea *page = m_groupPages.value(group);
    QLayout *layout = page ? page->widget()->layout() : nullptr;
    if (!layout)
        return;
    // takeAt hands over the layout item, and deleting it leaves the row widget alive. The emptied
    // layout then gets the group's rows in title order, including those that return from another
    // page.
    while (layout->count() > 0)
        delete layout->takeAt(0);
    for (TVCBgmLibraryItem *row : m_groupWidgets.value(group))
        layout->addWidget(row);
}

void TVCBgmLibraryView::ShowGroupPage(const QString &group)
{
    for (TVCFloatScrollBarScrollArea *page : m_groupPages)
        page->hide();
    if (TVCFloatScrollBarScrollArea *page = m_groupPages.value(group))
        page->show();
}

TVCBgmLibraryItem *TVCBgmLibraryView::CreateItem(const TVCBgmItemData &song)
{
    auto *row = new TVCBgmLibraryItem(song, this);
    // A row built while its song is opening or playing has missed the earlier signals, so it is
    // given the current state directly.
    if (m_auditionSource && !m_auditionUrl.isEmpty() && row->HasUrl(m_auditionUrl))
        row->onMediaStateChanged(m_auditionUrl, tvc_source_media_get_state(m_auditionSource));
    // The state signal is emitted on the view's own thread, so a direct call is possible: the rows
    // are up to date by the time emit returns.
    connect(this, &TVCBgmLibraryView::signal_meida_state_changed, row, &TVCBgmLibraryItem::onMediaStateChanged,
            Qt::DirectConnection);
    // Queued, so the row's click handler has returned before the view reacts and changes the row.
    connect(row, &TVCBgmLibraryItem::ListenButtonClickedSignal, this, &TVCBgmLibraryView::OnListenButtonClicked,
            Qt::QueuedConnection);
    connect(row, &TVCBgmLibraryItem::AddButtonClickedSignal, this, &TVCBgmLibraryView::OnAddButtonClicked,
            Qt::QueuedConnection);
    connect(row, &TVCBgmLibraryItem::CheckedButtonClickedSignal, this, &TVCBgmLibraryView::OnCheckedButtonClicked,
            Qt::QueuedConnection);
    connect(row, &TVCBgmLibraryItem::DurationTypeChangeSignal, this, &TVCBgmLibraryView::OnDurationTypeChanged,
            Qt::QueuedConnection);
    return row;
}

// Marks the cuts that the dock's playlist already holds. It runs when a page is built: an entry
// stored with type 1 marks the 30-second button of its song. Without a dock as parent there is no
// playlist to compare with.
void TVCBgmLibraryView::MarkItemsInPlayList(const QString &group)
{
    const QMap<QString, TVCBgmLibraryItem *> rows = m_groupWidgets.value(group);
    auto *dock = qobject_cast<TVCBackgroundMusicView *>(parentWidget());
    if (rows.isEmpty() || !dock)
        return;
    const QVector<TVCBgmItemData> listed = dock->GetPlayListDatas();
    for (TVCBgmLibraryItem *row : rows)
        for (const TVCBgmItemData &entry : listed) {
            const QString url = entry.GetUrl(entry.duration_type);
            if (row->HasUrl(url))
                row->MarkInPlayList(url);
        }
}

// ---- the group strip

void TVCBgmLibraryView::OnGroupScrolled()
{
    QScrollBar *bar = m_groupScrollArea->horizontalScrollBar();
    // The bar's maximum is above 0 when the tabs are wider than the viewport. Otherwise both
    // arrows are hidden; with overflow, each is disabled at its own end of the strip.
    const bool overflow = bar->maximum() > 0;
    m_preFrame->setVisible(overflow);
    m_nextFrame->setVisible(overflow);
    if (overflow) {
        m_preGroupBtn->setEnabled(bar->value() != bar->minimum());
        m_nextGroupBtn->setEnabled(bar->value() != bar->maximum());
    }
}

void TVCBgmLibraryView::OnPreGroupButtonClicked()
{
    tvc_ui_step(false, kModule, "pre group Button", "Click", __FILE__, __LINE__);
    QScrollBar *bar = m_groupScrollArea->horizontalScrollBar();
    // Integer division gives whole steps: a strip 500 wide moves by 500 / 110 = 4 steps, or 400,
    // without scaling. The scroll bar clamps a target below its minimum.
    const int pages = m_groupFrame->width() / TVCDpiHelper::calculate(this, 110);
    bar->setValue(bar->value() - TVCDpiHelper::calculate(this, 100) * pages);
}

void TVCBgmLibraryView::OnNextGroupButtonClicked()
{
    tvc_ui_step(false, kModule, "next group Button", "Click", __FILE__, __LINE__);
    QScrollBar *bar = m_groupScrollArea->horizontalScrollBar();
    // Counted from the dialog's width: 576 / 100 = 5 steps, or 500 without scaling, clamped at the
    // bar's maximum.
    const int pages = width() / TVCDpiHelper::calculate(this, 100);
    bar->setValue(bar->value() + TVCDpiHelper::calculate(this, 100) * pages);
}

// ---- audition

void TVCBgmLibraryView::CreateAuditionSource()
{
    if (m_auditionSource)
        return;
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_string(settings, "input_format", "MP3");
    // With is_local_file off, ffmpeg_source opens the address in "input", which
    // OnListenButtonClicked sets later.
    obs_data_set_bool(settings, "is_local_file", false);
    obs_data_set_bool(settings, "bgm_source", true);
    // Its own reconnect delay would hold the next song heard or a close for 10 s.
    tvc_media_set_short_reconnect(settings);
    // A private source stays out of the sources OBS lists and saves. If creation fails,
    // m_auditionSource stays null and the listen click ends without playing.
    OBSSourceAutoRelease source = obs_source_create_private("ffmpeg_source", kAuditionName, settings);
    if (!source)
        return;
    m_auditionSource = source.Get();
    // Heard by the user only, never part of the stream or the recording.
    obs_source_set_monitoring_type(m_auditionSource, OBS_MONITORING_TYPE_MONITOR_ONLY);
    // No scene shows this source, so its active count is raised by hand; the destructor lowers it
    // again.
    obs_source_inc_active(m_auditionSource);
    // The media signals are declared before the connects below, since a handler cannot be
    // connected to a signal the source does not know.
    obs_source_declare_media_signals(m_auditionSource);
    signal_handler_t *handler = obs_source_get_signal_handler(m_auditionSource);
    signal_handler_connect(handler, "media_state_changed", MediaStateChanged, this);
    signal_handler_connect(handler, "media_load", MediaLoad, this);
}

// Toggles the audition of the row's chosen cut. m_auditionUrl is the song wanted now, empty when
// there is none, while "input" in the source's settings is the last one loaded and remains after a
// stop. Comparing the URL with both decides between stop, restart and load.
void TVCBgmLibraryView::OnListenButtonClicked(const TVCBgmLibraryItem *item)
{
    if (!item)
        return;
    if (!m_networkAvailable) {
        ShowToast(Text("Bgm.library.no.network"));
        return;
    }
    CreateAuditionSource();
    if (!m_auditionSource)
        return;
    const obs_media_state state = tvc_source_media_get_state(m_auditionSource);
    // This toast appears once per dialog, on the first listen click made while nothing is playing.
    if (m_firstPreview && state != OBS_MEDIA_STATE_PLAYING) {
        ShowToast(Text("Bgm.Preview.Played"));
        m_firstPreview = false;
    }
    const QString url = item->GetUrl(item->GetDurationType());
    // A second click on the same cut means stop. Clearing m_auditionUrl lets the next click start
    // it again.
    if (url == m_auditionUrl) {
        tvc_info(false, kModule, __FILE__, __LINE__, 1, "obs_source_media_stop called: %s", qUtf8Printable(url));
        obs_source_media_stop(m_auditionSource);
        m_auditionUrl.clear();
        return;
    }
    m_auditionUrl = url;
    OBSDataAutoRelease settings = obs_source_get_settings(m_auditionSource);
    const QString input = QString::fromUtf8(obs_data_get_string(settings, "input"));
    // The song was the last one loaded and is no longer running. Its address is still in the
    // settings, so a restart is enough.
    if (url == input && state != OBS_MEDIA_STATE_PLAYING && state != OBS_MEDIA_STATE_OPENING) {
        obs_source_media_restart(m_auditionSource);
        return;
    }
    // Once the input changes, signals carry the new address, so the previous song's row is reset
    // here. On the first audition the input is empty, and HasUrl refuses it in each row.
    emit signal_meida_state_changed(input, OBS_MEDIA_STATE_STOPPED);
    OBSDataAutoRelease change = obs_data_create();
    obs_data_set_string(change, "input", url.toUtf8().constData());
    // obs_source_update merges the change into the present settings, so the format and the other
    // values given at creation stay.
    obs_source_update(m_auditionSource, change);
}

// OBS can raise this signal on a thread of its own, where widgets must not be touched. The address
// and state are read at once and copied into a call posted to the view. Qt drops that call if the
// view is destroyed before it runs.
void TVCBgmLibraryView::MediaStateChanged(void *data, calldata_t *calldata)
{
    QString input;
    obs_source_t *source = auditionSourceOf(calldata, input);
    if (!source)
        return;
    auto *view = static_cast<TVCBgmLibraryView *>(data);
    const obs_media_state state = tvc_source_media_get_state(source);
    QMetaObject::invokeMethod(view, [view, input, state]() { view->OnMediaStateChanged(input, state); },
                              Qt::QueuedConnection);
}

void TVCBgmLibraryView::MediaLoad(void *data, calldata_t *calldata)
{
    QString input;
    if (!auditionSourceOf(calldata, input))
        return;
    auto *view = static_cast<TVCBgmLibraryView *>(data);
    const bool load = calldata_bool(calldata, "load");
    QMetaObject::invokeMethod(view, [view, input, load]() { view->OnMediaLoad(input, load); }, Qt::QueuedConnection);
}

// Turns loading into a state the rows understand. A load that begins is reported as OPENING, which
// brings up the spinner; one that ends is reported as the source's state at that moment, or NONE
// without a source.
void TVCBgmLibraryView::OnMediaLoad(QString url, bool load)
{
    const obs_media_state state = load ? OBS_MEDIA_STATE_OPENING
                                       : (m_auditionSource ? tvc_source_media_get_state(m_auditionSource)
                                                           : OBS_MEDIA_STATE_NONE);
    emit signal_meida_state_changed(url, state);
}

void TVCBgmLibraryView::OnMediaStateChanged(QString url, obs_media_state state)
{
    emit signal_meida_state_changed(url, state);
    // When a song is over, m_auditionUrl is cleared, or the next click on the same cut would be
    // taken as a stop. Opening, buffering and paused states leave it set.
    if (state == OBS_MEDIA_STATE_NONE || state == OBS_MEDIA_STATE_STOPPED || state == OBS_MEDIA_STATE_ENDED ||
        state == OBS_MEDIA_STATE_ERROR)
        m_auditionUrl.clear();
}

void TVCBgmLibraryView::OnNetWorkStateChanged(bool isConnected)
{
    m_networkAvailable = isConnected;
    // Going offline stops the song being heard. Coming back online starts nothing by itself.
    if (!isConnected && m_auditionSource)
        obs_source_media_stop(m_auditionSource);
}

// ---- choosing songs

void TVCBgmLibraryView::OnAddButtonClicked(TVCBgmLibraryItem *item)
{
    if (!item || !parentWidget())
        return;
    TVCBgmDataManager *manager = TVCBgmDataManager::Instance();
    if (manager->IsInCachePlayList(item->Data())) {
        ShowToast(Text("Bgm.Add.Free.Music.Once"));
        return;
    }
    item->SetAdded(true);
    // Data() holds the cut chosen at this moment, so that cut goes into the cache list.
    manager->InsertCachePlayList(item->Data());
    UpdateSelectedCount();
}

void TVCBgmLibraryView::OnCheckedButtonClicked(TVCBgmLibraryItem *item)
{
    if (!item)
        return;
    item->SetAdded(false);
    TVCBgmDataManager::Instance()->RemoveCachePlayList(item->Data());
    UpdateSelectedCount();
}

// Picking a cut also plays it. The manager is asked about the song with its new cut, the add or
// check button follows the answer, and the listen path runs as if its button had been clicked.
// Clicking the cut that is being auditioned therefore stops it.
void TVCBgmLibraryView::OnDurationTypeChanged(TVCBgmLibraryItem *item)
{
    if (!item)
        return;
    item->SetAdded(TVCBgmDataManager::Instance()->IsInCachePlayList(item->Data()));
    OnListenButtonClicked(item);
}

QString TVCBgmLibraryView::CountText() const
{
    return m_countLabel->text();
}

void TVCBgmLibraryView::UpdateSelectedCount()
{
    const int count = TVCBgmDataManager::Instance()->GetCachePlayListCount();
    QString text;
    if (count == 1)
        text = Text("Bgm.library.selected.one");
    else if (count > 1)
        text = Text("Bgm.library.selected.more").replace(QStringLiteral("%1"), QString::number(count));
    // A "|" in the translated text parts the coloured words from the plain ones. With "%1
    // songs|selected" and a count of 3, the label shows "3 songs" in colour, then "selected". A
    // count of 0 leaves the text empty and so clears the label; a text without exactly one "|" is
    // shown as it is.
    const QStringList parts = text.split(QLatin1Char('|'));
    if (parts.size() == 2)
        text = QStringLiteral("<span style='color:#effc35'>%1</span>").arg(parts.at(0).toHtmlEscaped()) +
               QLatin1Char(' ') + parts.at(1).toHtmlEscaped();
    m_countLabel->setText(text);
}

void TVCBgmLibraryView::OnOkButtonClicked()
{
    tvc_ui_step(false, kModule, "Library ok Button", "Click", __FILE__, __LINE__);
    TVCBgmDataManager *manager = TVCBgmDataManager::Instance();
    QVector<TVCBgmItemData> chosen = manager->GetCachePlayList();
    if (chosen.isEmpty()) {
        accept();
        return;
    }
    if (auto *dock = qobject_cast<TVCBackgroundMusicView *>(parentWidget())) {
        // Songs whose chosen cut is already in the dock's playlist are taken out by URL, so they
        // are not added twice. The filter works on a local copy, not on the cache.
        chosen.erase(std::remove_if(chosen.begin(), chosen.end(),
                                    [dock](const TVCBgmItemData &song) {
                                        return dock->IsUrlInPlayList(song.GetUrl(song.duration_type));
                                    }),
                     chosen.end());
        // The list can be empty here, if the dock already had the chosen songs. The cache is
        // cleared after the signal has gone out.
        emit AddCachePlayList(chosen);
        manager->ClearCachePlayList();
        m_countLabel->clear();
        accept();
    }
}

void TVCBgmLibraryView::OnCancelButtonClicked()
{
    tvc_ui_step(false, kModule, "Library cancel Button", "Click", __FILE__, __LINE__);
    // No signal goes out on this path, so the songs gathered are dropped and the dock is not told
    // of them.
    TVCBgmDataManager::Instance()->ClearCachePlayList();
    m_countLabel->clear();
    reject();
}
