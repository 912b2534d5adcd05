#pragma once
// The shopping-live channel's live-info dialog: a broadcast that starts now ("New") or one of the
// seller's schedules, with its standby image, title, description, two-level category, start,
// search exposure and products. OK and Rehearsal check the form and the service's conditions,
// upload a changed image and create the broadcast, update the schedule or update the running
// broadcast through the platform; the dialog accepts only once that succeeded.

#include "TVCLiveInfoBase.h"
#include "TVCPlatformKeltoShoppingLIVE.h"
#include "TVCScheduleComboBox.h"

#include <QFrame>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTimer;
class TVCTVCKeltoShoppingLIVEImageScaleThread;

namespace Ui {
class TVCLiveInfoKeltoShoppingLIVE;
}

// The small icon-and-text link of the dialog's title row; clicks on a release inside it.
class GuideButton : public QFrame {
    Q_OBJECT

public:
    GuideButton(const QString &text, bool iconFirst, QWidget *parent, const std::function<void()> &clicked);

protected:
    bool event(QEvent *event) override;

private:
    void setHovered(bool value);

    bool pressed = false;
    bool hovered = false;
    std::function<void()> clickCallback;
};

GuideButton *tvc_new_guide_button(const QString &text, bool iconFirst, QWidget *parent,
                                  const std::function<void()> &clicked);

class TVCLiveInfoKeltoShoppingLIVE : public TVCLiveInfoBase {
    Q_OBJECT

public:
    using PrepareInfo = TVCPlatformKeltoShoppingLIVE::PrepareInfo;
    using API = TVCKeltoShoppingLIVEAPI;
    using Callback = std::function<void(bool ok)>;
    enum SubmitAction { GoLive = 0, Save = 1, UpdateLiving = 2, Rehearsal = 3, SaveBeforeSwitch = 4 };

    static constexpr int kTitleLimit = 30;
    static constexpr int kSummaryLimit = 20;

    TVCLiveInfoKeltoShoppingLIVE(TVCPlatformBase *platform, const QVariantMap &record, QWidget *parent = nullptr,
                                 TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCLiveInfoKeltoShoppingLIVE() override;

    TVCPlatformKeltoShoppingLIVE *getPlatform() const { return shopping; }
    const PrepareInfo &getCurrentInfo() const { return currentInfo; }
    const std::vector<TVCScheComboxItemData> &getScheduleItems() const { return scheduleItems; }
    TVCTVCKeltoShoppingLIVEImageScaleThread *getImageScaleThread() const { return imageScaleThread; }
    bool isChainRunning() const { return chainRunning; }
    bool isInputValid();
    bool isScheduleModified();
    // Cut to limit code points; true when it was longer.
    static bool truncateText(QString &text, int limit);

public slots:
    void on_okButton_clicked();
    void on_rehearsalButton_clicked();
    void on_cancelButton_clicked();
    void on_linkButton_clicked();
    void scheduleButtonClicked();
    void scheduleItemClick(const QString &selectID);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // ---- opening and showing
    void initPrepareInfo();
    void setupGuideArea();
    void setupLabels();
    void setupCategoryCombox();
    void setupDatePickers();
    void loadInitialData();
    void refreshFromServer();
    void onScheduleRefreshReceived(const QList<API::ScheduleInfo> &list);
    void loadPrepareInfo(bool showProducts);
    void refreshUi();
    void refreshTitle();
    void refreshThumbnail();
    void refreshDescription();
    void refreshCategoryCombox();
    void refreshDateTimeAndSchedule();
    void refreshSearchable();
    void fillFromSchedule(PrepareInfo &info, const API::ScheduleInfo &schedule);
    void productFallback();

    // ---- the schedule menu and switching
    void onScheduleListReceived(TVCAPIKeltoShoppingType type, const QList<API::ScheduleInfo> &list);
    void changeSchedule(int type, const QString &id);
    void confirmScheduleSwitch(const TVCScheComboxItemData &entry);

    // ---- the form
    bool isProductListChanged(const QList<API::ProductInfo> &products);
    void updateButtonsEnabled();
    QString getFirstCategoryText() const;
    QString getSecondCategoryText() const;
    int getApIndex(const QString &text) const;
    void showToast(const QString &text);
    void ensureToastLabel();
    void adjustToastGeometry();
    void updateContentMargins(double dpi);
    void onTitleTextChanged();
    void onSummaryTextChanged();
    // Cuts the edit's text to limit with a warning, then updates the buttons.
    void limitEdit(QLineEdit *edit, int limit, const char *warningKey);
    bool isLiveNow() const;

    // ---- the submission chain (TVCLiveInfoKeltoShoppingLIVE_Submit.cpp)
    void checkAndSubmit(const Callback &callback);
    void dispatchSubmit(const Callback &callback);
    void requestCreateLiving(const Callback &callback);
    void requestUpdateSchedule(const Callback &callback);
    void savePrepareInfo();
    // The chain's end: the flag that keeps a second chain out is cleared before the callback.
    Callback chainEnd(const Callback &callback);

    Ui::TVCLiveInfoKeltoShoppingLIVE *ui = nullptr;
    TVCPlatformKeltoShoppingLIVE *shopping = nullptr;
    QVariantMap channelRecord;
    std::vector<TVCScheComboxItemData> scheduleItems;
    QPointer<QScrollBar> watchedScrollBar;
    QPointer<QLabel> toastLabel;
    QPointer<QPushButton> toastClearButton;
    PrepareInfo currentInfo;
    PrepareInfo newLiveInfo;
    PrepareInfo loadedScheduleInfo;
    TVCTVCKeltoShoppingLIVEImageScaleThread *imageScaleThread = nullptr;
    bool loadingOwner = false;
    int submitAction = GoLive;
    QTimer *toastTimer = nullptr;
    int requestSequence = 0;
    bool chainRunning = false;
};
