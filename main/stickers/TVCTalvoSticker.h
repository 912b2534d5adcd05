#pragma once
// The reaction sticker panel: the resource service's catalogue in pages by category (All, Recent
// and the catalogue's groups), a clicked sticker's package fetched, unpacked and made into clips
// off the main thread, and the finished sticker handed on with StickerApplied.

#include "NoDataPage.h"
#include "TVCDialogView.h"
#include "TVCFileDownloader.h"
#include "TVCStickerDataHandler.h"
#include "TVCThumbnailLabel.h"

#include <QFuture>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVector>

#include <atomic>

#include "tvc-frontend-api.h"

class CategoryButton;
class QAbstractButton;
class QButtonGroup;
class QLayout;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class TVCLoadingEvent;
class TVCToastMsgFrame;

using StickerPointer = QPointer<TVCThumbnailLabel>;
Q_DECLARE_METATYPE(StickerPointer)

struct CategoryInfo {
    QString groupId;
    qint64 startIndex = 0;
    qint64 endIndex = 0;
    QString title;
};

class TVCTalvoSticker : public TVCDialogView {
    Q_OBJECT

public:
    // The side-bar feature of the panel (reaction stickers).
    static constexpr int kFeatureId = 8;
    static constexpr int kRecentLimit = 21;

    explicit TVCTalvoSticker(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCTalvoSticker() override;

    // ---- files (pool threads while the catalogue loads)
    bool ParseReactionJson(const QString &path);
    bool CheckRecentUsedFile();
    bool LoadRecentUsed();
    bool SaveRecentUsed();
    static QString ReactionJsonPath();
    static QString RecentUsedPath();

    // Runs on a pool thread: the package's preparation; a missing package starts its download.
    static StickerHandleResult HandleSticker(TVCTalvoSticker *panel, const StickerData &data, StickerPointer label);
    void DownloadStickerResource(const StickerData &data, StickerPointer label);

    void AddToRecent(const StickerData &data);
    void SwitchCategory(const QString &groupId);
    void UpdateCategoryLayout();

    // ---- state, for the main window and tests
    const QVector<CategoryInfo> &categoryList() const { return categories; }
    const QVector<StickerData> &allStickerList() const { return allStickers; }
    const QVector<StickerData> &recentStickerList() const { return recentStickers; }
    QString currentCategory() const { return currentGroupId; }
    bool isDataReady() const { return dataReady; }
    QWidget *categoryBar() const;
    QPushButton *moreBtn() const { return moreButton; }
    QList<CategoryButton *> categoryButtons() const;
    QWidget *pageOf(const QString &groupId) const { return pages.value(groupId); }
    QList<TVCThumbnailLabel *> stickersOf(const QString &groupId) const;
    TVCToastMsgFrame *toastFrame() const { return toast; }
    NoDataPage *retryPageWidget() const { return retryPage; }
    QWidget *loadingOverlayWidget() const { return loadingOverlay; }
    // The package download's time-out; 30 s unless a test shortens it.
    void setPackageTimeout(int ms) { packageTimeoutMs = ms; }

signals:
    void StickerApplied(StickerHandleResult data);
    // The panel was shown (true) or hidden (false): the main frame marks its side-bar button.
    void ShowModeChanged(int featureId, bool shown);

public slots:
    void HandleDownloadResult(TaskResponData result, StickerData data, StickerPointer label);
    void DownloadJsonFileTimeOut();
    void OnDownloadJsonFailed();
    void HandleStickerData();
    void OnCategoryBtnClicked(QAbstractButton *button);
    void OnBtnMoreClicked();
    void OnHandleStickerDataFinished();
    void OnNetworkAccessibleChanged(bool accessible);
    void OnRetryOnTimeOut();
    void OnRetryOnNoNetwork();
    void HideLoading();
    void LoadStickerAsync(StickerData data, QWidget *parent, QLayout *layout);
    void OnStickerClicked(TVCThumbnailLabel *label);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void frontendEvent(enum obs_frontend_event event, void *param);
    void RequestReactionJson();
    void DownloadReactionJson();
    void InitCategoryButtons();
    void ApplySticker(const StickerData &data, StickerPointer label);
    void ApplyStickerFinished(const StickerHandleResult &result, StickerPointer label, qint64 started);
    QWidget *CreateCategoryPage();
    void LoadCategoryStickers(const QString &groupId, QWidget *page, QLayout *layout);
    void ClearCategoryPage(QWidget *page);
    void UpdateLayoutsForDpi(double dpi);
    void ShowLoading(QWidget *parent);
    void ShowRetryPage(const QString &text, bool noNetwork);
    void HideRetryPage();
    void UpdateRetryPageGeometry();
    void ShowToast(const QString &text);
    void HideToast();
    void placeToast();
    void keepTask(const QFuture<void> &task);
    void showCategories();

    QWidget *bar = nullptr;
    QVBoxLayout *mainLayout = nullptr;
    QButtonGroup *categoryGroup = nullptr;
    QPushButton *moreButton = nullptr;
    TVCToastMsgFrame *toast = nullptr;
    QStackedWidget *pageStack = nullptr;
    QPointer<TVCThumbnailLabel> lastSelected;
    QVector<CategoryInfo> categories;
    QVector<StickerData> allStickers;
    QVector<StickerData> recentStickers;
    QMap<QString, QWidget *> pages;
    QString currentGroupId;
    bool collapsed = false;
    bool recentDirty = false;
    bool dataReady = false;
    bool shown = false;
    // The catalogue did not parse (set by the parse task) and was fetched once more (main thread).
    std::atomic_bool catalogueBroken{false};
    bool catalogueRefetched = false;
    std::atomic_bool quitting{false};
    QTimer loadingTimer;
    QMutex mutex;
    QJsonObject downloadCache;
    TVCLoadingEvent *loadingEvent = nullptr;
    QPointer<QWidget> loadingOverlay;
    QPointer<NoDataPage> retryPage;
    QList<QFuture<void>> tasks;
    int packageTimeoutMs = 30000;
};
