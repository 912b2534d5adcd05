/*
 * Runs a sticker panel with a recent, a trending and a search list, each created when first
 * needed. Requests go to a web handler in its own thread, and its results come back to
 * requestRespon, which builds trending labels one per event loop pass and posts search results to
 * the view as an event. A label's finished download is emitted as StickerApply and recorded among
 * the recent stickers. The handler starts at the first show, so lists must not be filled earlier.
 * Stale flags postpone the refill of a list until its tab is clicked.
 */
#include "TVCGipyStickerView.h"

#include "FlowLayout.h"
#include "GiphyDownloader.h"
#include "GiphyWebHandler.h"
#include "MovieLabel.h"
#include "NoDataPage.h"
#include "ScrollAreaWithNoDataTip.h"
#include "SearchLineEdit.h"
#include "TVCApplication.h"
#include "TVCSearchPopupMenu.h"
#include "TVCToastMsgFrame.h"
#include "frontkit.h"
#include "app-state.h"
#include "frontkit-sidebar.h"
#include "tracelog.h"

#include <util/config-file.h>
#include <util/threading.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

#include <atomic>
#include <cmath>
#include <cstdint>

namespace {
const char *kModule = "main/giphy-sticker";
constexpr int kCell = 78;
constexpr int kRowGap = 10;
constexpr int kColumnGap = 6;
// Left, top, right and bottom, in the order FlowLayout::setContentsMargins takes them.
constexpr int kListMargins[4] = {17, 19, 17, 19};

// The highest trending offset taken in this run, shared by every panel.
std::atomic<int> g_trendingOffset{-1};

// Carries a search response through the view's event queue to event(). It holds its own copy,
// since the caller's data may be gone by delivery; Qt deletes the event afterwards.
class AddStickerEvent : public QEvent {
public:
    explicit AddStickerEvent(const ResponData &data)
        : QEvent(QEvent::Type(TVCGipyStickerView::kAddStickerEvent)), response(data)
    {
    }
    ResponData response;
};

QString text(const char *key)
{
    return TVCApplication::LocaleText(key);
}

void uiStep(const char *control)
{
    tvc_ui_step(false, kModule, control, "Click", __FILE__, __LINE__);
}

FlowLayout *flowOf(ScrollAreaWithNoDataTip *list)
{
    // Gives null for a missing list, a list without content or a different layout, so loops can
    // pass lists that have not been created yet.
    return list && list->widget() ? qobject_cast<FlowLayout *>(list->widget()->layout()) : nullptr;
}
} // namespace

// ---- paging

QString TVCGipyStickerView::GiphyLanguage(const QString &locale)
{
    // The two listed Chinese locales are kept whole and others are cut to two letters: "pt-BR"
    // gives "pt". "zh-HK" gives "zh", which is not in the list, and so falls back to "en".
    if (locale.isEmpty())
        return QStringLiteral("en");
    if (locale == QLatin1String("zh-CN") || locale == QLatin1String("zh-TW"))
        return locale;
    static const QStringList languages{"en", "es", "pt", "id", "fr", "ar", "tr", "th", "vi", "de",
                                       "it", "ja", "ru", "ko", "pl", "nl", "ro", "hu", "sv", "cs",
                                       "hi", "bn", "da", "fa", "tl", "fi", "he", "ms", "no", "uk"};
    const QString prefix = locale.left(2);
    return languages.contains(prefix) ? prefix : QStringLiteral("en");
}

QString TVCGipyStickerView::configurationError()
{
    // Both settings are required; an empty result of this method means that requests can be built.
    const bool configured = !tvc_get_service_setting(QStringLiteral("GiphyApiAddress")).isEmpty()
                            && !tvc_get_service_setting(QStringLiteral("GiphyApiKey")).isEmpty();
    if (configured)
        return QString();
    // exchange returns the previous value, so only the first call that finds the settings missing
    // writes the warning, while the message for the user is returned each time.
    static std::atomic_bool logged{false};
    if (!logged.exchange(true))
        tvc_warn(false, kModule, __FILE__, __LINE__, -1,
                 "Giphy is not configured: [Services] GiphyApiAddress and GiphyApiKey in services.ini");
    return text("main.giphy.notConfigured");
}

// An empty URL tells the callers that the service is not configured, and they show
// configurationError() on the list instead of sending. The search keyword is not part of this URL;
// RequestSearch appends it.
QString TVCGipyStickerView::GetRequestUrl(const QString &endpoint, int limit, int offset, const QString &locale)
{
    if (!configurationError().isEmpty())
        return QString();
    const QString host = tvc_get_service_setting(QStringLiteral("GiphyApiAddress"));
    const QString key = tvc_get_service_setting(QStringLiteral("GiphyApiKey"));
    return host + QStringLiteral("/v1/stickers/") + endpoint + QStringLiteral("?api_key=") + key
           + QStringLiteral("&limit=") + QString::number(limit) + QStringLiteral("&rating=G&offset=")
           + QString::number(offset) + QStringLiteral("&lang=") + GiphyLanguage(locale);
}

// n cells have only n - 1 gaps, so one gap is added to the width before dividing by cell plus gap.
// With sizes at 100 % and a width of 298, (298 + 6 - 34) / 84 gives 3 columns. Rows are rounded
// instead of cut: a height of 530 gives (530 + 10 - 38) / 88 = 5.7, so 6 rows.
QPair<int, int> TVCGipyStickerView::CalculateGrid(const QSize &area, int marginLeft, int marginTop, double dpi)
{
    const int s = int(std::floor(kColumnGap * dpi));
    const int cell = TVCDpiHelper::calculate(dpi, kCell);
    const int gap = TVCDpiHelper::calculate(dpi, kRowGap);
    const int columns = (area.width() + s - 2 * marginLeft) / (s + cell);
    const int rows = int(std::round(double(area.height() + gap - 2 * marginTop) / double(cell + gap)));
    return {columns, rows};
}

// Splits the missing stickers into full pages and one smaller rest, as pairs of limit and offset.
// With have = 0 and needed = 2 * kPageSize + 3 the pairs are {kPageSize, 0}, {kPageSize,
// kPageSize} and {3, 2 * kPageSize}. Having enough gives an empty list.
QList<QPair<int, int>> TVCGipyStickerView::PageRequests(int have, int needed)
{
    QList<QPair<int, int>> requests;
    if (have >= needed)
        return requests;
    const int missing = needed - have;
    int offset = have;
    for (int i = 0; i < missing / kPageSize; ++i, offset += kPageSize)
        requests.append({kPageSize, offset});
    if (missing % kPageSize)
        requests.append({missing % kPageSize, offset});
    return requests;
}

// With -1 the next response at offset 0 passes the check in requestRespon again.
void TVCGipyStickerView::resetTrendingOffset()
{
    g_trendingOffset = -1;
}

// Needs m_handler, which startWebHandler creates at the first show. The target stored in the task
// is what later routes the response, the error and the loading state back to the right list.
void TVCGipyStickerView::RequestTrending(int limit, int offset)
{
    const QString url = GetRequestUrl(QStringLiteral("trending"), limit, offset,
                                      QString::fromUtf8(TVCApplication::Get() ? TVCApplication::Get()->GetLocale() : ""));
    if (url.isEmpty()) {
        showNetworkError(m_trending, configurationError());
        return;
    }
    RequestTaskData task;
    task.url = url;
    task.target = m_trending;
    m_handler->postFetch(task);
}

void TVCGipyStickerView::RequestSearch(const QString &keyword, int limit, int offset)
{
    const QString url = GetRequestUrl(QStringLiteral("search"), limit, offset,
                                      QString::fromUtf8(TVCApplication::Get() ? TVCApplication::Get()->GetLocale() : ""));
    if (url.isEmpty()) {
        showNetworkError(m_search, configurationError());
        return;
    }
    RequestTaskData task;
    task.keyword = keyword;
    // A query value: "&" or "=" in the keyword cannot add parameters.
    task.url = url + QStringLiteral("&q=") + QString::fromLatin1(QUrl::toPercentEncoding(keyword));
    task.target = m_search;
    m_handler->postFetch(task);
}

// Requests as many stickers as it takes to make the list scrollable. It continues from the item
// count, so stickers already received are not requested again.
void TVCGipyStickerView::FillTrendingList()
{
    m_trendingStale = false;
    if (!m_trending || !m_trending->widget())
        return;
    QWidget *content = m_trending->widget();
    // Content taller than the list can be scrolled already, and further pages then come through
    // ScrolledToEnd.
    if (content->height() > m_trending->height())
        return;
    const auto [columns, rows] = CalculateGrid(content->size(), kListMargins[0], kListMargins[1], TVCDpiHelper::getDpi(this));
    // The extra row pushes the content past the lower edge; without it the end of the list could
    // not be scrolled to. With 3 columns and 5 rows, 18 stickers are needed.
    for (const auto &[count, offset] : PageRequests(m_trending->itemCount(), columns * (rows + 1)))
        RequestTrending(count, offset);
}

// A startCount of 0 begins the search anew, while the current item count only fills up the space
// gained by a resize.
void TVCGipyStickerView::FillSearchList(int startCount)
{
    if (!m_search)
        return;
    // The grid is computed from the list's size, and no layout sets that size, so the list has to
    // be placed first.
    placeSearchList();
    const auto [columns, rows] = CalculateGrid(m_search->size(), kListMargins[0], kListMargins[1], TVCDpiHelper::getDpi(this));
    for (const auto &[count, offset] : PageRequests(startCount, columns * (rows + 1)))
        RequestSearch(m_keyword, count, offset);
}

// Sets the page size used when a list is scrolled to its end: at least kPageSize, and at least one
// full row in a very wide window. The column formula is that of CalculateGrid, with 34 being twice
// the left list margin of 17.
void TVCGipyStickerView::UpdateLimit()
{
    const double dpi = TVCDpiHelper::getDpi(this);
    const int s = int(std::floor(kColumnGap * dpi));
    const int columns = (width() + s - 34) / (TVCDpiHelper::calculate(dpi, kCell) + s);
    const int limit = qMax(columns, kPageSize);
    if (limit != m_limit) {
        m_limit = limit;
        tvc_debug(false, kModule, __FILE__, __LINE__, -1, "Update Limit to: %d", limit);
    }
}

// ---- construction

TVCGipyStickerView::TVCGipyStickerView(QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCDialogView(parent, dpiHelper)
{
    setObjectName(QStringLiteral("giphyStickerView"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    dpiHelper.setCss(this, {TVCThemeManager::TVCGipyStickerView});
    resize(298, 817);
    buildForm();
    setCursor(Qt::ArrowCursor);
    notifyFirstShow([this] {
        InitGeometry(true, TVCApplication::Get() ? TVCApplication::Get()->GetMainView() : nullptr);
    });
    setHasMaxResButton(true);
    setCaptionButtonMargin(9);
    setWindowTitle(text("main.giphy.title"));
    if (QWidget *titleBar = findChild<QWidget *>(QStringLiteral("titleBar")))
        titleBar->setFocusPolicy(Qt::ClickFocus);

    // The types must be registered before queued signals and calls can carry them between threads
    // and through the event loop.
    tvc_register_giphy_types();
    qRegisterMetaType<DownloadTaskData>("DownloadTaskData");
    obs_frontend_add_event_callback(frontendEvent, this);
    dpiHelper.notifyDpiChanged(this, [this](double dpi) {
        // Each tab gets a fixed width: its text measured in the scaled 14 pixel font, plus 10
        // scaled pixels on both sides. The font is a local copy used for measuring only.
        for (QPushButton *tab : {m_recentTab, m_trendingTab}) {
            QFont font = tab->font();
            font.setWeight(75);
            font.setPixelSize(TVCDpiHelper::calculate(dpi, 14));
            tab->setFixedWidth(QFontMetrics(font).horizontalAdvance(tab->text()) + 2 * TVCDpiHelper::calculate(dpi, 10));
        }
        for (ScrollAreaWithNoDataTip *list : {m_recent, m_trending, m_search}) {
            if (FlowLayout *flow = flowOf(list)) {
                flow->setHorizontalSpacing(int(std::floor(kColumnGap * dpi)));
                flow->setVerticalSpacing(TVCDpiHelper::calculate(dpi, kRowGap));
            }
        }
    });

    // Has to run before the search popup is filled below, since the history comes from this store.
    m_store.LoadStickerJson();

    for (QWidget *widget : {content(), static_cast<QWidget *>(this), m_searchRow, static_cast<QWidget *>(m_head),
                            m_container, static_cast<QWidget *>(m_logo)})
        widget->setMouseTracking(true);
    // Calling start() on a running timer begins its 500 ms again, so a burst of resizes, scrolls
    // or searches ends in a single action.
    for (QTimer *timer : {&m_resizeTimer, &m_searchStartTimer, &m_searchPageTimer, &m_trendingPageTimer}) {
        timer->setSingleShot(true);
        timer->setInterval(500);
    }
    connect(&m_resizeTimer, &QTimer::timeout, this, [this] {
        // If the trending list is hidden now, the flag makes the next click on its tab refill it;
        // FillTrendingList clears the flag.
        m_trendingStale = true;
        UpdateLimit();
        if (m_search && m_search->isVisible() && !m_keyword.isEmpty())
            FillSearchList(m_search->itemCount());
        else if (m_trending && m_trending->isVisible())
            FillTrendingList();
    });
    connect(&m_searchStartTimer, &QTimer::timeout, this, [this] { FillSearchList(0); });
    connect(&m_searchPageTimer, &QTimer::timeout, this, [this] {
        // Cancelling a search clears the keyword, so a timer still running from the last scroll
        // then sends nothing.
        if (m_search && !m_keyword.isEmpty())
            RequestSearch(m_keyword, m_limit, m_search->itemCount());
    });
    connect(&m_trendingPageTimer, &QTimer::timeout, this, [this] {
        if (m_trending)
            RequestTrending(m_limit, m_trending->itemCount());
    });
    connect(m_searchField, &SearchLineEdit::SearchTrigger, this, &TVCGipyStickerView::OnSearchTigger);
    connect(m_searchField, &SearchLineEdit::SearchMenuRequested, this, &TVCGipyStickerView::OnSearchMenuRequested);
    // textEdited reports only edits by the user, not setText, so choosing a history entry does not
    // come back here. Emptying the field opens the popup, and typing closes it.
    connect(m_searchField, &QLineEdit::textEdited, this,
            [this](const QString &value) { OnSearchMenuRequested(value.isEmpty()); });
    connect(m_cancel, &QPushButton::clicked, this, &TVCGipyStickerView::on_btn_cancel_clicked);
    m_cancel->hide();

    m_popup = new TVCSearchPopupMenu(this);
    m_popup->hide();
    connect(m_popup, &TVCSearchPopupMenu::ItemClicked, this, [this](const QString &key) {
        m_popup->hide();
        m_searchField->setText(key);
        OnSearchTigger(key);
    });
    connect(m_popup, &TVCSearchPopupMenu::ItemDelete, this, [this](const QString &key) { AddHistory(key, true); });
    const QStringList history = m_store.history();
    // Runs from back to front, so the first entry of the stored history is added last.
    for (auto it = history.crbegin(); it != history.crend(); ++it)
        m_popup->addHistory(*it);

    // The ids 1 and 2 are the tab numbers that OnTabClicked and ensureList expect.
    m_tabs.addButton(m_recentTab, 1);
    m_tabs.addButton(m_trendingTab, 2);
    connect(&m_tabs, &QButtonGroup::idClicked, this, &TVCGipyStickerView::OnTabClicked);
}

TVCGipyStickerView::~TVCGipyStickerView()
{
    // The worker is ended first, so the handler can no longer emit while the view is taken apart.
    // If the panel was never shown the thread never ran, and wait returns at once.
    m_thread.quit();
    m_thread.wait();
    for (QTimer *timer : {&m_resizeTimer, &m_searchStartTimer, &m_searchPageTimer, &m_trendingPageTimer})
        timer->stop();
    // The frontend holds a raw pointer to this view and would otherwise call into a deleted
    // object.
    obs_frontend_remove_event_callback(frontendEvent, this);
}

void TVCGipyStickerView::buildForm()
{
    QWidget *form = content();
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_searchRow = new QWidget(form);
    m_searchRow->setObjectName(QStringLiteral("widget_search"));
    auto *searchLayout = new QHBoxLayout(m_searchRow);
    searchLayout->setSpacing(14);
    // Only the bottom margin keeps the layout's default; the other three are set here.
    searchLayout->setContentsMargins(14, 13, 14, searchLayout->contentsMargins().bottom());
    m_searchField = new SearchLineEdit(m_searchRow);
    m_searchField->setObjectName(QStringLiteral("lineEdit_search"));
    m_searchField->setMaxLength(100);
    m_searchField->setPlaceholderText(text("main.giphy.search.placeholder"));
    m_cancel = new QPushButton(text("Cancel"), m_searchRow);
    m_cancel->setObjectName(QStringLiteral("btn_cancel"));
    m_cancel->setFocusPolicy(Qt::NoFocus);
    searchLayout->addWidget(m_searchField);
    searchLayout->addWidget(m_cancel);
    column->addWidget(m_searchRow);

    m_head = new QFrame(form);
    m_head->setObjectName(QStringLiteral("frame_head"));
    auto *headLayout = new QHBoxLayout(m_head);
    headLayout->setContentsMargins(15, 0, 5, 0);
    m_recentTab = new QPushButton(text("main.giphy.tab.recent"), m_head);
    m_recentTab->setObjectName(QStringLiteral("btn_recent"));
    m_trendingTab = new QPushButton(text("main.giphy.tab.trending"), m_head);
    m_trendingTab->setObjectName(QStringLiteral("btn_trending"));
    for (QPushButton *tab : {m_recentTab, m_trendingTab}) {
        tab->setCheckable(true);
        tab->setFocusPolicy(Qt::NoFocus);
        headLayout->addWidget(tab);
    }
    headLayout->addStretch();
    m_logo = new QLabel(m_head);
    m_logo->setObjectName(QStringLiteral("label_giphy_logo"));
    headLayout->addWidget(m_logo);
    column->addWidget(m_head);

    m_container = new QWidget(form);
    m_container->setObjectName(QStringLiteral("widget_container"));
    m_containerLayout = new QVBoxLayout(m_container);
    m_containerLayout->setObjectName(QStringLiteral("verticalLayout_container"));
    m_containerLayout->setSpacing(0);
    m_containerLayout->setContentsMargins(0, 0, 0, 0);
    // The stretch factor gives the container the height left over by the search row and the tab
    // row.
    column->addWidget(m_container, 1);
}

ScrollAreaWithNoDataTip *TVCGipyStickerView::makeList(const char *areaName, const char *contentName, const char *noDataKey)
{
    auto *list = new ScrollAreaWithNoDataTip(this);
    list->setObjectName(QString::fromLatin1(areaName));
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // The content widget follows the width of the scroll area, which is what lets the flow layout
    // wrap its cells anew on a resize.
    list->setWidgetResizable(true);
    list->setScrollBarRightMargin(1);
    auto *inner = new QWidget(list);
    inner->setObjectName(QString::fromLatin1(contentName));
    const double dpi = TVCDpiHelper::getDpi(this);
    auto *flow = new FlowLayout(inner, 0, int(std::floor(kColumnGap * dpi)), TVCDpiHelper::calculate(dpi, kRowGap));
    flow->setContentsMargins(kListMargins[0], kListMargins[1], kListMargins[2], kListMargins[3]);
    flow->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    flow->setHideItemsOnAdd(false);
    list->setWidget(inner);
    list->setNoDataTipText(text(noDataKey));
    return list;
}

// Tab 1 the recent list, 2 the trending list, 3 the search list.
ScrollAreaWithNoDataTip *TVCGipyStickerView::ensureList(int tab)
{
    // A reference to the member pointer, so the assignments below store the new list in the view
    // and later calls return that same list.
    ScrollAreaWithNoDataTip *&list = tab == 1 ? m_recent : tab == 2 ? m_trending : m_search;
    if (list)
        return list;
    if (tab == 1) {
        list = makeList("recentScrollList", "recentListContainer", "main.giphy.list.noData");
        m_containerLayout->addWidget(list);
    } else if (tab == 2) {
        list = makeList("trendingScrollList", "trendingListContainer", "main.giphy.list.noData");
        m_containerLayout->addWidget(list);
        // Reaching the end starts the page timer instead of a request, so repeated signals while
        // scrolling load one page.
        connect(list, &TVCFloatScrollBarScrollArea::ScrolledToEnd, &m_trendingPageTimer, qOverload<>(&QTimer::start));
    } else {
        // This list is not added to the container layout. It floats above the form at the place
        // set by placeSearchList and stays hidden until searchResponse shows it.
        list = makeList("searchResultList", "searchResultContent", "main.giphy.list.noSearchResult");
        list->hide();
        connect(list, &TVCFloatScrollBarScrollArea::ScrolledToEnd, &m_searchPageTimer, qOverload<>(&QTimer::start));
    }
    ScrollAreaWithNoDataTip *created = list;
    connect(created, &ScrollAreaWithNoDataTip::retryClicked, this, [this, created] { retry(created); });
    return list;
}

QList<MovieLabel *> TVCGipyStickerView::labelsOf(ScrollAreaWithNoDataTip *list) const
{
    QList<MovieLabel *> labels;
    if (FlowLayout *flow = flowOf(list))
        for (int i = 0; i < flow->count(); ++i)
            if (auto *label = qobject_cast<MovieLabel *>(flow->itemAt(i)->widget()))
                labels << label;
    return labels;
}

// takeAt hands each layout item over to the caller, hence the delete. The widgets go through
// deleteLater, so a label whose own signal led here stays valid until control is back in the event
// loop.
void TVCGipyStickerView::clearLabels(ScrollAreaWithNoDataTip *list)
{
    FlowLayout *flow = flowOf(list);
    if (!flow)
        return;
    while (QLayoutItem *item = flow->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

// The list must come from makeList, because its content widget and flow layout are used without a
// check. The recent flag decides what happens once the original has been downloaded.
MovieLabel *TVCGipyStickerView::addLabel(ScrollAreaWithNoDataTip *list, const GiphyData &data, bool recent)
{
    auto *label = new MovieLabel(list->widget());
    label->setObjectName(QStringLiteral("movieLabel"));
    label->setFixedSize(TVCDpiHelper::calculate(this, QSize(kCell, kCell)));
    connect(label, &MovieLabel::OriginalDownloaded, this,
            [this, recent](const GiphyData &sticker, const QString &file, const QVariant &extra) {
                if (!recent) {
                    OriginalDownload(sticker, file, extra);
                    return;
                }
                // A sticker from the recent list is applied, but the list is only marked stale.
                // Rebuilding it here would remove the label that is just emitting this signal.
                emit StickerApply(file, sticker, extra);
                if (AddRecent(sticker))
                    m_recentStale = true;
            });
    connect(label, &MovieLabel::DownLoadError, this, &TVCGipyStickerView::OriginalDownLoadFailed);
    flowOf(list)->addWidget(label);
    label->SetData(data);
    return label;
}

// ---- frontend

void TVCGipyStickerView::frontendEvent(enum obs_frontend_event event, void *param)
{
    auto *view = static_cast<TVCGipyStickerView *>(param);
    // Only the exit of the frontend matters: the stickers are saved at once and the view is
    // deleted later, after this callback has returned.
    if (event != OBS_FRONTEND_EVENT_EXIT)
        return;
    view->SaveStickerJson();
    view->deleteLater();
}

// Stores the source's address as a number shared by the labels of the whole process;
// sourcePointer() turns it back. The last clicked label loses its highlight, since that click
// belonged to the previous source.
void TVCGipyStickerView::SetSourcePointer(QWidget *, obs_source_t *source)
{
    MovieLabel::setSourcePointer(quint64(reinterpret_cast<uintptr_t>(source)));
    if (MovieLabel *last = MovieLabel::lastClicked())
        last->SetClicked(false);
}

obs_source_t *TVCGipyStickerView::sourcePointer() const
{
    return reinterpret_cast<obs_source_t *>(uintptr_t(MovieLabel::sourcePointer()));
}

void TVCGipyStickerView::startWebHandler()
{
    // Created without a parent, because Qt does not move an object that has one to another thread.
    m_handler = new GiphyWebHandler;
    connect(m_handler, &GiphyWebHandler::FetchResult, this, &TVCGipyStickerView::requestRespon);
    connect(m_handler, &GiphyWebHandler::FetchError, this, &TVCGipyStickerView::OnFetchError);
    connect(m_handler, &GiphyWebHandler::LoadingVisible, this, &TVCGipyStickerView::OnLoadingVisible);
    connect(m_handler, &GiphyWebHandler::networkAccssibleChanged, this, &TVCGipyStickerView::OnNetworkAccessibleChanged);
    m_handler->moveToThread(&m_thread);
    // The handler lives in the worker thread, so its deletion is tied to the end of that thread
    // instead of being done by the view.
    connect(&m_thread, &QThread::finished, m_handler, &QObject::deleteLater);
    // With a direct connection the lambda runs inside the new thread, which it must, because
    // os_set_thread_name names the thread that calls it.
    connect(&m_thread, &QThread::started, m_handler, [] {
        os_set_thread_name("GiphyWebHandleThread");
        tvc_info(false, kModule, __FILE__, __LINE__, -1, "Thread is started. [%s : %u]", "GiphyWebHandleThread",
                 unsigned(__LINE__));
    }, Qt::DirectConnection);
    m_thread.start(QThread::InheritPriority);
}

// ---- responses

void TVCGipyStickerView::requestRespon(ResponData data)
{
    if (tvc_get_app_exiting() || !data.taskData.target)
        return;
    if (m_toast)
        m_toast->HideMsg();
    if (data.taskData.target == m_trending) {
        // The offset has to be higher than the last one accepted, so repeated and late pages are
        // dropped. After a page at offset 20, another one at 20 or at 0 is ignored until
        // resetTrendingOffset is called.
        if (data.offset <= g_trendingOffset) {
            tvc_info(false, kModule, __FILE__, __LINE__, -1,
                     "trending list error paganation data respon, last offset=%d,current offset=%d",
                     int(g_trendingOffset), data.offset);
            return;
        }
        g_trendingOffset = data.offset;
        // Offset 0 starts the list over: an empty first page shows the no-data page, and otherwise
        // that page is hidden. Old labels and the old count go before new ones are added.
        if (data.offset == 0) {
            m_trending->setNoDataTipText(text("main.giphy.list.noData"));
            m_trending->setNoDataPageVisible(data.data.isEmpty());
            clearLabels(m_trending);
            m_trending->clearItemCount();
        }
        if (!data.data.isEmpty()) {
            // This sum is also the offset of the next page: offset 20 with 20 stickers makes the
            // next request start at 40.
            m_trending->setItemCount(data.offset + data.count);
            // Queued so that the labels are built from the event loop, starting with index 0.
            QMetaObject::invokeMethod(this, "CreateMovieLabels", Qt::QueuedConnection,
                                      Q_ARG(QVector<GiphyData>, data.data), Q_ARG(int, 0),
                                      Q_ARG(int, data.data.size()));
        }
        return;
    }
    if (data.taskData.target == m_search)
        QCoreApplication::postEvent(this, new AddStickerEvent(data));
}

// Adds one label and queues itself for the next index, so painting and input get their turn
// between labels. The conditions are tested again on each pass because the list or the
// application's state may have changed meanwhile. With total = 3 it runs for the indices 0, 1 and
// 2, and the last pass updates the layout.
void TVCGipyStickerView::CreateMovieLabels(QVector<GiphyData> datas, int index, int total)
{
    if (tvc_get_app_exiting() || index < 0 || index >= total || index >= datas.size() || !m_trending)
        return;
    addLabel(m_trending, datas.at(index), false);
    if (index + 1 < total)
        QMetaObject::invokeMethod(this, "CreateMovieLabels", Qt::QueuedConnection, Q_ARG(QVector<GiphyData>, datas),
                                  Q_ARG(int, index + 1), Q_ARG(int, total));
    else
        flowOf(m_trending)->update();
}

bool TVCGipyStickerView::event(QEvent *event)
{
    if (event->type() == QEvent::Type(kAddStickerEvent)) {
        // The event type alone tells that the cast is valid, so an event of another class must not
        // use kAddStickerEvent.
        searchResponse(static_cast<AddStickerEvent *>(event)->response);
        event->accept();
        return true;
    }
    return TVCDialogView::event(event);
}

void TVCGipyStickerView::searchResponse(const ResponData &data)
{
    // Cancelling clears m_searchActive, so a response that arrives afterwards does not bring the
    // search list back.
    if (!m_searchActive || !m_search)
        return;
    if (m_trending && m_trending->isVisible())
        m_trending->hide();
    m_searchMode = true;
    m_cancel->show();
    m_popup->hide();
    placeSearchList();
    m_search->show();
    m_search->raise();
    tvc_info(false, kModule, __FILE__, __LINE__, -1, "request search '%s' data size=%d",
             data.taskData.keyword.toUtf8().constData(), int(data.data.size()));
    // The first page replaces the previous results. Setting the offset to -1 here lets this same
    // page pass the order check below, as 0 is greater than -1.
    if (data.offset == 0) {
        m_newSearch = true;
        m_search->setNoDataTipText(text("main.giphy.list.noSearchResult"));
        m_search->setNoDataPageVisible(data.data.isEmpty());
        m_search->clearItemCount();
        clearLabels(m_search);
        m_searchOffset = -1;
    }
    // Returns before the history is touched, so a keyword without results is not added to it here.
    if (data.data.isEmpty())
        return;
    // Same rule as for trending, but with an offset kept per view: a page must lie beyond the last
    // accepted one.
    if (data.offset <= m_searchOffset) {
        tvc_info(false, kModule, __FILE__, __LINE__, -1,
                 "search list error paganation data respon, last offset=%d,current offset=%d", m_searchOffset,
                 data.offset);
        return;
    }
    m_searchOffset = data.offset;
    m_search->setItemCount(data.offset + data.count);
    if (!data.taskData.keyword.isEmpty()) {
        m_popup->addHistory(data.taskData.keyword);
        AddHistory(data.taskData.keyword, false);
    }
    m_newSearch = false;
    for (const GiphyData &sticker : data.data) {
        // Creating many labels takes time, so the exit flag is checked before each one.
        if (tvc_get_app_exiting())
            break;
        addLabel(m_search, sticker, false);
    }
}

void TVCGipyStickerView::OnFetchError(RequestTaskData task, RequestErrorInfo errorInfo)
{
    if (!task.target)
        return;
    m_popup->hide();
    QString message;
    if (errorInfo.errorType == 0) {
        message = text("main.giphy.network.request.timeout");
    } else if (errorInfo.errorType == 1) {
        // Codes 1 to 3 get the network message. Another code shows only a toast and leaves the
        // list as it is, without an error page.
        if (errorInfo.networkError >= 1 && errorInfo.networkError <= 3) {
            message = text("main.giphy.network.toast.error");
        } else {
            ShowToast(text("main.giphy.network.unknownError"));
            return;
        }
    }
    // A trending error covers its list with a retry page. A search error does so only if the
    // search list is already visible; when a first search fails that list is still hidden, and a
    // toast is used.
    if (task.target == m_trending)
        showNetworkError(m_trending, message);
    else if (task.target == m_search && m_search->isVisible())
        showNetworkError(m_search, message);
    else
        ShowToast(message);
}

// Accepts null, so callers may pass lists that have not been created.
void TVCGipyStickerView::showNetworkError(ScrollAreaWithNoDataTip *list, const QString &message)
{
    if (!list)
        return;
    list->setNoDataTipText(message);
    list->setNetworkErrorPageVisible(true);
}

void TVCGipyStickerView::OnLoadingVisible(RequestTaskData task, bool visible)
{
    if (!task.target)
        return;
    // During a first search the search list is still hidden, so the loading layer is shown on the
    // trending list if there is one.
    if (task.target == m_trending)
        m_trending->setLoading(visible);
    else if (task.target == m_search)
        (m_search->isVisible() ? m_search : m_trending ? m_trending : m_search)->setLoading(visible);
}

// Losing the network covers each existing list with the error page. Its return only hides the
// toast; the pages stay until a retry or a new response removes them.
void TVCGipyStickerView::OnNetworkAccessibleChanged(bool accessible)
{
    m_accessible = accessible;
    if (accessible) {
        if (m_toast)
            m_toast->HideMsg();
        return;
    }
    for (ScrollAreaWithNoDataTip *list : {m_recent, m_trending, m_search})
        showNetworkError(list, text("main.giphy.network.toast.error"));
}

// ---- search

void TVCGipyStickerView::OnSearchTigger(QString keyword)
{
    if (keyword.isEmpty())
        return;
    m_popup->hide();
    // Tested before any search state changes, so a search tried while offline leaves the current
    // view as it is.
    if (!networkAccessible()) {
        ShowToast(text("main.giphy.network.toast.error"));
        return;
    }
    // Tasks left from earlier input are cleared before the new search. The handler is null until
    // the first show.
    if (m_handler)
        m_handler->postClearTask();
    m_searchActive = true;
    uiStep("Search line edit tiggered");
    // simplified() trims the ends and joins inner whitespace: "  cat   dog " becomes "cat dog".
    m_keyword = keyword.simplified();
    ensureList(3);
    m_newSearch = true;
    // The request follows after 500 ms, and another trigger within that time restarts the wait.
    m_searchStartTimer.start();
}

void TVCGipyStickerView::OnSearchMenuRequested(bool show)
{
    if (!m_popup)
        return;
    if (!show) {
        m_popup->hide();
        return;
    }
    // The popup is a child of the view, so the lower left corner of the field is converted to the
    // view's coordinates.
    const QPoint corner = m_searchField->mapTo(this, QPoint(0, m_searchField->height()));
    m_popup->showAt(corner, m_searchField->width());
    m_popup->raise();
}

void TVCGipyStickerView::on_btn_cancel_clicked()
{
    uiStep("Search cancel button");
    // Brings back and reloads the list of the tab that was open below the search, then resets the
    // search state.
    if (m_currentTab == 2) {
        if (m_trending)
            m_trending->show();
        if (networkAccessible() && m_trending)
            retry(m_trending);
    } else if (m_currentTab == 1) {
        retry(m_recent);
    }
    // From here on late search responses are dropped, and clearing the keyword below stops further
    // pages.
    m_searchActive = false;
    m_searchMode = false;
    m_cancel->hide();
    m_searchField->clear();
    m_searchOffset = -1;
    m_keyword.clear();
    if (m_search) {
        m_search->hide();
        m_search->clearItemCount();
        clearLabels(m_search);
    }
    // Showing the toast again moves it: with m_searchMode now false, ShowToast places it below the
    // tab row and no longer on the search list.
    if (m_toast && m_toast->isVisible())
        ShowToast(m_toast->GetMessage());
}

// Starts 13 scaled pixels below the search field and fills the rest of the view, except for one
// scaled pixel at the left, right and bottom.
void TVCGipyStickerView::placeSearchList()
{
    if (!m_search)
        return;
    const int y = m_searchField->mapTo(this, QPoint(0, m_searchField->height())).y() + TVCDpiHelper::calculate(this, 13);
    m_search->setGeometry(TVCDpiHelper::calculate(this, 1), y, width() - TVCDpiHelper::calculate(this, 2),
                          height() - y - TVCDpiHelper::calculate(this, 1));
}

// ---- applying

void TVCGipyStickerView::OriginalDownload(GiphyData taskData, QString fileName, QVariant extra)
{
    // Reached from labels of the trending and search lists, so rebuilding the recent list at once
    // does not remove the label that sent the signal.
    emit StickerApply(fileName, taskData, extra);
    if (AddRecent(taskData))
        RefreshRecentList();
}

void TVCGipyStickerView::OriginalDownLoadFailed()
{
    ShowToast(networkAccessible() ? text("main.giphy.network.download.faild") : text("main.giphy.network.toast.error"));
}

// Rebuilds the list in the order of the store. The stale flag may be cleared even without a list,
// because OnTabClicked fills a newly created one in any case.
void TVCGipyStickerView::RefreshRecentList()
{
    m_recentStale = false;
    if (!m_recent)
        return;
    clearLabels(m_recent);
    const QList<GiphyData> recent = m_store.recent();
    if (recent.isEmpty()) {
        m_recent->setNoDataTipText(text("main.giphy.list.noData"));
        m_recent->setNoDataPageVisible(true);
        return;
    }
    m_recent->hidePage();
    for (const GiphyData &data : recent)
        addLabel(m_recent, data, true);
}

// ---- tabs and retries

void TVCGipyStickerView::OnTabClicked(int index)
{
    if (index == 1) {
        // Has to be read before ensureList, which creates the list and would make it look as if it
        // had existed all along.
        const bool created = !m_recent;
        ensureList(1)->show();
        if (m_trending)
            m_trending->hide();
        if (created || m_recentStale)
            RefreshRecentList();
        uiStep("Recent Tab");
        m_currentTab = 1;
    } else if (index == 2) {
        const bool created = !m_trending;
        ensureList(2)->show();
        if (m_recent)
            m_recent->hide();
        // The fill waits for the next event loop pass, so the new list can get its size from the
        // layout first; CalculateGrid depends on that size.
        if (created || m_trendingStale)
            QTimer::singleShot(0, this, [this] { FillTrendingList(); });
        uiStep("Trending Tab");
        m_currentTab = 2;
    } else {
        return;
    }
    // Comes after the tab switch, so the error page covers the list that has just been shown or
    // refilled.
    if (!networkAccessible())
        showNetworkError(index == 1 ? m_recent : m_trending, text("main.giphy.network.toast.error"));
    if (auto *app = TVCApplication::Get(); app && app->GlobalConfig()) {
        config_set_int(app->GlobalConfig(), WindowConfigEnum::featureName(kFeatureId).toUtf8().constData(), "tabIndex",
                       index);
        // Saves at once, so the chosen tab is on disk without waiting for the application to exit.
        config_save(app->GlobalConfig());
    }
}

// Reloads one list and marks the other tab's list stale, so that it is refilled when its tab is
// next clicked. A null list ends without a reload.
void TVCGipyStickerView::retry(ScrollAreaWithNoDataTip *list)
{
    uiStep("retry button");
    if (!networkAccessible()) {
        ShowToast(text("main.giphy.network.toast.error"));
        return;
    }
    if (list && list == m_recent) {
        m_recent->hidePage();
        if (m_trending)
            m_trending->hidePage();
        RefreshRecentList();
        m_trendingStale = true;
    } else if (list && list == m_trending) {
        m_trending->hidePage();
        FillTrendingList();
        m_recentStale = true;
    } else if (list && list == m_search) {
        m_search->hidePage();
        FillSearchList(0);
        // Also reloads the tab list below the search. This goes only one level deep, because the
        // list passed is never the search list.
        retry(m_currentTab == 1 ? m_recent : m_trending);
    }
}

// One toast object is reused. Calling this again with the toast's own message is how other methods
// move and resize it after a change of layout.
void TVCGipyStickerView::ShowToast(const QString &message)
{
    if (!m_toast)
        m_toast = new TVCToastMsgFrame(this);
    const int margin = TVCDpiHelper::calculate(this, 10);
    const QPoint position = m_searchMode && m_search ? m_search->mapTo(this, QPoint(margin, margin))
                                                     : m_head->mapTo(this, QPoint(margin, m_head->height() + margin));
    m_toast->move(position);
    m_toast->SetMessage(message);
    m_toast->SetShowWidth(width() - 2 * margin);
    m_toast->ShowMsg();
}

// ---- window events

void TVCGipyStickerView::showEvent(QShowEvent *event)
{
    emit ShowModeChanged(kFeatureId, true);
    TVCDialogView::showEvent(event);
    if (!m_firstShow)
        return;
    m_firstShow = false;
    // Comes before the tab is opened, because filling the trending list needs the handler.
    startWebHandler();
    GiphyDownloader::instance()->Start();
    m_trendingTab->setChecked(true);
    // setChecked does not emit idClicked, so the tab's handler is called by hand, and only after
    // this show event has finished.
    QTimer::singleShot(0, this, [this] { OnTabClicked(2); });
}

void TVCGipyStickerView::hideEvent(QHideEvent *event)
{
    TVCDialogView::hideEvent(event);
    // Hiding the panel ends a search, so the next show begins with the tab's own list.
    if (m_searchMode)
        on_btn_cancel_clicked();
    emit ShowModeChanged(kFeatureId, false);
}

void TVCGipyStickerView::closeEvent(QCloseEvent *event)
{
    // Closing only hides the view. Its lists, settings and worker thread stay for the next show,
    // and it is deleted when the frontend exits.
    hide();
    event->ignore();
}

void TVCGipyStickerView::resizeEvent(QResizeEvent *event)
{
    TVCDialogView::resizeEvent(event);
    // The popup, the search list and the toast are in no layout, so they are moved by hand at each
    // resize. Requesting more stickers waits for the timer, until the size has been stable for 500
    // ms.
    if (m_popup && m_popup->isVisible()) {
        m_popup->setContentWidth(m_searchField->width());
        m_popup->move(m_searchField->mapTo(this, QPoint(0, m_searchField->height())));
    }
    if (m_search && m_search->isVisible())
        placeSearchList();
    if (m_toast && m_toast->isVisible())
        ShowToast(m_toast->GetMessage());
    m_resizeTimer.start();
}

void TVCGipyStickerView::mousePressEvent(QMouseEvent *event)
{
    // The popup's geometry and the event position are both in the view's coordinates, so they can
    // be compared directly. A press outside the popup closes it.
    if (m_popup && m_popup->isVisible() && !m_popup->geometry().contains(event->pos()))
        m_popup->hide();
    TVCDialogView::mousePressEvent(event);
}
