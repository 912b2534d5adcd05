#pragma once
// The launch wizard: the welcome window of every start, with the user's name and avatar, the
// country's banners, the next scheduled live, a crash notice and two link cards. One window per
// process, made on first use.

#include "TVCDialogView.h"
#include "TVCWizardInfoView.h"

#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QVariantHash>

#include <functional>

class QButtonGroup;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QHBoxLayout;
class QGridLayout;
class QTimer;


class TVCLaunchWizardView : public TVCDialogView {
    Q_OBJECT

public:
    static TVCLaunchWizardView *instance();
    // What fetches the schedule when the schedule card asks (sigTryGetScheduleList): the channel
    // store stands above the wizard, so the program registers it at start-up.
    static void setScheduleListRequester(std::function<void()> requester);
    ~TVCLaunchWizardView() override;

    // {"type": 1 schedule result, 5 loading state or 6 crash description, "msg": QJsonObject}.
    void receiveMessage(const QVariantHash &message);

    // The date and time as the wizard writes them in the user-interface language.
    static QString dateText(const QDateTime &time);
    // The folder of the crash descriptions another process leaves ("dumpInfo*").
    static QString dumpFolder();

    TVCWizardInfoView *scheduleCard() const { return m_scheduleCard; }
    TVCWizardInfoView *alertCard() const { return m_alertCard; }
    QStackedWidget *bannerPages() const { return m_stackedWidget; }
    // The cached banner image of each page, in page order.
    QStringList pageImages() const;

signals:
    void mouseClicked(QObject *obj);
    void sigTryGetScheduleList();
    void loadBannerFailed();
    void bannerImageLoadFinished(QMap<QString, bool> resDownloadStatus);
    // After a channel-side message was handled.
    void messageReceived(const QVariantHash &message);

public slots:
    void singletonWakeup();
    void hideView();
    void updateLangcherTips();
    void firstShow(QWidget *parent = nullptr);

private slots:
    void startUpdateBanner();
    void finishedDownloadBanner(QMap<QString, bool> resDownloadStatus);
    void changeBannerView();
    void checkBannerButtonsState();
    void delayCheckButtonsState();
    void updateGuideButtonState(bool on = true);
    void onUrlButtonClicked();
    void scheduleClicked();
    void updateInfoView(QString title, QString timeStr = QString(), QString plaform = QString());
    void onDumpCreated();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TVCLaunchWizardView(QWidget *parent = nullptr);

    void buildForm();
    void createAlertCard();
    void createScheduleCard();
    void createLinkCards();
    void updateScheduleView(const QJsonObject &msg);
    void showCrashNotice(const QJsonObject &info);
    void setNoticeShown(bool on);
    static void deleteDumpFiles();

    void readBannerJson();
    void updateBannerView();
    QLabel *addBannerPage();
    void setPageImage(int index, const QString &path);
    void openBannerLink(QObject *obj);

    QScrollArea *m_wizardScrollArea = nullptr;
    QLabel *m_userThumbnailLabel = nullptr;
    QLabel *m_nickNameLabel = nullptr;
    QFrame *m_bannerFrame = nullptr;
    QPushButton *m_leftButton = nullptr;
    QStackedWidget *m_stackedWidget = nullptr;
    QPushButton *m_rightButton = nullptr;
    QHBoxLayout *m_banerPointLayout = nullptr;
    QGridLayout *m_infoLayout = nullptr;
    QLabel *m_tipsLabel = nullptr;
    QPushButton *m_hideButton = nullptr;

    QButtonGroup *m_pointerGroup = nullptr;
    QPointer<TVCWizardInfoView> m_scheduleCard;
    QPointer<TVCWizardInfoView> m_alertCard;
    QMap<QString, QString> m_bannerDownloads; // image URL -> cached file
    QMap<QString, QString> m_bannerLinks;     // cached file -> click link
    QMap<QWidget *, QString> m_pageLinks;     // page -> click link
    bool m_allBannersDownloaded = false;
    bool m_bannerRequestPending = false;
    bool m_readingCatalogue = false;
    bool m_batchRunning = false;
    // Catalogue requests of this window not yet answered: a notice beyond them answers another
    // request (an earlier window's) and is not read.
    int m_bannerRequestsOut = 0;
    // Set by an immediate re-request; the next one waits for the retry timer.
    bool m_askedAgainAtOnce = false;
    QPointer<QTimer> m_retryTimer;
    bool m_refreshClicked = false;
    QPointer<QTimer> m_hoverTimer;
    bool m_firstShown = false;
};
