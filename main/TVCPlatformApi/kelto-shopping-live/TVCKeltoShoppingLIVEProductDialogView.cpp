/*
 * Runs a dialog where products are picked from three tabs: recent ones, those of a chosen store,
 * and search results. A load clears the tab's rows, asks the API, and the reply sets the page
 * state, takes pooled rows and arms the loading of the next page. The tabs share one selection, so
 * a change made on one page is copied to matching rows on the others. Store and product searches
 * carry a sequence number, and a reply with an outdated number is dropped. OK may first strip
 * products from the selection; once the dialog is closing, replies add no more rows.
 */
#include "TVCKeltoShoppingLIVEProductDialogView.h"

#include "TVCAlertView.h"
#include "TVCKeltoShoppingLIVEDataManager.h"
#include "TVCKeltoShoppingLIVEProductImageView.h"
#include "TVCKeltoShoppingLIVEProductItemView.h"
#include "TVCKeltoShoppingLIVESearchKeywordItemView.h"
#include "TVCKeltoShoppingLIVEStoreNameList.h"
#include "TVCLoadingView.h"
#include "TVCNetworkMonitor.h"
#include "TVCPlatformKeltoShoppingLIVE.h"
#include "TVCShoppingConsentDialogs.h"
#include "TVCVarnoData.h"
#include "VScrollArea.h"
#include "frontkit-channels.h"
#include "frontkit-interface.h"
#include "frontkit-mainwindow.h"
#include "frontkit.h"
#include "live-objects.h"
#include "log-setup.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <limits>

namespace {

const char *kModule = "TVCKeltoShoppingLIVE/ProductManager";

// The context is spelled out because a free function has no tr() of its own, and it must match the
// one in the translation files. Where no translation exists Qt returns the key itself, so a
// mistyped key shows up as raw text in the dialog.
QString text(const char *key)
{
    return QCoreApplication::translate("TVCKeltoShoppingLIVEProductDialogView", key);
}

bool internetAvailable()
{
    return TVCNetworkMonitor::Instance()->IsInternetAvailable();
}

// Handed to the API calls beside `this`, as the test for whether the dialog that asked still
// exists when the reply arrives.
bool alive(const QObject *object)
{
    return tvc_object_is_valid(object);
}

void step(const char *control)
{
    TVC_UI_STEP(kModule, control, "Click");
}

// Decides between the two kinds of search in searchProducts. The test is case-sensitive and looks
// at the very start, so a text with a leading space or without a scheme is searched as a tag.
bool isAddress(const QString &text)
{
    return text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://"));
}

// The object name is more than a label: style sheets select on it, and connectSlotsByName finds
// the on_<name>_<signal> slots through it. Renaming a widget here silently disconnects its slot
// unless the slot is renamed too.
template<typename W> W *named(const char *name, QWidget *parent)
{
    auto *widget = new W(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel *label(const char *name, const QString &value, QWidget *parent)
{
    auto *widget = named<QLabel>(name, parent);
    widget->setText(value);
    return widget;
}

QPushButton *button(const char *name, const QString &value, QWidget *parent)
{
    auto *widget = named<QPushButton>(name, parent);
    widget->setText(value);
    return widget;
}

// A state widget: a tip and, when given, a retry button under it.
QWidget *stateWidget(const char *name, QLabel **tip, const char *tipName, const QString &tipText, QPushButton **retry,
                     const char *retryName, QWidget *parent)
{
    auto *widget = named<QWidget>(name, parent);
    auto *column = new QVBoxLayout(widget);
    // This stretch and the equal one at the end keep the tip and its button vertically centred in
    // whatever height the page gives.
    column->addStretch(1);
    // The local variable hides the helper of the same name from here on, hence the :: in front of
    // the call.
    QLabel *label = ::label(tipName, tipText, widget);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    column->addWidget(label);
    // Callers that never change the text pass null and leave the label to its parent.
    if (tip)
        *tip = label;
    // Null means a state without a retry, and retryName is then not read, so it may be null as
    // well.
    if (retry) {
        *retry = button(retryName, text("Retry"), widget);
        column->addWidget(*retry, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return widget;
}

// Sets both directions in one pass: members of `shown` become visible and the rest of `all` is
// hidden. A widget missing from `all` is left as it was, so a new state widget has to be added to
// the caller's full list, or it stays on screen beside the next state.
void showOnly(const QList<QWidget *> &all, const QList<QWidget *> &shown)
{
    for (QWidget *widget : all)
        widget->setVisible(shown.contains(widget));
}

} // namespace

// The order of the steps matters: the form must exist before slots are connected by name, and the
// search tab must be hidden, where it does not apply, before the keywords are filled and the first
// tab is chosen. The given products become the starting selection, so rows loaded here already
// show them as added.
TVCKeltoShoppingLIVEProductDialogView::TVCKeltoShoppingLIVEProductDialogView(TVCPlatformKeltoShoppingLIVE *platform_,
                                                                             const QList<ProductInfo> &products,
                                                                             bool isLiving_, bool isPlanning_,
                                                                             QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCDialogView(parent, dpiHelper), platform(platform_), selection(products), isLiving(isLiving_),
      isPlanning(isPlanning_)
{
    setObjectName(QStringLiteral("TVCKeltoShoppingLIVEProductDialogView"));
    dpiHelper.setCss(this, QList<QByteArray>{"TVCDialogView", "TVCKeltoShoppingLIVEProductDialogView"});
    dpiHelper.setFixedSize(this, QSize(580, 650));
    dpiHelper.updateCssWithParent(this);
    setWindowTitle(text("KeltoShoppingLive.ProductDialog.Title"));
    buildForm();
    // Finds children by object name, so it has to follow buildForm(); a widget created later would
    // get no slot. The three tab buttons are connected by hand further down because they share
    // chooseTab().
    QMetaObject::connectSlotsByName(this);
    // Enter in a search field never presses OK.
    for (QPushButton *child : findChildren<QPushButton *>()) {
        child->setAutoDefault(false);
        child->setDefault(false);
    }
    // These three filters work together to shorten a long store name and to open the store list;
    // see eventFilter().
    storeWidget->installEventFilter(this);
    storeNameWidget->installEventFilter(this);
    storeNameWidgetSpacer->installEventFilter(this);
    for (QPushButton *child : {recentNoNetRetryButton, storeNoNetButton, searchNoNetButton, storeApiFailedRetryButton,
                               storeSearchNoNetButton, noStalloButton})
        child->setProperty("lang", getLang());
    tvc_flush_style(recentNoNetRetryButton, "lang", getLang());
    for (QScrollArea *area : {recent.area, store.area, search.area, searchKeywordsScrollArea}) {
        dpiHelper.setDynamicContentsMargins(area->widget()->layout(), true);
        // The bar's Show and Hide events tell eventFilter() to recompute the list margins, so that
        // rows keep their width when a list grows past the visible height.
        area->verticalScrollBar()->installEventFilter(this);
    }
    connect(this, &TVCKeltoShoppingLIVEProductDialogView::lineEditSetFocus, this,
            &TVCKeltoShoppingLIVEProductDialogView::focusSearchField);
    connect(this, &TVCKeltoShoppingLIVEProductDialogView::flushLineEditStyle, this,
            &TVCKeltoShoppingLIVEProductDialogView::flushSearchFieldStyles);
    connect(recentButton, &QPushButton::clicked, this, [this]() { chooseTab(RecentTab); });
    connect(storeButton, &QPushButton::clicked, this, [this]() { chooseTab(StoreTab); });
    connect(searchButton, &QPushButton::clicked, this, [this]() { chooseTab(SearchTab); });
    storeSearchBarLineEdit->installEventFilter(this);
    searchSearchBarLineEdit->installEventFilter(this);
    storeSearchBarClearButton->hide();
    searchSearchBarClearButton->hide();
    // Gives the store page a defined state before initStoreList() decides on a better one.
    setStoreState(StoreState::List);

    loadRecentProducts(0);
    initStoreList();
    // Accounts of this type work with their own store alone: initStoreList() gives them a single
    // entry, and recent products of other accounts are filtered out. The hidden state of this
    // button is also what updateSearchKeywords() and the choice of the first tab test.
    if (platform && platform->getStoreAccountType() == 2)
        searchButton->hide();
    updateSearchKeywords(QString(), true);
    updateCountTip();

    TVCKeltoShoppingLIVEDataManager *manager = TVCKeltoShoppingLIVEDataManager::instance();
    const int latest = manager->getLatestUseTab();
    QPushButton *first = recentButton;
    // A number outside 0 to 2, such as -1, is treated as no remembered tab: Recent opens if it has
    // something to show, otherwise My Store. A remembered 2 falls back to My Store when the search
    // tab is hidden. So 2 with a visible search button opens Search, and 7 with no recent products
    // opens My Store.
    if (latest < 0 || latest > 2)
        first = manager->hasRecentProducts() ? recentButton : storeButton;
    else if (latest == 2 && searchButton->isHidden())
        first = storeButton;
    else
        first = latest == 0 ? recentButton : latest == 1 ? storeButton : searchButton;
    // Going through click() runs chooseTab(), which sets the button styles, the page and the
    // remembered tab together.
    first->click();

    // The thumbnails ask again at their new size once the style gives it to them.
    notifyDpiChangedBefore([this](bool firstShow) {
        // On the first show no earlier size exists that would have to be dropped.
        if (firstShow)
            return;
        for (Page *page : {&recent, &store, &search})
            for (Row *row : qAsConst(page->rows))
                row->imageView()->setFixedSize(1, 1);
    });
    // The first call places the dialog, later ones repair what depends on pixel sizes: margins,
    // the shortened store name, field styles and row titles.
    dpiHelper.notifyDpiChanged(this, [this](double, double, bool firstShow) {
        updateListMargins();
        if (firstShow) {
            if (QWidget *owner = parentWidget()) {
                // Centres over the parent in global coordinates. With a parent of 1000 x 800 at
                // (100, 50) and a dialog of 580 x 650, the offset is (210, 75) and the dialog goes
                // to (310, 125).
                const QPoint corner = owner->mapToGlobal(QPoint(0, 0));
                move(corner + QPoint(qRound((owner->width() - width()) / 2.0), qRound((owner->height() - height()) / 2.0)));
            }
            activateWindow();
            return;
        }
        // Queued so that the full name is set after the pending size changes; the name is then
        // shortened afresh by eventFilter() if it no longer fits.
        QMetaObject::invokeMethod(storeNameLabel, "setText", Qt::QueuedConnection, Q_ARG(QString, storeName));
        flushSearchFieldStyles();
        for (Page *page : {&recent, &store, &search})
            for (Row *row : qAsConst(page->rows))
                row->resetTitle();
    });
}

// Rows and keyword views are children of this dialog's contents while they are lent, so the normal
// child deletion would destroy them and the pool could not lend them again. Recycling takes away
// their parent first.
TVCKeltoShoppingLIVEProductDialogView::~TVCKeltoShoppingLIVEProductDialogView()
{
    // Pooled views leave before Qt deletes the children.
    for (Page *page : {&recent, &store, &search}) {
        TVCLoadingView::deleteLoadingView(page->loading);
        TVCLoadNextPage::deleteLoadNextPage(page->nextPage);
        recycleRows(*page);
    }
    TVCLoadingView::deleteLoadingView(storeListLoading);
    TVCKeltoShoppingLIVESearchKeywordItemViewPool::instance().recycleAll(keywordItems, searchKeywordsContentLayout);
}

QString TVCKeltoShoppingLIVEProductDialogView::getLang() const
{
    return tvc_get_current_language();
}

// ---- form

void TVCKeltoShoppingLIVEProductDialogView::buildForm()
{
    QWidget *root = content();
    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *tabWidget = named<QWidget>("tabWidget", root);
    auto *tabs = new QHBoxLayout(tabWidget);
    recentButton = button("recentButton", text("KeltoShoppingLive.ProductDialog.RecentButton"), tabWidget);
    storeButton = button("storeButton", text("KeltoShoppingLive.ProductDialog.StoreButton"), tabWidget);
    searchButton = button("searchButton", text("KeltoShoppingLive.ProductDialog.SearchButton"), tabWidget);
    tabs->addWidget(recentButton);
    tabs->addWidget(storeButton);
    tabs->addWidget(searchButton);
    tabs->addStretch(1);
    column->addWidget(tabWidget);
    column->addWidget(named<QFrame>("hline1", root));
    stackedWidget = named<QStackedWidget>("stackedWidget", root);
    column->addWidget(stackedWidget, 1);

    // Builds the same scrolling list for each of the three pages and stores its parts in the Page,
    // which addRow() and recycleRows() then work on.
    const auto makeList = [](Page &page, const char *areaName, const char *contentName, const char *layoutName,
                             QWidget *parent) {
        page.area = named<VScrollArea>(areaName, parent);
        page.area->setFrameShape(QFrame::NoFrame);
        // Lets the content follow the width of the viewport; without it the rows would keep the
        // content's own size.
        page.area->setWidgetResizable(true);
        page.content = named<QWidget>(contentName, page.area);
        page.layout = new QVBoxLayout(page.content);
        page.layout->setObjectName(QString::fromLatin1(layoutName));
        page.layout->setSpacing(20);
        // Keeps a few rows together at the top instead of spreading them over the free height.
        page.layout->setAlignment(Qt::AlignTop);
        page.area->setWidget(page.content);
    };

    // Recent
    recentPage = named<QWidget>("recentPage", stackedWidget);
    auto *recentColumn = new QVBoxLayout(recentPage);
    recentColumn->setContentsMargins(0, 0, 0, 0);
    // No retry button here: an empty history is not a failure.
    recentEmpty = stateWidget("recentEmpty", &recentEmptyTipsLabel, "recentEmptyTipsLabel",
                              text("KeltoShoppingLive.ProductDialog.Recent.NoProduct"), nullptr, nullptr, recentPage);
    recentScrollAreaWidget = named<QWidget>("recentScrollAreaWidget", recentPage);
    auto *recentBox = new QVBoxLayout(recentScrollAreaWidget);
    recentBox->setContentsMargins(0, 0, 0, 0);
    makeList(recent, "recentScrollArea", "recentContent", "recentContentLayout", recentScrollAreaWidget);
    recentBox->addWidget(recent.area);
    // One widget serves both the missing network and a failed request; setRecentState() exchanges
    // text and style.
    recentNoNet = stateWidget("recentNoNet", &recentNoNetTipsLabel, "recentNoNetTipsLabel", QString(),
                              &recentNoNetRetryButton, "recentNoNetRetryButton", recentPage);
    for (QWidget *widget : {recentEmpty, recentScrollAreaWidget, recentNoNet})
        recentColumn->addWidget(widget);
    stackedWidget->addWidget(recentPage);

    // My store
    storePage = named<QWidget>("storePage", stackedWidget);
    auto *storeColumn = new QVBoxLayout(storePage);
    storeColumn->setContentsMargins(0, 0, 0, 0);
    storeWidget = named<QWidget>("storeWidget", storePage);
    auto *storeLine = new QHBoxLayout(storeWidget);
    storeNameWidgetContainer = named<QWidget>("storeNameWidgetContainer", storeWidget);
    auto *containerLine = new QHBoxLayout(storeNameWidgetContainer);
    containerLine->setContentsMargins(0, 0, 0, 0);
    containerLine->setSpacing(0);
    storeNameWidget = named<QWidget>("storeNameWidget", storeNameWidgetContainer);
    auto *nameLine = new QHBoxLayout(storeNameWidget);
    nameLine->setObjectName(QStringLiteral("horizontalLayout_9"));
    nameLine->setContentsMargins(0, 0, 0, 0);
    nameLine->setSpacing(10);
    storeNameLabel = label("storeNameLabel", QString(), storeNameWidget);
    // Allows the layout to squeeze the label below the width of its text. Otherwise a long name
    // would push the icon out, and the spacer's shrinking to zero could not be used as the sign to
    // shorten it.
    storeNameLabel->setMinimumWidth(1);
    storeNameIconLabel = label("storeNameIconLabel", QString(), storeNameWidget);
    nameLine->addWidget(storeNameLabel);
    nameLine->addWidget(storeNameIconLabel);
    storeNameWidgetSpacer = named<QWidget>("storeNameWidgetSpacer", storeNameWidgetContainer);
    containerLine->addWidget(storeNameWidget);
    // Takes the room left over by the name. Its width reaches zero just when the name needs the
    // whole line.
    containerLine->addWidget(storeNameWidgetSpacer, 1);
    storeLine->addWidget(storeNameWidgetContainer, 1);
    storeSearchBarWidget = named<QWidget>("storeSearchBarWidget", storePage);
    auto *storeBarBox = new QHBoxLayout(storeSearchBarWidget);
    storeSearchBar = named<QFrame>("storeSearchBar", storeSearchBarWidget);
    auto *storeBar = new QHBoxLayout(storeSearchBar);
    storeBar->setSpacing(10);
    storeSearchBarLineEdit = named<QLineEdit>("storeSearchBarLineEdit", storeSearchBar);
    storeSearchBarLineEdit->setPlaceholderText(text("KeltoShoppingLive.ProductDialog.Store.SearchBar.Guide"));
    storeSearchBarClearButton = named<QPushButton>("storeSearchBarClearButton", storeSearchBar);
    storeSearchBarSearchButton = named<QPushButton>("storeSearchBarSearchButton", storeSearchBar);
    storeBar->addWidget(storeSearchBarLineEdit, 1);
    storeBar->addWidget(storeSearchBarClearButton);
    storeBar->addWidget(storeSearchBarSearchButton);
    storeBarBox->addWidget(storeSearchBar);
    storeScrollAreaWidget = named<QWidget>("storeScrollAreaWidget", storePage);
    auto *storeBox = new QVBoxLayout(storeScrollAreaWidget);
    storeBox->setContentsMargins(0, 0, 0, 0);
    makeList(store, "storeScrollArea", "storeContent", "storeContentLayout", storeScrollAreaWidget);
    // Rows on this page come from the one store named above the list, so their own store name is
    // switched off; addRow() reads this flag.
    store.storeNameVisible = false;
    storeBox->addWidget(store.area);
    const QString noNet = text("KeltoShoppingLive.LiveInfo.Product.NoNetTip");
    storeNoNetWidget = stateWidget("storeNoNetWidget", nullptr, "storeNoNetLabel", noNet, &storeNoNetButton,
                                   "storeNoNetButton", storePage);
    storeSearchNoNetWidget = stateWidget("storeSearchNoNetWidget", nullptr, "storeSearchNoNetLabel", noNet,
                                         &storeSearchNoNetButton, "storeSearchNoNetButton", storePage);
    // Shared by "no store" and "stores could not be fetched"; setStoreState() sets the tip and
    // shows the button in the second case alone.
    noStalloWidget = stateWidget("noStalloWidget", &noStalloTipLabel, "noStalloTipLabel", QString(), &noStalloButton,
                                 "noStalloButton", storePage);
    storeApiFailedWidget = stateWidget("storeApiFailedWidget", nullptr, "storeApiFailedTipabel",
                                       text("KeltoShoppingLive.ProductDialog.SearchApiFailed"),
                                       &storeApiFailedRetryButton, "storeApiFailedRetryButton", storePage);
    noStoreSearchResultWidget = stateWidget("noStoreSearchResultWidget", nullptr, "noStoreSearchResultTipLabel",
                                            text("KeltoShoppingLive.ProductDialog.NoSearchResult"), nullptr, nullptr,
                                            storePage);
    noStoreProductsWidget = stateWidget("noStoreProductsWidget", nullptr, "noStoreProductsTipLabel",
                                        text("KeltoShoppingLive.ProductDialog.Store.NoProductTip"), nullptr, nullptr,
                                        storePage);
    // The two bars keep their natural height with stretch 0, and the state widgets get 1. Hidden
    // widgets take no room in a layout, so the state widget on show fills the remainder.
    for (QWidget *widget : {storeWidget, storeSearchBarWidget, storeScrollAreaWidget, storeNoNetWidget,
                            storeSearchNoNetWidget, noStalloWidget, storeApiFailedWidget, noStoreSearchResultWidget,
                            noStoreProductsWidget})
        storeColumn->addWidget(widget, widget == storeWidget || widget == storeSearchBarWidget ? 0 : 1);
    stackedWidget->addWidget(storePage);

    // Search
    searchPage = named<QWidget>("searchPage", stackedWidget);
    auto *searchColumn = new QVBoxLayout(searchPage);
    searchColumn->setContentsMargins(0, 0, 0, 0);
    auto *searchBarWidget = named<QWidget>("searchSearchBarWidget", searchPage);
    auto *searchBarBox = new QHBoxLayout(searchBarWidget);
    searchSearchBar = named<QFrame>("searchSearchBar", searchBarWidget);
    auto *searchBar = new QHBoxLayout(searchSearchBar);
    searchBar->setSpacing(10);
    searchSearchBarLineEdit = named<QLineEdit>("searchSearchBarLineEdit", searchSearchBar);
    searchSearchBarLineEdit->setPlaceholderText(text("KeltoShoppingLive.ProductDialog.Search.SearchBar.Guide"));
    searchSearchBarClearButton = named<QPushButton>("searchSearchBarClearButton", searchSearchBar);
    searchSearchBarSearchButton = named<QPushButton>("searchSearchBarSearchButton", searchSearchBar);
    searchBar->addWidget(searchSearchBarLineEdit, 1);
    searchBar->addWidget(searchSearchBarClearButton);
    searchBar->addWidget(searchSearchBarSearchButton);
    searchBarBox->addWidget(searchSearchBar);
    searchColumn->addWidget(searchBarWidget);
    contentsWidget = named<QWidget>("contentsWidget", searchPage);
    auto *contents = new QVBoxLayout(contentsWidget);
    contents->setContentsMargins(0, 0, 0, 0);
    titleWidget = named<QWidget>("titleWidget", contentsWidget);
    // A plain widget refuses focus by default. startSearch() moves the focus here to take it off
    // the search field.
    titleWidget->setFocusPolicy(Qt::StrongFocus);
    auto *titleLine = new QHBoxLayout(titleWidget);
    searchTitleLabel = label("searchTitleLabel", QString(), titleWidget);
    titleLine->addWidget(searchTitleLabel);
    contents->addWidget(titleWidget);
    searchKeywordsScrollArea = named<VScrollArea>("searchKeywordsScrollArea", contentsWidget);
    searchKeywordsScrollArea->setFrameShape(QFrame::NoFrame);
    searchKeywordsScrollArea->setWidgetResizable(true);
    searchKeywordsContent = named<QWidget>("searchKeywordsContent", searchKeywordsScrollArea);
    searchKeywordsContentLayout = new QVBoxLayout(searchKeywordsContent);
    searchKeywordsContentLayout->setObjectName(QStringLiteral("searchKeywordsContentLayout"));
    searchKeywordsContentLayout->setSpacing(10);
    searchKeywordsContentLayout->setAlignment(Qt::AlignTop);
    searchKeywordsScrollArea->setWidget(searchKeywordsContent);
    contents->addWidget(searchKeywordsScrollArea, 1);
    // The result list lies in the same container as the title and the keyword list, and
    // setSearchState() shows one of the two lists at a time.
    makeList(search, "searchScrollArea", "searchContent", "searchContentLayout", contentsWidget);
    contents->addWidget(search.area, 1);
    searchColumn->addWidget(contentsWidget, 1);
    searchNoNetWidget = stateWidget("searchNoNetWidget", &searchNoNetLabel, "searchNoNetLabel", noNet,
                                    &searchNoNetButton, "searchNoNetButton", searchPage);
    emptySearchResultWidget = stateWidget("emptySearchResultWidget", &emptySearchResultLabel, "emptySearchResultLabel",
                                          QString(), nullptr, nullptr, searchPage);
    searchColumn->addWidget(searchNoNetWidget, 1);
    searchColumn->addWidget(emptySearchResultWidget, 1);
    stackedWidget->addWidget(searchPage);

    auto *bottomWidget = named<QWidget>("bottomWidget", root);
    auto *bottom = new QHBoxLayout(bottomWidget);
    auto *countTipWidget = named<QWidget>("countTipWidget", bottomWidget);
    auto *countLine = new QHBoxLayout(countTipWidget);
    countLine->setContentsMargins(0, 0, 0, 0);
    countTipLabel = label("countTipLabel", QString(), countTipWidget);
    countLine->addWidget(countTipLabel);
    bottom->addWidget(countTipWidget, 1);
    okButton = button("okButton", text("OK"), bottomWidget);
    cancelButton = button("cancelButton", text("Cancel"), bottomWidget);
    bottom->addWidget(okButton);
    bottom->addWidget(cancelButton);
    column->addWidget(bottomWidget);
}

int TVCKeltoShoppingLIVEProductDialogView::currentTab() const
{
    return stackedWidget->currentIndex();
}

// Hands out a copy of the list, not of the rows: the pointers are lent views that go back to the
// pool at the next fresh load of that page.
QList<TVCKeltoShoppingLIVEProductDialogView::Row *> TVCKeltoShoppingLIVEProductDialogView::rowsOf(Tab tab) const
{
    return tab == RecentTab ? recent.rows : tab == StoreTab ? store.rows : search.rows;
}

// `tab` indexes the button list and the page stack alike. The choice is stored at once, so the
// next dialog opens on it however this one is closed.
void TVCKeltoShoppingLIVEProductDialogView::chooseTab(int tab)
{
    step(tab == RecentTab ? "Recent Button" : tab == StoreTab ? "My Store Button" : "Search Button");
    const QList<QPushButton *> buttons{recentButton, storeButton, searchButton};
    for (int i = 0; i < buttons.size(); ++i)
        tvc_flush_style(buttons.at(i), "state", i == tab ? QStringLiteral("current") : QStringLiteral("none"));
    stackedWidget->setCurrentIndex(tab);
    TVCKeltoShoppingLIVEDataManager::instance()->setLatestUseTab(tab);
    // Recent has no search field that could receive the focus.
    if (tab != RecentTab)
        emit lineEditSetFocus();
}

// Looks at the page now showing instead of taking a parameter, so the signal can be emitted
// without knowing the tab. On Recent it does nothing.
void TVCKeltoShoppingLIVEProductDialogView::focusSearchField()
{
    if (stackedWidget->currentIndex() == StoreTab)
        storeSearchBarLineEdit->setFocus(Qt::OtherFocusReason);
    else if (stackedWidget->currentIndex() == SearchTab)
        searchSearchBarLineEdit->setFocus(Qt::OtherFocusReason);
}

// The restyling waits for the event loop so that it runs after the activation or resolution change
// being handled. The field is the context object, so a queued call is dropped if the field is
// destroyed first.
void TVCKeltoShoppingLIVEProductDialogView::flushSearchFieldStyles()
{
    for (QLineEdit *field : {storeSearchBarLineEdit, searchSearchBarLineEdit})
        QMetaObject::invokeMethod(field, [field]() { tvc_flush_style_recursive(field, 0); }, Qt::QueuedConnection);
}

// ---- page states

void TVCKeltoShoppingLIVEProductDialogView::setRecentState(RecentState state)
{
    recentStateValue = state;
    switch (state) {
    case RecentState::List:
        showOnly({recentEmpty, recentScrollAreaWidget, recentNoNet}, {recentScrollAreaWidget});
        break;
    case RecentState::Empty:
        recentEmptyTipsLabel->setText(text("KeltoShoppingLive.ProductDialog.Recent.NoProduct"));
        showOnly({recentEmpty, recentScrollAreaWidget, recentNoNet}, {recentEmpty});
        break;
    case RecentState::NoNet:
    case RecentState::Failed: {
        const bool noNet = state == RecentState::NoNet;
        recentNoNetTipsLabel->setText(noNet ? text("KeltoShoppingLive.LiveInfo.Product.NoNetTip")
                                            : text("KeltoShoppingLive.LiveInfo.ProductInfoUpdateApiFailedTip"));
        tvc_flush_style(recentNoNet, "usingType", noNet ? QStringLiteral("NoNet") : QStringLiteral("GetRecentApiFailed"));
        showOnly({recentEmpty, recentScrollAreaWidget, recentNoNet}, {recentNoNet});
        break;
    }
    }
}

// Each state names the widgets that stay visible. The store line remains in all states that have a
// store, and the search bar remains where typing again can help; NoProducts drops it since there
// is nothing to search in.
void TVCKeltoShoppingLIVEProductDialogView::setStoreState(StoreState state)
{
    storeStateValue = state;
    const QList<QWidget *> all{storeWidget,           storeSearchBarWidget, storeScrollAreaWidget,
                               storeNoNetWidget,      storeSearchNoNetWidget, noStalloWidget,
                               storeApiFailedWidget, noStoreSearchResultWidget, noStoreProductsWidget};
    switch (state) {
    case StoreState::List:
        showOnly(all, {storeWidget, storeSearchBarWidget, storeScrollAreaWidget});
        break;
    case StoreState::NoProducts:
        showOnly(all, {storeWidget, noStoreProductsWidget});
        break;
    case StoreState::NoSearchResult:
        showOnly(all, {storeWidget, storeSearchBarWidget, noStoreSearchResultWidget});
        break;
    case StoreState::ProductsFailed:
        showOnly(all, {storeWidget, storeSearchBarWidget, storeApiFailedWidget});
        break;
    case StoreState::SearchNoNet:
        showOnly(all, {storeWidget, storeSearchBarWidget, storeSearchNoNetWidget});
        break;
    case StoreState::NoNet:
        showOnly(all, {storeNoNetWidget});
        break;
    case StoreState::NoStore:
    case StoreState::StoresFailed: {
        const bool failed = state == StoreState::StoresFailed;
        noStalloTipLabel->setText(failed ? text("KeltoShoppingLive.ProductDialog.Store.SearchStoreApiFailedTip")
                                         : text("KeltoShoppingLive.ProductDialog.Store.NoStoreTip"));
        // on_noStalloButton_clicked() compares this property before it does anything, so the value
        // is part of the logic as well as of the style.
        tvc_flush_style(noStalloButton, "usingType",
                        failed ? QStringLiteral("GetStoreApiFailed") : QStringLiteral("NoStore"));
        showOnly(all, {noStalloWidget});
        // showOnly() works on the enclosing widget and does not touch the button, which therefore
        // needs its own setting. Having no store is an answer, so there is nothing to retry.
        noStalloButton->setVisible(failed);
        break;
    }
    }
}

// `address` tells whether the search was for a web address. It changes the wording of Failed and
// Empty and takes away the retry button in Failed; the other states ignore it.
void TVCKeltoShoppingLIVEProductDialogView::setSearchState(SearchState state, bool address)
{
    searchStateValue = state;
    const QList<QWidget *> all{contentsWidget, searchNoNetWidget, emptySearchResultWidget};
    switch (state) {
    case SearchState::Keywords:
    case SearchState::Results: {
        const bool keywords = state == SearchState::Keywords;
        showOnly(all, {contentsWidget});
        // The two lists share contentsWidget, so after showing the container exactly one of them
        // has to be made visible.
        searchKeywordsScrollArea->setVisible(keywords);
        search.area->setVisible(!keywords);
        searchTitleLabel->setVisible(true);
        searchTitleLabel->setText(keywords ? text("KeltoShoppingLive.ProductDialog.SearchKeywords.Title")
                                           : text("KeltoShoppingLive.ProductDialog.SearchResult.Title"));
        break;
    }
    case SearchState::NoKeywords:
        emptySearchResultLabel->setText(text("KeltoShoppingLive.ProductDialog.NoSearchKeywords"));
        showOnly(all, {emptySearchResultWidget});
        break;
    case SearchState::NoNet:
        searchNoNetLabel->setText(text("KeltoShoppingLive.LiveInfo.Product.NoNetTip"));
        tvc_flush_style(searchNoNetButton, "usingType", QStringLiteral("NoNet"));
        showOnly(all, {searchNoNetWidget});
        // An earlier failed address search may have hidden the button, and showing the parent
        // would not bring it back.
        searchNoNetButton->show();
        break;
    case SearchState::Failed:
        searchNoNetLabel->setText(address ? text("KeltoShoppingLive.ProductDialog.UrlSearchApiFailed")
                                          : text("KeltoShoppingLive.ProductDialog.SearchApiFailed"));
        tvc_flush_style(searchNoNetButton, "usingType", QStringLiteral("SearchApiFailed"));
        showOnly(all, {searchNoNetWidget});
        searchNoNetButton->setVisible(!address);
        break;
    case SearchState::Empty:
        emptySearchResultLabel->setText(address ? text("KeltoShoppingLive.ProductDialog.UrlSearchApiFailed")
                                                : text("KeltoShoppingLive.ProductDialog.NoSearchResult"));
        showOnly(all, {emptySearchResultWidget});
        break;
    }
}

// ---- rows and the selection

qint64 TVCKeltoShoppingLIVEProductDialogView::nextRequestSeq(qint64 &seq)
{
    if (seq <= 0 || seq == std::numeric_limits<qint64>::max())
        seq = 0;
    return ++seq;
}

// Turns one record into a row at the end of the page. The view comes from the pool and may have
// served another product or dialog before, so everything that depends on this page is set again
// here: selection mark, store name, style and click connection.
TVCKeltoShoppingLIVEProductDialogView::Row *TVCKeltoShoppingLIVEProductDialogView::addRow(Page &page,
                                                                                      const ProductInfo &record)
{
    Row *row = TVCKeltoShoppingLIVEProductItemViewPool::instance().take(page.content, platform, record);
    // Points at one of this dialog's Page members, which live as long as the connection's context
    // object, so the lambda may keep the address.
    Page *target = &page;
    // The handle is kept in the row because rows are lent again: a connection that survived into
    // the next loan would report one click twice.
    row->connection = connect(row, &Row::addRemoveButtonClicked, this, [this, target](Row *view, qlonglong no) {
        onAddRemoveButtonClicked(target, view, no);
    });
    row->setAdded(isProductSelected(record.productNo));
    row->setStoreNameVisible(page.storeNameVisible);
    page.layout->addWidget(row);
    tvc_flush_style_recursive(row, -1);
    TVCDpiHelper::updateLayout(row);
    page.rows.append(row);
    // A child added to a visible parent starts out hidden, and recycle() hides the view as well,
    // so showing it must be explicit.
    row->show();
    return row;
}

// Empties page.rows as well, so no pointer to a returned row remains in the page. Called before a
// fresh load and from the destructor.
void TVCKeltoShoppingLIVEProductDialogView::recycleRows(Page &page)
{
    TVCKeltoShoppingLIVEProductItemViewPool::instance().recycleAll(page.rows, page.layout);
}

// Replaces the page's end-of-list watcher with one that runs `load`. After a success callers pass
// the following page, after a failure the same page, so that reaching the end again is the retry.
void TVCKeltoShoppingLIVEProductDialogView::armNextPage(Page &page, const std::function<void()> &load)
{
    TVCLoadNextPage::deleteLoadNextPage(page.nextPage);
    TVCLoadNextPage::newLoadNextPage(page.nextPage, page.area);
    // Queued because `load` begins by deleting the watcher; a direct call would destroy the sender
    // in the middle of its own signal.
    connect(page.nextPage, &TVCLoadNextPage::loadNextPage, this, load, Qt::QueuedConnection);
}

// Products are compared by number alone, since the same product can come from different requests
// with other details changed.
bool TVCKeltoShoppingLIVEProductDialogView::isProductSelected(qint64 productNo) const
{
    for (const ProductInfo &product : selection)
        if (product.productNo == productNo)
            return true;
    return false;
}

// Keeps the order of the selection, which is the order in which the products were added.
QList<qint64> TVCKeltoShoppingLIVEProductDialogView::selectedProductNos() const
{
    QList<qint64> numbers;
    for (const ProductInfo &product : selection)
        numbers.append(product.productNo);
    return numbers;
}

// Removes the first match and returns, as the list shifts after the removal. A number that is not
// selected leaves everything unchanged.
void TVCKeltoShoppingLIVEProductDialogView::deselect(qint64 productNo)
{
    for (int i = 0; i < selection.size(); ++i)
        if (selection.at(i).productNo == productNo) {
            selection.removeAt(i);
            return;
        }
}

// Toggles one product. Removal is tested first so that it still works with a full selection; the
// limit comes next, and the age restriction last. The clicked row is updated directly and the
// other pages through syncItemsAdded().
void TVCKeltoShoppingLIVEProductDialogView::onAddRemoveButtonClicked(Page *page, Row *row, qint64 productNo)
{
    step("Add Or Remove Product Button");
    if (isProductSelected(productNo)) {
        deselect(productNo);
        row->setAdded(false);
        // The clicked page is passed as the source so that it is skipped: its row has just been
        // set.
        syncItemsAdded(page, productNo, false);
    } else if (selection.size() >= kMaxProducts) {
        row->setAdded(false);
        syncItemsAdded(page, productNo, false);
        TVCAlertView::information(this, text("Alert.Title"), text("KeltoShoppingLive.ProductDialog.AddProduct.Limit"),
                                  QDialogButtonBox::Ok, QDialogButtonBox::Ok);
    } else if (!row->info().isMinorPurchasable) {
        TVCAlertView::information(this, text("Alert.Title"), text("keltoshopping.liveinfo.age.restrict.product"),
                                  QDialogButtonBox::Ok, QDialogButtonBox::Ok);
        // Nothing was selected or removed, so the count below needs no refresh.
        return;
    } else {
        selection.append(row->info());
        row->setAdded(true);
        syncItemsAdded(page, productNo, true);
        // Removing before appending keeps a number once and moves it to the end: with 5 and 9
        // stored, adding 5 again gives 9, 5.
        addedNos.removeOne(productNo);
        addedNos.append(productNo);
    }
    updateCountTip();
}

// Brings the mark on the other two pages in line. It stops at the first match on a page, relying
// on a product being listed once per page, and pages without the product are unaffected.
void TVCKeltoShoppingLIVEProductDialogView::syncItemsAdded(const Page *source, qint64 productNo, bool added)
{
    for (Page *page : {&recent, &store, &search}) {
        if (page == source)
            continue;
        for (Row *row : qAsConst(page->rows))
            if (row->productNo() == productNo) {
                row->setAdded(added);
                break;
            }
    }
}

// Has to run after each change of the selection. The tip is hidden at zero, one product takes the
// singular text and two or more the plural, with the number filled in.
void TVCKeltoShoppingLIVEProductDialogView::updateCountTip()
{
    countTipLabel->setVisible(!selection.isEmpty());
    countTipLabel->setText(text(selection.size() <= 1 ? "KeltoShoppingLive.ProductDialog.AddProduct.Count"
                                                      : "KeltoShoppingLive.ProductDialog.AddProduct.Counts")
                               .arg(selection.size()));
}

// ---- Recent

void TVCKeltoShoppingLIVEProductDialogView::on_recentNoNetRetryButton_clicked()
{
    const QString type = recentNoNet->property("usingType").toString();
    step(type == QLatin1String("GetRecentApiFailed") ? "Recent Api Failed Retry Button"
         : type == QLatin1String("NoNet")            ? "Recent No Network Retry Button"
                                                     : "Recent Retry Button");
    loadRecentProducts(0);
}

// Page 0 starts the list afresh, higher pages append to it. The numbers come from the data manager
// in slices of kPageSize, and the API then supplies the records for them.
void TVCKeltoShoppingLIVEProductDialogView::loadRecentProducts(int page)
{
    TVCLoadNextPage::deleteLoadNextPage(recent.nextPage);
    // Checked for the first page alone: with rows already on screen, a lost connection should not
    // replace them with an error page, and a failed request arms a retry instead.
    if (page == 0 && !internetAvailable()) {
        setRecentState(RecentState::NoNet);
        return;
    }
    bool hasMore = false;
    const QList<qint64> numbers = TVCKeltoShoppingLIVEDataManager::instance()->getRecentProductNos(page, kPageSize, hasMore);
    if (page == 0 && numbers.isEmpty()) {
        // The network is asked again because it may have gone in the meantime, and "no products"
        // would then mislead.
        setRecentState(internetAvailable() ? RecentState::Empty : RecentState::NoNet);
        return;
    }
    setRecentState(RecentState::List);
    if (page == 0) {
        TVCLoadingView::newLoadingView(recent.loading, recentPage);
        recent.loading->setObjectName(QStringLiteral("recentProductsLoadingView"));
        // The old rows go back before the request, so the reply finds an empty list and builds it
        // from the start.
        recycleRows(recent);
    }
    TVCKeltoShoppingLIVEAPI::productSearchByProductNos(
        platform, numbers,
        [this, page, hasMore](bool ok, const QList<ProductInfo> &records) {
            onRecentProductsLoaded(ok, records, page == 0, page, hasMore);
        },
        this, alive);
}

// `page` is the page this reply belongs to. A failure asks for it again, a success with more to
// come asks for page + 1.
void TVCKeltoShoppingLIVEProductDialogView::onRecentProductsLoaded(bool ok, QList<ProductInfo> records, bool isFirst,
                                                                   int page, bool hasMore)
{
    // These accounts may use products of their own store account alone, so others are dropped
    // before anything is stored. With records of accounts A, B and A, and A as the own account,
    // two are kept.
    if (platform && platform->getStoreAccountType() == 2) {
        const QString own = platform->getUserInfo().storeAccountNo;
        QList<ProductInfo> kept;
        for (const ProductInfo &record : qAsConst(records))
            if (record.accountNo == own)
                kept.append(record);
        records = kept;
    }
    TVCLoadingView::deleteLoadingView(recent.loading);
    // Tested after the loading view is removed, so that view goes in any case, but before rows are
    // taken from the pool for a dialog about to end.
    if (closing)
        return;
    if (!ok) {
        if (isFirst)
            setRecentState(RecentState::Failed);
        else
            armNextPage(recent, [this, page]() { loadRecentProducts(page); });
        return;
    }
    if (isFirst)
        recentProducts = records;
    else
        recentProducts += records;
    updateRecentItems();
    // hasMore was decided before the account filter, so loading goes on even when few or none of
    // this page's records were kept.
    if (hasMore)
        armNextPage(recent, [this, page]() { loadRecentProducts(page + 1); });
}

// Makes the rows match recentProducts with as few changes as possible. With 30 rows and 45
// products, the first 30 rows are filled again in place and 15 are added; with fewer products than
// rows, the surplus is returned from the end.
void TVCKeltoShoppingLIVEProductDialogView::updateRecentItems()
{
    const int n = int(recentProducts.size());
    const int held = int(recent.rows.size());
    for (int i = 0; i < qMin(n, held); ++i) {
        Row *row = recent.rows.at(i);
        row->setInfo(platform, recentProducts.at(i));
        // A reused row may now stand for another product, so its mark must be worked out again
        // from the selection.
        row->setAdded(isProductSelected(recentProducts.at(i).productNo));
        row->setStoreNameVisible(true);
    }
    auto &pool = TVCKeltoShoppingLIVEProductItemViewPool::instance();
    if (n > held) {
        // Free views count towards the demand: with 15 rows needed and 4 free, 11 are created.
        pool.preallocate(n - held, true);
        for (int i = held; i < n; ++i)
            addRow(recent, recentProducts.at(i));
    }
    while (recent.rows.size() > n) {
        Row *row = recent.rows.takeLast();
        recent.layout->removeWidget(row);
        pool.recycle(row);
    }
    recent.content->adjustSize();
    // The final state depends on what is left after filtering, so a successful reply can still end
    // in Empty.
    setRecentState(recent.rows.isEmpty() ? RecentState::Empty : RecentState::List);
}

// ---- My store

void TVCKeltoShoppingLIVEProductDialogView::initStoreList()
{
    TVCKeltoShoppingLIVEDataManager *manager = TVCKeltoShoppingLIVEDataManager::instance();
    if (platform && platform->getStoreAccountType() == 2) {
        storeList = {{platform->getUserInfo().broadcasterId, platform->getUserInfo().nickname}};
    } else if (manager->isStalloInfoValid()) {
        storeList = {{manager->getStalloStoreId(), manager->getStalloStoreName()}};
    } else if (internetAvailable()) {
        loadStoreList();
    }
    updateStorePage(false);
}

// Used for the first load and by both store retry buttons. The reply replaces the list as a whole,
// also on failure, so stale stores cannot stay selectable beside an error message.
void TVCKeltoShoppingLIVEProductDialogView::loadStoreList()
{
    TVCLoadingView::newLoadingView(storeListLoading, storePage);
    storeListLoading->setObjectName(QStringLiteral("storeProductsLoadingView"));
    TVCKeltoShoppingLIVEAPI::getSelectiveAccountStores(
        platform,
        [this](bool ok, const QList<TVCKeltoShoppingLIVEAPI::GetSelectiveAccountStore> &stores) {
            TVCLoadingView::deleteLoadingView(storeListLoading);
            storeList.clear();
            if (ok)
                for (const auto &entry : stores)
                    storeList.append({entry.channelNo, entry.channelName});
            updateStorePage(!ok);
        },
        this, alive);
}

// `apiFailed` matters only when the list is empty, to tell a failed request from an account
// without stores. A missing network takes precedence over both. With stores present, one is chosen
// and its products are searched.
void TVCKeltoShoppingLIVEProductDialogView::updateStorePage(bool apiFailed)
{
    // The icon marks the name as a drop list, which eventFilter() opens from two stores upwards.
    storeNameIconLabel->setVisible(storeList.size() > 1);
    if (storeList.isEmpty()) {
        setStoreState(!internetAvailable() ? StoreState::NoNet : apiFailed ? StoreState::StoresFailed
                                                                           : StoreState::NoStore);
        return;
    }
    const QString latest = TVCKeltoShoppingLIVEDataManager::instance()->getLatestStoreId();
    // The first store is the fallback. With stores A and B and B remembered, B is chosen; if the
    // remembered store is no longer listed, A is. The fallback is not stored, so the remembered
    // choice stands until the user picks another.
    auto chosen = storeList.first();
    for (const auto &entry : qAsConst(storeList))
        if (!entry.first.isEmpty() && entry.first == latest) {
            chosen = entry;
            break;
        }
    storeId = chosen.first;
    storeName = chosen.second;
    storeNameLabel->setText(storeName);
    setStoreState(StoreState::List);
    // Uses the text already in the field, so a retry after a failure keeps what was typed.
    searchStoreProducts(storeSearchBarLineEdit->text(), 0);
}

// Called from the drop list. A new store starts without a keyword, since the old one was meant for
// another store's products.
void TVCKeltoShoppingLIVEProductDialogView::onStoreSelected(const QString &id, const QString &name)
{
    step("Store Name Drop List Button");
    storeId = id;
    storeName = name;
    storeNameLabel->setText(name);
    TVCKeltoShoppingLIVEDataManager::instance()->setLatestStoreId(id);
    // Clearing would otherwise emit textChanged and start a second search; the clear button and
    // the search are therefore handled by hand below.
    const QSignalBlocker blocker(storeSearchBarLineEdit);
    storeSearchBarLineEdit->clear();
    storeSearchBarClearButton->hide();
    searchStoreProducts(storeSearchBarLineEdit->text(), 0);
}

// Page 0 replaces the list, later pages extend it. The keyword and page go into the reply's lambda
// by value, because the field may hold a different text by then.
void TVCKeltoShoppingLIVEProductDialogView::searchStoreProducts(const QString &keyword, int page)
{
    TVCLoadNextPage::deleteLoadNextPage(store.nextPage);
    if (page == 0) {
        TVCLoadingView::newLoadingView(store.loading, storeScrollAreaWidget);
        store.loading->setObjectName(QStringLiteral("storeProductsLoadingView"));
        recycleRows(store);
        setStoreState(StoreState::List);
        if (!internetAvailable()) {
            TVCLoadingView::deleteLoadingView(store.loading);
            setStoreState(StoreState::SearchNoNet);
            return;
        }
    }
    // Taken for later pages too, so a new search also invalidates a next-page request that is
    // still under way.
    const qint64 seq = nextRequestSeq(storeSearchSeq);
    TVCKeltoShoppingLIVEAPI::storeChannelProductSearch(
        platform, storeId, keyword, page, kPageSize,
        [this, keyword, page, seq](bool ok, const QList<ProductInfo> &records, bool hasNext, int replyPage) {
            onStoreProductsLoaded(ok, records, hasNext, replyPage, page == 0, keyword, page, seq);
        },
        this, alive);
}

// `page` is the page that was asked for and `replyPage` the one the reply names. The first is used
// to repeat a failed request, the second for the following one.
void TVCKeltoShoppingLIVEProductDialogView::onStoreProductsLoaded(bool ok, const QList<ProductInfo> &records,
                                                                  bool hasNext, int replyPage, bool isFirst,
                                                                  const QString &keyword, int page, qint64 seq)
{
    // Must come before the loading view is removed: with a newer search running, that view belongs
    // to it.
    if (seq != storeSearchSeq)
        return; // a later search answers for itself
    TVCLoadingView::deleteLoadingView(store.loading);
    if (!ok) {
        if (isFirst)
            setStoreState(StoreState::ProductsFailed);
        else
            armNextPage(store, [this, keyword, page]() { searchStoreProducts(keyword, page); });
        return;
    }
    // An empty first page is told apart by keyword: without one the store has no products, with
    // one nothing matched. An empty later page just ends the list, as no further loading is armed.
    if (records.isEmpty()) {
        if (isFirst)
            setStoreState(keyword.isEmpty() ? StoreState::NoProducts : StoreState::NoSearchResult);
        return;
    }
    setStoreState(StoreState::List);
    // Makes the missing views in one go; free ones in the pool are subtracted from the number.
    TVCKeltoShoppingLIVEProductItemViewPool::instance().preallocate(int(records.size()), true);
    if (closing)
        return;
    for (const ProductInfo &record : records)
        addRow(store, record);
    store.content->adjustSize();
    if (hasNext)
        armNextPage(store, [this, keyword, replyPage]() { searchStoreProducts(keyword, replyPage); });
}

// This field searches while typing, unlike the one on the search tab. Typing "ab" sends two
// requests, and the sequence number makes the answer to "a" go unused once "ab" has been asked.
void TVCKeltoShoppingLIVEProductDialogView::on_storeSearchBarLineEdit_textChanged(const QString &value)
{
    storeSearchBarClearButton->setVisible(!value.isEmpty());
    tvc_flush_style(storeSearchBarSearchButton, "inputing", !value.isEmpty() && storeSearchBarLineEdit->hasFocus());
    searchStoreProducts(value, 0);
}

void TVCKeltoShoppingLIVEProductDialogView::on_storeSearchBarClearButton_clicked()
{
    step("My Store Search-Bar Clear Button");
    // Keeps the clearing from starting a search through textChanged; the one below is then the
    // single request.
    const QSignalBlocker blocker(storeSearchBarLineEdit);
    storeSearchBarLineEdit->clear();
    storeSearchBarClearButton->hide();
    searchStoreProducts(QString(), 0);
}

void TVCKeltoShoppingLIVEProductDialogView::on_storeSearchBarSearchButton_clicked()
{
    step("My Store Search-Bar Search Button");
    titleWidget->setFocus(Qt::OtherFocusReason);
    searchStoreProducts(storeSearchBarLineEdit->text(), 0);
}

void TVCKeltoShoppingLIVEProductDialogView::on_storeApiFailedRetryButton_clicked()
{
    step("Store Search Api Failed Retry Button");
    searchStoreProducts(storeSearchBarLineEdit->text(), 0);
}

void TVCKeltoShoppingLIVEProductDialogView::on_storeSearchNoNetButton_clicked()
{
    step("Store Search No Network Retry Button");
    // Offline, the page already shows the right message, so it is left alone instead of flashing
    // the loading view.
    if (internetAvailable())
        searchStoreProducts(storeSearchBarLineEdit->text(), 0);
}

// Here the store list itself is missing, so the stores are fetched first; updateStorePage() then
// goes on to the products.
void TVCKeltoShoppingLIVEProductDialogView::on_storeNoNetButton_clicked()
{
    step("Store No Network Retry Button");
    if (internetAvailable())
        loadStoreList();
}

void TVCKeltoShoppingLIVEProductDialogView::on_noStalloButton_clicked()
{
    // The button is shared with the "no store" state, where there is no request to repeat.
    if (noStalloButton->property("usingType").toString() != QLatin1String("GetStoreApiFailed"))
        return;
    step("Get Store Api Failed Retry Button");
    loadStoreList();
}

// ---- Search

void TVCKeltoShoppingLIVEProductDialogView::on_searchSearchBarLineEdit_textChanged(const QString &value)
{
    searchSearchBarClearButton->setVisible(!value.isEmpty());
    tvc_flush_style(searchSearchBarSearchButton, "inputing", !value.isEmpty() && searchSearchBarLineEdit->hasFocus());
    if (value.isEmpty())
        clearSearch();
}

void TVCKeltoShoppingLIVEProductDialogView::on_searchSearchBarClearButton_clicked()
{
    step("Search Search-Bar Clear Button");
    clearSearch();
}

void TVCKeltoShoppingLIVEProductDialogView::on_searchSearchBarSearchButton_clicked()
{
    step("Search Search-Bar Search Button");
    startSearch();
}

void TVCKeltoShoppingLIVEProductDialogView::on_searchSearchBarLineEdit_returnPressed()
{
    step("My Store Search-Bar Input Edit Enter-Key");
    startSearch();
}

void TVCKeltoShoppingLIVEProductDialogView::on_searchNoNetButton_clicked()
{
    const bool noNet = searchNoNetButton->property("usingType").toString() == QLatin1String("NoNet");
    step(noNet ? "Search No Network Retry Button" : "Search Api Failed Retry Button");
    if (!internetAvailable())
        return;
    // An empty field means there is nothing to search for, so the retry goes back to the keywords.
    // Both branches call the other buttons' handlers and so log those steps too.
    if (searchSearchBarLineEdit->text().isEmpty())
        on_searchSearchBarClearButton_clicked();
    else
        on_searchSearchBarSearchButton_clicked();
}

// Common path for Enter, the button and a clicked keyword. The keyword is stored first without
// being shown, so that the list is up to date when the results are cleared; searchProducts() then
// decides what is on screen.
void TVCKeltoShoppingLIVEProductDialogView::startSearch()
{
    titleWidget->setFocus(Qt::OtherFocusReason);
    const QString value = searchSearchBarLineEdit->text();
    if (value.isEmpty())
        return;
    updateSearchKeywords(value, false);
    searchProducts(value, 0);
}

// An empty `keyword` just reads the stored list, any other is added and the resulting list used.
// Views are matched to it by position: with 3 views and 4 keywords, three get new texts and one is
// taken from the pool; surplus views are returned from the end.
void TVCKeltoShoppingLIVEProductDialogView::updateSearchKeywords(const QString &keyword, bool show)
{
    // isHidden() and not !isVisible(): the first call comes from the constructor, when nothing is
    // visible yet although the tab was not hidden.
    if (searchButton->isHidden())
        return;
    TVCKeltoShoppingLIVEDataManager *manager = TVCKeltoShoppingLIVEDataManager::instance();
    const QStringList keywords = keyword.isEmpty() ? manager->getSearchKeywords() : manager->addSearchKeyword(keyword);
    auto &pool = TVCKeltoShoppingLIVESearchKeywordItemViewPool::instance();
    const int held = int(keywordItems.size());
    for (int i = 0; i < qMin(held, int(keywords.size())); ++i)
        keywordItems.at(i)->setKeyword(keywords.at(i));
    for (int i = held; i < keywords.size(); ++i) {
        TVCKeltoShoppingLIVESearchKeywordItemView *item = pool.take(searchKeywordsContent, keywords.at(i));
        // Both handles are stored in the item, which goes back to the pool and is lent again; see
        // addRow().
        item->removeConnection = connect(item, &TVCKeltoShoppingLIVESearchKeywordItemView::removeButtonClicked, this,
                                         &TVCKeltoShoppingLIVEProductDialogView::onRemoveKeywordClicked);
        item->searchConnection = connect(item, &TVCKeltoShoppingLIVESearchKeywordItemView::searchButtonClicked, this,
                                         &TVCKeltoShoppingLIVEProductDialogView::onSearchKeywordClicked);
        searchKeywordsContentLayout->addWidget(item);
        tvc_flush_style_recursive(item, -1);
        TVCDpiHelper::updateLayout(item);
        keywordItems.append(item);
        item->show();
    }
    while (keywordItems.size() > keywords.size()) {
        TVCKeltoShoppingLIVESearchKeywordItemView *item = keywordItems.takeLast();
        searchKeywordsContentLayout->removeWidget(item);
        pool.recycle(item);
    }
    // With `show` false the result page stays as it is, and clearSearch() shortens the texts when
    // the keywords come back.
    if (show) {
        setSearchState(keywordItems.isEmpty() ? SearchState::NoKeywords : SearchState::Keywords);
        TVCKeltoShoppingLIVESearchKeywordItemView::updateElidedTexts(keywordItems);
    }
}

// The keyword is read before the update, which rewrites the texts by position. Removing b from a,
// b, c leaves the first two views as a and c and recycles the third, so the view returned need not
// be the clicked one.
void TVCKeltoShoppingLIVEProductDialogView::onRemoveKeywordClicked(TVCKeltoShoppingLIVESearchKeywordItemView *item)
{
    step("Remove Search Keyword Button");
    TVCKeltoShoppingLIVEDataManager::instance()->removeSearchKeyword(item->getKeyword());
    updateSearchKeywords(QString(), true);
}

// The text is copied to the field first, and the search reads it from there, because refreshing
// the list can give this item another keyword.
void TVCKeltoShoppingLIVEProductDialogView::onSearchKeywordClicked(TVCKeltoShoppingLIVESearchKeywordItemView *item)
{
    step("Search Keyword");
    const QSignalBlocker blocker(searchSearchBarLineEdit);
    searchSearchBarLineEdit->setText(item->getKeyword());
    searchSearchBarClearButton->setVisible(!item->getKeyword().isEmpty());
    on_searchSearchBarSearchButton_clicked();
}

// Returns the tab to its keywords from any state. It is reached from the clear button and from a
// field emptied by typing.
void TVCKeltoShoppingLIVEProductDialogView::clearSearch()
{
    // No request follows; taking a new number is enough to make a reply still under way count as
    // outdated, so it cannot put results over the keywords.
    nextRequestSeq(searchSeq);
    {
        // Without the blocker the clearing would call this method again through textChanged.
        const QSignalBlocker blocker(searchSearchBarLineEdit);
        searchSearchBarLineEdit->clear();
    }
    searchSearchBarClearButton->hide();
    TVCLoadingView::deleteLoadingView(search.loading);
    TVCLoadNextPage::deleteLoadNextPage(search.nextPage);
    setSearchState(keywordItems.isEmpty() ? SearchState::NoKeywords : SearchState::Keywords);
    tvc_flush_style(searchSearchBarSearchButton, "inputing", false);
    TVCKeltoShoppingLIVESearchKeywordItemView::updateElidedTexts(keywordItems);
}

// Searches by address or by tag. Both share the preparation for page 0 and the sequence number,
// but an address yields at most one product and has no next page.
void TVCKeltoShoppingLIVEProductDialogView::searchProducts(const QString &keyword, int page)
{
    TVCLoadNextPage::deleteLoadNextPage(search.nextPage);
    if (page == 0) {
        TVCLoadingView::newLoadingView(search.loading, contentsWidget);
        search.loading->setObjectName(QStringLiteral("searchProductsLoadingView"));
        recycleRows(search);
        setSearchState(SearchState::Results);
        if (!internetAvailable()) {
            TVCLoadingView::deleteLoadingView(search.loading);
            setSearchState(SearchState::NoNet);
            return;
        }
    }
    const qint64 seq = nextRequestSeq(searchSeq);
    if (isAddress(keyword)) {
        TVCKeltoShoppingLIVEAPI::productSearchByUrl(
            platform, keyword,
            [this, seq](bool ok, bool found, const ProductInfo &record) {
                // Also true after clearSearch(), not just after a newer search. The loading view
                // is left to whoever took the newer number.
                if (seq != searchSeq)
                    return;
                TVCLoadingView::deleteLoadingView(search.loading);
                if (!ok) {
                    // A failed and an unsuccessful address search differ in `ok` and `found`, but
                    // lead to the same wording and offer no retry.
                    setSearchState(SearchState::Failed, true);
                } else if (!found) {
                    setSearchState(SearchState::Empty, true);
                } else if (!closing) {
                    addRow(search, record);
                    search.content->adjustSize();
                    setSearchState(SearchState::Results);
                }
            },
            this, alive);
        return;
    }
    TVCKeltoShoppingLIVEAPI::productSearchByTag(
        platform, keyword, page, kPageSize,
        [this, seq, keyword, page](bool ok, const QList<ProductInfo> &records, bool hasNext, int replyPage) {
            // Same rule as for addresses: test first, then touch the page.
            if (seq != searchSeq)
                return;
            TVCLoadingView::deleteLoadingView(search.loading);
            if (!ok) {
                // A failure on page 0 replaces the list with the error state; later on the rows
                // stay and reaching the end asks for the same page again.
                if (page == 0)
                    setSearchState(SearchState::Failed, false);
                else
                    armNextPage(search, [this, keyword, page]() { searchProducts(keyword, page); });
                return;
            }
            if (records.isEmpty()) {
                if (page == 0)
                    setSearchState(SearchState::Empty, false);
                // An empty later page leaves the rows in place and ends the paging.
                return;
            }
            setSearchState(SearchState::Results);
            TVCKeltoShoppingLIVEProductItemViewPool::instance().preallocate(int(records.size()), true);
            if (closing)
                return;
            for (const ProductInfo &record : records)
                addRow(search, record);
            search.content->adjustSize();
            if (hasNext)
                armNextPage(search, [this, keyword, replyPage]() { searchProducts(keyword, replyPage); });
        },
        this, alive);
}

// ---- OK and the end

bool TVCKeltoShoppingLIVEProductDialogView::removeOtherStoreProducts()
{
    if (!isLiving || isPlanning || !platform || platform->getStoreAccountType() == 1)
        return false;
    // The numbers are collected first, because deselect() changes the list being walked here.
    QList<qint64> others;
    for (const ProductInfo &product : qAsConst(selection))
        if (!platform->isOwnStoreProduct(product))
            others.append(product.productNo);
    if (others.isEmpty())
        return false;
    TVCAlertView::warning(this, text("Alert.Title"), text("KeltoShoppingLive.LiveInfo.Product.AddProduct.OtherStore"),
                          QDialogButtonBox::Ok, QDialogButtonBox::Ok);
    for (qint64 number : others) {
        deselect(number);
        for (Page *page : {&recent, &store, &search})
            for (Row *row : qAsConst(page->rows))
                if (row->productNo() == number)
                    row->setAdded(false);
    }
    updateCountTip();
    return true;
}

// Asks for consent when selected products belong to a store in storeList and to a listed category.
// Both conditions are needed; a listed category from another store does not raise the question.
void TVCKeltoShoppingLIVEProductDialogView::confirmCategoryConsent()
{
    QList<qint64> listed;
    for (const ProductInfo &product : qAsConst(selection)) {
        bool ownListedStore = false;
        for (const auto &entry : qAsConst(storeList))
            ownListedStore = ownListedStore || entry.first == product.channelNo;
        if (ownListedStore
            && TVCKeltoShoppingLIVEAPI::isShoppingCategoryListed(product.wholeCategoryId, product.wholeCategoryName))
            listed.append(product.productNo);
    }
    if (listed.isEmpty())
        return;
    TVCShoppingRhythmicity consent(this, TVCDpiHelper());
    consent.setURL(TVCVarnoData::instance()->getShoppingVoluntaryReviewUrl());
    // 1 is QDialog::Accepted: the products stay. Any other way of closing the question takes them
    // out of the selection and off the rows.
    if (consent.exec() == 1)
        return;
    for (qint64 number : listed) {
        deselect(number);
        for (Page *page : {&recent, &store, &search})
            for (Row *row : qAsConst(page->rows))
                if (row->productNo() == number)
                    row->setAdded(false);
    }
    updateCountTip();
}

// The checks run from the one that can stop everything to the one that needs the final selection.
// accept() is reached only when none of them returned.
void TVCKeltoShoppingLIVEProductDialogView::on_okButton_clicked()
{
    step("Product Manager Ok Button");
    if (removeOtherStoreProducts())
        return;
    confirmCategoryConsent();
    // Comes after the consent because declining it can empty the selection. Outside a live an
    // empty selection is a valid result.
    if (isLiving && selection.isEmpty()) {
        TVCAlertView::information(this, text("Alert.Title"), text("KeltoShoppingLive.LiveInfo.Product.AtLeastOne"),
                                  QDialogButtonBox::Ok);
        return;
    }
    accept();
}

void TVCKeltoShoppingLIVEProductDialogView::on_cancelButton_clicked()
{
    step("Product Manager Cancel Button");
    reject();
}

// accept(), reject() and closing the window all pass through here, so this one place marks the
// end. The flag is set before the base class acts, so replies arriving while the dialog closes add
// no rows.
void TVCKeltoShoppingLIVEProductDialogView::done(int result)
{
    closing = true;
    TVCDialogView::done(result);
}

// ---- events

void TVCKeltoShoppingLIVEProductDialogView::updateListMargins()
{
    const auto apply = [this](QScrollArea *area, const QMargins &base) {
        QMargins margins = TVCDpiHelper::calculate(this, base);
        if (area->verticalScrollBar()->isVisible())
            margins.setRight(margins.right() - area->verticalScrollBar()->width());
        area->widget()->layout()->setContentsMargins(margins);
    };
    for (QScrollArea *area : {recent.area, store.area, search.area})
        apply(area, QMargins(24, 0, 29, 20));
    apply(searchKeywordsScrollArea, QMargins(29, 0, 29, 20));
}

// The base class handles the event first and its result is passed on; the restyling of the search
// fields on activation is an addition that does not consume the event.
bool TVCKeltoShoppingLIVEProductDialogView::event(QEvent *event)
{
    const bool result = TVCDialogView::event(event);
    if (event->type() == QEvent::WindowActivate)
        emit flushLineEditStyle();
    return result;
}

// Reacts to the watched widgets and then passes the event to the base class, so no branch here
// swallows one.
bool TVCKeltoShoppingLIVEProductDialogView::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == storeSearchBarLineEdit || watched == searchSearchBarLineEdit) {
        // The frame around the field, not the field itself, carries the hasFocus property, because
        // the visible border belongs to the frame.
        if (type == QEvent::FocusIn || type == QEvent::FocusOut)
            tvc_flush_style_recursive(watched == storeSearchBarLineEdit ? storeSearchBar : searchSearchBar, "hasFocus",
                                      type == QEvent::FocusIn, -1);
    } else if (watched == storeWidget && type == QEvent::Resize) {
        // A new width first gets the full name back. If that is too long, the spacer shrinks to
        // zero and the next branch shortens it; without this step a name once shortened would stay
        // so in a wider line.
        storeNameLabel->setText(storeName);
    } else if (watched == storeNameWidgetSpacer && type == QEvent::Resize
               && static_cast<QResizeEvent *>(event)->size().width() == 0) {
        // The room for the text is the container less the icon and the 10 of spacing between them,
        // the same 10 as set on the layout in buildForm(). A container of 300 and an icon of 16
        // leave 274.
        const int width = storeNameWidgetContainer->width() - storeNameIconLabel->width() - 10;
        storeNameLabel->setText(storeNameLabel->fontMetrics().elidedText(storeName, Qt::ElideRight, width));
    } else if (watched == storeNameWidget && type == QEvent::MouseButtonRelease && storeList.size() >= 2) {
        step("Store Name Button");
        TVCKeltoShoppingLIVEStoreNameList::popup(storeNameWidget, this, storeList, storeId,
                                                 [this](const QString &id, const QString &name) {
                                                     onStoreSelected(id, name);
                                                 });
    } else if ((type == QEvent::Show || type == QEvent::Hide) && qobject_cast<QScrollBar *>(watched)) {
        // Runs once the bar has appeared or gone, when its visibility can be read for the new
        // margins.
        updateListMargins();
    }
    return TVCDialogView::eventFilter(watched, event);
}
