#pragma once
// The Giphy sticker panel: Recent and Trending lists, a search with its history popup, paged
// requests through the API worker on "GiphyWebHandleThread", and a picked sticker's original
// handed on with StickerApply.

#include "GiphyData.h"
#include "GiphyStickerStore.h"
#include "TVCDialogView.h"
#include "TVCFileDownloader.h"

#include <QButtonGroup>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include "tvc-frontend-api.h"
#include <obs.hpp>

class FlowLayout;
class GiphyWebHandler;
class MovieLabel;
class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;
class ScrollAreaWithNoDataTip;
class SearchLineEdit;
class TVCSearchPopupMenu;
class TVCToastMsgFrame;

class TVCGipyStickerView : public TVCDialogView {
    Q_OBJECT

public:
    // The side-bar feature of the panel (Giphy stickers).
    static constexpr int kFeatureId = 2;
    static constexpr int kAddStickerEvent = QEvent::User + 1;
    static constexpr int kPageSize = 24;

    explicit TVCGipyStickerView(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCGipyStickerView() override;

    // The sticker source whose properties window asked for a sticker; null for none.
    void SetSourcePointer(QWidget *owner, obs_source_t *source);
    obs_source_t *sourcePointer() const;

    // ---- paging
    // "<host>/v1/stickers/<endpoint>?api_key=…&limit=…&rating=G&offset=…&lang=…"; empty while the
    // Giphy host or key is not configured.
    static QString GetRequestUrl(const QString &endpoint, int limit, int offset, const QString &locale);
    static QString GiphyLanguage(const QString &locale);
    // Columns and rows of 78 px cells that fit the area at the DPI factor.
    static QPair<int, int> CalculateGrid(const QSize &area, int marginLeft, int marginTop, double dpi);
    // The (limit, offset) requests that fill count `needed` from `have`.
    static QList<QPair<int, int>> PageRequests(int have, int needed);
    static void resetTrendingOffset();

    void RequestTrending(int limit, int offset);
    void RequestSearch(const QString &keyword, int limit, int offset);
    void FillTrendingList();
    void FillSearchList(int startCount);
    void UpdateLimit();
    int limit() const { return m_limit; }

    // ---- store
    bool AddRecent(const GiphyData &data) { return m_store.AddRecent(data); }
    bool AddHistory(const QString &keyword, bool removeOnly) { return m_store.AddHistory(keyword, removeOnly); }
    void SaveStickerJson() { m_store.SaveStickerJson(); }
    void RefreshRecentList();
    GiphyStickerStore &store() { return m_store; }

    // ---- parts, for the main window and tests
    ScrollAreaWithNoDataTip *recentList() const { return m_recent; }
    ScrollAreaWithNoDataTip *trendingList() const { return m_trending; }
    ScrollAreaWithNoDataTip *searchList() const { return m_search; }
    QList<MovieLabel *> labelsOf(ScrollAreaWithNoDataTip *list) const;
    SearchLineEdit *searchField() const { return m_searchField; }
    TVCSearchPopupMenu *popup() const { return m_popup; }
    TVCToastMsgFrame *toast() const { return m_toast; }
    QPushButton *cancelButton() const { return m_cancel; }
    int currentTab() const { return m_currentTab; }
    QString keyword() const { return m_keyword; }
    GiphyWebHandler *webHandler() const { return m_handler; }

signals:
    void StickerApply(QString file, GiphyData taskData, QVariant extra);
    // The panel was shown (true) or hidden (false): the main frame marks its side-bar button.
    void ShowModeChanged(int featureId, bool shown);

public slots:
    void OnTabClicked(int index);
    void requestRespon(ResponData data);
    void OnFetchError(RequestTaskData task, RequestErrorInfo errorInfo);
    void OnSearchTigger(QString keyword);
    void OnSearchMenuRequested(bool show);
    void on_btn_cancel_clicked();
    void OriginalDownload(GiphyData taskData, QString fileName, QVariant extra);
    void OriginalDownLoadFailed();
    void OnNetworkAccessibleChanged(bool accessible);
    void OnLoadingVisible(RequestTaskData task, bool visible);
    void CreateMovieLabels(QVector<GiphyData> datas, int index, int total);

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:

    static void frontendEvent(enum obs_frontend_event event, void *param);
    void buildForm();
    ScrollAreaWithNoDataTip *makeList(const char *areaName, const char *contentName, const char *noDataKey);
    ScrollAreaWithNoDataTip *ensureList(int tab);
    void clearLabels(ScrollAreaWithNoDataTip *list);
    MovieLabel *addLabel(ScrollAreaWithNoDataTip *list, const GiphyData &data, bool recent);
    void searchResponse(const ResponData &data);
    void placeSearchList();
    void ShowToast(const QString &text);
    void retry(ScrollAreaWithNoDataTip *list);
    void startWebHandler();
    bool networkAccessible() const { return m_accessible; }
    void showNetworkError(ScrollAreaWithNoDataTip *list, const QString &text);
    // The settings' message when the Giphy host or key is empty; empty when both are set.
    static QString configurationError();

    QWidget *m_searchRow = nullptr;
    SearchLineEdit *m_searchField = nullptr;
    QPushButton *m_cancel = nullptr;
    QFrame *m_head = nullptr;
    QPushButton *m_recentTab = nullptr;
    QPushButton *m_trendingTab = nullptr;
    QLabel *m_logo = nullptr;
    QWidget *m_container = nullptr;
    QVBoxLayout *m_containerLayout = nullptr;
    QButtonGroup m_tabs;
    ScrollAreaWithNoDataTip *m_recent = nullptr;
    ScrollAreaWithNoDataTip *m_trending = nullptr;
    ScrollAreaWithNoDataTip *m_search = nullptr;
    TVCSearchPopupMenu *m_popup = nullptr;
    TVCToastMsgFrame *m_toast = nullptr;
    QThread m_thread;
    GiphyWebHandler *m_handler = nullptr;
    QTimer m_resizeTimer;
    QTimer m_searchStartTimer;
    QTimer m_searchPageTimer;
    QTimer m_trendingPageTimer;
    int m_currentTab = -1;
    bool m_accessible = true;
    bool m_searchMode = false;
    bool m_recentStale = false;
    bool m_trendingStale = false;
    bool m_firstShow = true;
    bool m_searchActive = false;
    bool m_newSearch = false;
    int m_limit = kPageSize;
    int m_searchOffset = -1;
    GiphyStickerStore m_store;
    QString m_keyword;
};
