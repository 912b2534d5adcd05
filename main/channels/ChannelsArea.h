#pragma once
// The channel strip of the main frame: the "My Channels" header, one card per stored channel
// in a horizontally scrolling row (or the platforms to add, or the go-to-add button), the
// go-live panel and a loading overlay. It mirrors the channel store through its signals.

#include <QByteArray>
#include <QFrame>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QVariantMap>

#include <functional>

class ChannelCapsule;
class GoLivePannel;
class QHBoxLayout;
class QMenu;
class QPushButton;
class QScrollArea;
class QTimer;
class QToolButton;
class TVCAddingFrame;

class TVCChannelsArea : public QFrame {
    Q_OBJECT

public:
    explicit TVCChannelsArea(QWidget *parent = nullptr);
    ~TVCChannelsArea() override;

    // Once, at the main window's initialisation: the store's wiring and the area inside the
    // main window's channels container. False (nothing done) without a main window.
    static bool createChannelsArea();

    ChannelCapsule *getCapsule(const QString &uuid) const;
    int capsuleCount() const { return capsules.size(); }
    bool isHolding() const { return holding; }
    bool isAreaInitialized() const { return areaInitialized; }
    GoLivePannel *getGoLivePannel() const { return goLivePannel; }
    TVCAddingFrame *getLoadingFrame() const { return loadingFrame; }
    QMenu *getMenu() const { return menu; }

public slots:
    void addChannel(const QString &channelUUID);
    void removeChannel(const QString &channelUUID);
    void updateChannelUi(const QString &channelUUID);
    void refreshChannels();
    void showChannelsAdd();
    void clearAll();
    void clearAllRTMP();
    void initializeNextStep();
    void endInitialize();
    void scrollOneStep(bool left);

signals:
    void sigNextInitialize();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void createForm();
    void createHeader();
    void createScrollButtons();
    void createCapsule(const QVariantMap &record);
    void beginInitialize();
    void showHold(bool hold);
    void hideOverlay();
    void applyLiveState();
    void delayApplyLiveState();
    void applyHoldLock();
    void scheduleUiRefresh();
    void updateCapsulesVisibility();
    bool refreshAddFrames();
    int displayedCapsuleCount() const;
    void updateScrollButtons(int mode);
    bool isScrollNeeded() const;
    void updateScrollButtonsEnabled();
    void setScrollButtonsVisible(bool visible);
    void setScrollButtonsEnabled(bool enabled);
    void ensureEdgeCapsuleVisible(bool left);
    void delayTask(const QByteArray &name, const std::function<void()> &operation, int ms);
    void renumberChannels();
    void centreOverlay();
    void retranslate();

    QHash<QByteArray, QTimer *> delayTimers;
    QMap<QString, QSharedPointer<ChannelCapsule>> capsules;
    QPushButton *leftButton = nullptr;
    QPushButton *rightButton = nullptr;
    TVCAddingFrame *loadingFrame = nullptr;
    GoLivePannel *goLivePannel = nullptr;
    bool holding = false;
    bool areaInitialized = false;
    // Set as the strip goes: its cards are deleted at once, as no event loop may follow.
    bool areaEnding = false;
    QList<QVariantMap> pendingRecords;
    QToolButton *myChannelsIconBtn = nullptr;
    QPushButton *myChannelsTxtBtn = nullptr;

    QFrame *headerFrame = nullptr;
    QFrame *midFrame = nullptr;
    QHBoxLayout *midFrameLayout = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *contents = nullptr;
    QFrame *addFrame = nullptr;
    QFrame *normalDisFrame = nullptr;
    QHBoxLayout *normalDisFrameLayout = nullptr;
    QFrame *capsulesFrame = nullptr;
    QHBoxLayout *capsuleLayout = nullptr;
    QFrame *addFrameInvisible = nullptr;
    QPushButton *gotoAddWinButton = nullptr;
    QFrame *tailFrame = nullptr;
    QMenu *menu = nullptr;
    QAction *settingsAction = nullptr;
    QAction *addAction = nullptr;
    QAction *refreshAction = nullptr;
};
