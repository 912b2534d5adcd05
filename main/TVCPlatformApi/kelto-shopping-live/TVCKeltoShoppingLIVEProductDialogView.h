/*
 * Holds the state of a three-tab picker in which each tab has its own Page of row widgets and its
 * own state value, while one selection list is shared by the tabs. Slots for the fields and
 * buttons sit in front of the private load and search methods, which take a page number, and the
 * loaded handlers receive the outcome along with the details of the request. Rows can be recycled
 * when a list is refilled, so the chosen products are kept as records apart from the widgets. The
 * store and search tabs number their requests with separate counters.
 */
#pragma once
// The dialog in which a shopping-live seller picks the products of a broadcast: recent products,
// the seller's store (one of several for a selective account) filtered as the seller types, and
// the service's search by keyword or product page; at most 30, checked on OK.

#include "TVCDialogView.h"
#include "TVCKeltoShoppingLIVEAPI.h"

#include <QList>
#include <QPair>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class TVCKeltoShoppingLIVEProductItemView;
class TVCKeltoShoppingLIVESearchKeywordItemView;
class TVCLoadNextPage;
class TVCLoadingView;
class TVCPlatformKeltoShoppingLIVE;

class TVCKeltoShoppingLIVEProductDialogView : public TVCDialogView {
    Q_OBJECT
    Q_PROPERTY(QString lang READ getLang)

public:
    using ProductInfo = TVCKeltoShoppingLIVEAPI::ProductInfo;
    using Row = TVCKeltoShoppingLIVEProductItemView;
    using Stores = QList<QPair<QString, QString>>;

    // Unscoped with fixed values, so a Tab converts to the plain int that chooseTab() takes and
    // currentTab() returns; renumbering changes what those ints mean.
    enum Tab { RecentTab = 0, StoreTab = 1, SearchTab = 2 };
    enum class RecentState { List, Empty, NoNet, Failed };
    // Scoped like its neighbours because List, NoNet and other names recur between the enums and
    // would clash if unscoped. NoNet and SearchNoNet are separate states, each with its own panel
    // and button.
    enum class StoreState { List, NoProducts, NoSearchResult, ProductsFailed, SearchNoNet, NoNet, NoStore, StoresFailed };
    enum class SearchState { Keywords, NoKeywords, Results, NoNet, Failed, Empty };

    static constexpr int kMaxProducts = 30;
    static constexpr int kPageSize = 20;

    TVCKeltoShoppingLIVEProductDialogView(TVCPlatformKeltoShoppingLIVE *platform, const QList<ProductInfo> &products,
                                          bool isLiving, bool isPlanning, QWidget *parent = nullptr,
                                          TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCKeltoShoppingLIVEProductDialogView() override;

    QList<qint64> selectedProductNos() const;
    // Returns a copy, so a caller may keep or loop over the list while the dialog goes on changing
    // its own.
    QList<ProductInfo> selectedProducts() const { return selection; }
    QList<qint64> addedProductNos() const { return addedNos; }
    Stores getStoreList() const { return storeList; }
    QString getStoreId() const { return storeId; }
    QString getLang() const;
    bool isProductSelected(qint64 productNo) const;

    // What a test or the list reads of the dialog's state.
    int currentTab() const;
    RecentState recentState() const { return recentStateValue; }
    StoreState storeState() const { return storeStateValue; }
    SearchState searchState() const { return searchStateValue; }
    // The list is a copy, but its pointers are the dialog's live row widgets; don't keep them
    // across a refill of the tab.
    QList<Row *> rowsOf(Tab tab) const;
    QList<TVCKeltoShoppingLIVESearchKeywordItemView *> keywordButtons() const { return keywordItems; }

    void done(int result) override;

signals:
    void stalloChanged();
    void lineEditSetFocus();
    void flushLineEditStyle();

public slots:
    void on_recentNoNetRetryButton_clicked();
    // Qt emits textChanged for setText() and clear() as well as for typing, so changing the field
    // from code also reaches a slot connected to it.
    void on_storeSearchBarLineEdit_textChanged(const QString &text);
    void on_storeSearchBarClearButton_clicked();
    void on_storeSearchBarSearchButton_clicked();
    void on_storeApiFailedRetryButton_clicked();
    void on_storeSearchNoNetButton_clicked();
    void on_storeNoNetButton_clicked();
    void on_noStalloButton_clicked();
    void on_searchSearchBarLineEdit_textChanged(const QString &text);
    void on_searchSearchBarClearButton_clicked();
    void on_searchSearchBarSearchButton_clicked();
    void on_searchSearchBarLineEdit_returnPressed();
    void on_searchNoNetButton_clicked();
    void on_okButton_clicked();
    void on_cancelButton_clicked();

protected:
    bool event(QEvent *event) override;
    // Sees events of objects on which the dialog was installed as a filter, whereas event() gets
    // the dialog's own. Returning true here stops the event from reaching the watched object.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The pointers are plain and non-owning, so destroying a Page deletes no widget. A copy would
    // share the widgets but have its own rows list, which is why helpers take a Page by reference
    // or pointer.
    struct Page {
        QScrollArea *area = nullptr;
        QWidget *content = nullptr;
        QVBoxLayout *layout = nullptr;
        QList<Row *> rows;
        bool storeNameVisible = true;
        TVCLoadingView *loading = nullptr;
        TVCLoadNextPage *nextPage = nullptr;
    };

    void buildForm();
    void chooseTab(int tab);
    void focusSearchField();
    void flushSearchFieldStyles();
    void setRecentState(RecentState state);
    void setStoreState(StoreState state);
    // The state value does not record address, so code that sets a state again must pass the flag
    // again or get the default false.
    void setSearchState(SearchState state, bool address = false);

    void loadRecentProducts(int page);
    void onRecentProductsLoaded(bool ok, QList<ProductInfo> records, bool isFirst, int page, bool hasMore);
    void updateRecentItems();

    void initStoreList();
    void loadStoreList();
    // An empty storeList alone can't tell a failed fetch from an account without stores; apiFailed
    // carries that difference, matching StoresFailed and NoStore.
    void updateStorePage(bool apiFailed);
    void onStoreSelected(const QString &id, const QString &name);
    void searchStoreProducts(const QString &keyword, int page);
    // The keyword, page and seq of the request travel with its reply, because the field's text and
    // storeSearchSeq may have moved on by the time it arrives.
    void onStoreProductsLoaded(bool ok, const QList<ProductInfo> &records, bool hasNext, int replyPage, bool isFirst,
                               const QString &keyword, int page, qint64 seq);

    void startSearch();
    void updateSearchKeywords(const QString &keyword, bool show);
    void onRemoveKeywordClicked(TVCKeltoShoppingLIVESearchKeywordItemView *button);
    void onSearchKeywordClicked(TVCKeltoShoppingLIVESearchKeywordItemView *button);
    void clearSearch();
    void searchProducts(const QString &keyword, int page);

    Row *addRow(Page &page, const ProductInfo &record);
    void recycleRows(Page &page);
    // Taking the load step as a callable lets one helper serve different pages, with the caller
    // binding its own keyword and page number.
    void armNextPage(Page &page, const std::function<void()> &load);
    void onAddRemoveButtonClicked(Page *page, Row *row, qint64 productNo);
    // A product can have a row in several tabs at once: if product 7 is added from the recent
    // list, its rows under store and search need the same mark.
    void syncItemsAdded(const Page *source, qint64 productNo, bool added);
    void deselect(qint64 productNo);
    void updateCountTip();
    void updateListMargins();
    bool removeOtherStoreProducts();
    void confirmCategoryConsent();
    // Static and handed the counter by reference, so the same code serves storeSearchSeq and
    // searchSeq without touching other dialog state.
    static qint64 nextRequestSeq(qint64 &seq);

    TVCPlatformKeltoShoppingLIVE *platform = nullptr;
    Stores storeList;
    QString storeId;
    QString storeName;
    QList<ProductInfo> recentProducts;
    // Held by value, so a Page pointer such as the one given to onAddRemoveButtonClicked() stays
    // valid as long as the dialog lives.
    Page recent;
    Page store;
    Page search;
    QList<TVCKeltoShoppingLIVESearchKeywordItemView *> keywordItems;
    // Full records rather than Row pointers, so a choice doesn't depend on its row still existing.
    QList<ProductInfo> selection;
    QList<qint64> addedNos;
    qint64 storeSearchSeq = 0;
    qint64 searchSeq = 0;
    bool isLiving = false;
    bool isPlanning = false;
    bool closing = false;
    TVCLoadingView *storeListLoading = nullptr;
    RecentState recentStateValue = RecentState::List;
    StoreState storeStateValue = StoreState::List;
    SearchState searchStateValue = SearchState::Keywords;

    // form
    QPushButton *recentButton = nullptr;
    QPushButton *storeButton = nullptr;
    QPushButton *searchButton = nullptr;
    QStackedWidget *stackedWidget = nullptr;
    QWidget *recentPage = nullptr;
    QWidget *recentEmpty = nullptr;
    QLabel *recentEmptyTipsLabel = nullptr;
    QWidget *recentScrollAreaWidget = nullptr;
    // RecentState has both NoNet and Failed, but the form has this one panel and retry button for
    // trouble; the tips label is where the wording can differ.
    QWidget *recentNoNet = nullptr;
    QLabel *recentNoNetTipsLabel = nullptr;
    QPushButton *recentNoNetRetryButton = nullptr;
    QWidget *storePage = nullptr;
    QWidget *storeWidget = nullptr;
    QWidget *storeNameWidgetContainer = nullptr;
    QWidget *storeNameWidget = nullptr;
    QLabel *storeNameLabel = nullptr;
    QLabel *storeNameIconLabel = nullptr;
    QWidget *storeNameWidgetSpacer = nullptr;
    QWidget *storeSearchBarWidget = nullptr;
    QWidget *storeSearchBar = nullptr;
    QLineEdit *storeSearchBarLineEdit = nullptr;
    QPushButton *storeSearchBarClearButton = nullptr;
    QPushButton *storeSearchBarSearchButton = nullptr;
    QWidget *storeScrollAreaWidget = nullptr;
    QWidget *storeNoNetWidget = nullptr;
    QPushButton *storeNoNetButton = nullptr;
    QWidget *storeSearchNoNetWidget = nullptr;
    QPushButton *storeSearchNoNetButton = nullptr;
    QWidget *noStalloWidget = nullptr;
    QLabel *noStalloTipLabel = nullptr;
    QPushButton *noStalloButton = nullptr;
    // One panel and one retry button stand against two failure states, ProductsFailed and
    // StoresFailed; the click itself doesn't say which load failed, only storeStateValue does.
    QWidget *storeApiFailedWidget = nullptr;
    QPushButton *storeApiFailedRetryButton = nullptr;
    QWidget *noStoreSearchResultWidget = nullptr;
    QWidget *noStoreProductsWidget = nullptr;
    QWidget *searchPage = nullptr;
    QWidget *searchSearchBar = nullptr;
    QLineEdit *searchSearchBarLineEdit = nullptr;
    QPushButton *searchSearchBarClearButton = nullptr;
    QPushButton *searchSearchBarSearchButton = nullptr;
    QWidget *contentsWidget = nullptr;
    QWidget *titleWidget = nullptr;
    QLabel *searchTitleLabel = nullptr;
    QScrollArea *searchKeywordsScrollArea = nullptr;
    QWidget *searchKeywordsContent = nullptr;
    QVBoxLayout *searchKeywordsContentLayout = nullptr;
    QWidget *searchNoNetWidget = nullptr;
    QLabel *searchNoNetLabel = nullptr;
    QPushButton *searchNoNetButton = nullptr;
    QWidget *emptySearchResultWidget = nullptr;
    QLabel *emptySearchResultLabel = nullptr;
    QLabel *countTipLabel = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
};
