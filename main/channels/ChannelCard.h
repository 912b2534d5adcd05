/*
 * Ties two frames to one stored channel by its uuid. The panel keeps only that id and reads the
 * record anew from the channel store at each updateUi, so it holds nothing that can go stale
 * between updates. Its switch and its removal question act on the store, not on the card. The card
 * refers to its panel through a guarded pointer, and its statistics count as running while its own
 * timer is active. Give the panel its id with setChannelID before its slots run, as each of them
 * that touches a channel works on m_uuid.
 */
#pragma once
// One card of the channel strip: avatar with badge, name, state, second line, error line and
// the live figures; hovering it shows the panel with the switch, info, share and config buttons.

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantMap>

class ComplexHeaderIcon;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;

class ChannelConfigPannel : public QFrame {
    Q_OBJECT

public:
    explicit ChannelConfigPannel(QWidget *parent = nullptr);
    ~ChannelConfigPannel() override;

    void setChannelID(const QString &uuid);
    QString getChannelID() const { return m_uuid; }
    void updateUi();

public slots:
    void on_EnableSwitch_toggled(bool checked);
    void on_showInfoBtn_clicked();
    void on_ShareBtn_clicked();
    void on_ConfigBtn_clicked();
    void askDeleteChannel();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void updateFromRecord(const QVariantMap &record);
    // Puts the switch back without a toggle signal and stores the reverted user status.
    void revertSwitch(bool on);
    // True means the question was asked and the answer carried out, whether yes or no, so the
    // caller must stop there; false means there was nothing to ask.
    bool confirmSameChannelEnabled(const QVariantMap &record);
    bool confirmExclusiveEnabled();

    QHBoxLayout *m_layout = nullptr;
    QPushButton *m_enableSwitch = nullptr;
    QPushButton *m_showInfoBtn = nullptr;
    QPushButton *m_shareBtn = nullptr;
    QPushButton *m_configBtn = nullptr;
    QSpacerItem *m_configSpacer = nullptr;
    // Tells who owns m_configSpacer: the layout while true, the panel while false. Change it
    // together with the layout calls, or the spacer leaks or is deleted twice.
    bool m_configInRow = true;
    QString m_uuid;
    // True while the removal question is open, so that a second request does not open another.
    bool m_asking = false;
};

class ChannelCapsule : public QFrame {
    Q_OBJECT

public:
    explicit ChannelCapsule(QWidget *parent = nullptr);
    ~ChannelCapsule() override;

    void setChannelID(const QString &uuid);
    QString getChannelID() const { return m_uuid; }
    void updateUi();
    bool isChecked() const;
    bool isChannelDisplayed() const;
    // Null when no panel has been set or the panel has been deleted, so test the result before
    // use.
    ChannelConfigPannel *configPannel() const { return m_pannel; }
    bool isStatisticsRunning() const { return m_statisticsTimer.isActive(); }

    // Counts as shown on a card: thousands with a comma, large ones with a unit key.
    static QString formatCount(const QString &text, bool english);

public slots:
    void showConfigPannel();
    void hideConfigPannel();
    void refreshStatisticValues();
    void delayUpdateTexts();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateIcons();
    void updateByStatus();
    void updateTexts();
    bool updateStatistics(bool run);
    void showErrorState();
    void showChannelState(bool living, bool on);
    void showRtmpState(bool living, bool on);
    void showNotReadyState(bool living, bool on);
    void setStateChecked(bool checked);
    bool isPartlyHidden() const;
    void retranslate();

    QString m_uuid;
    QVariantMap m_record;
    // QPointer clears itself when the panel is destroyed elsewhere, for instance by its parent
    // widget.
    QPointer<ChannelConfigPannel> m_pannel;
    QTimer m_statisticsTimer;

    QFrame *m_headerPart = nullptr;
    ComplexHeaderIcon *m_userIcon = nullptr;
    QFrame *m_infoPart = nullptr;
    QFrame *m_textFrame = nullptr;
    QLabel *m_userName = nullptr;
    QLabel *m_stateActive = nullptr;
    QFrame *m_catogeryFrame = nullptr;
    QLabel *m_catogeryName = nullptr;
    QFrame *m_errorFrame = nullptr;
    QLabel *m_errorLabel = nullptr;
    QFrame *m_channelInfo = nullptr;
    QFrame *m_viewerFrame = nullptr;
    QLabel *m_viewerPicLabel = nullptr;
    QLabel *m_viewerNumberLabel = nullptr;
    QFrame *m_likeInfo = nullptr;
    QLabel *m_likePicLabel = nullptr;
    QLabel *m_likeNumberLabel = nullptr;
};
