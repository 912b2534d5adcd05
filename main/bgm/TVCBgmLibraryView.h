#pragma once
// The free music library: one tab per catalogue group, a page of song rows per group, audition
// on the monitoring output only, and the chosen songs handed to the music dock on OK. The
// catalogue "TalvoCast/music/music.json" is fetched when missing and parsed once per process.

#include "TVCBgmItemData.h"
#include "TVCDialogView.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QVector>

#include <obs.hpp>

class CategoryButton;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TVCBgmLibraryItem;
class TVCFloatScrollBarScrollArea;
class TVCToastMsgFrame;

class TVCBgmLibraryView : public TVCDialogView {
    Q_OBJECT

public:
    explicit TVCBgmLibraryView(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCBgmLibraryView() override;

    static bool IsMusicJsonReady();
    static QString MusicJsonPath();
    // Fills the data manager's groups from the catalogue file; addresses other than http and
    // https are dropped.
    static void ParseMusicJson();

    QString CurrentGroup() const { return m_currentGroup; }
    QString CurrentAuditionUrl() const { return m_auditionUrl; }
    OBSSource AuditionSource() const { return m_auditionSource; }
    QList<CategoryButton *> GroupButtons() const { return m_groupButtons; }
    // The rows of a built page by title; empty for a page not built.
    QMap<QString, TVCBgmLibraryItem *> GroupRows(const QString &group) const { return m_groupWidgets.value(group); }
    QString CountText() const;
    TVCToastMsgFrame *Toast() const { return m_toast; }

signals:
    void AddCachePlayList(QVector<TVCBgmItemData> datas);
    void signal_meida_state_changed(QString url, obs_media_state state);

public slots:
    void OnListenButtonClicked(const TVCBgmLibraryItem *item);
    void OnAddButtonClicked(TVCBgmLibraryItem *item);
    void OnCheckedButtonClicked(TVCBgmLibraryItem *item);
    void OnDurationTypeChanged(TVCBgmLibraryItem *item);
    void OnOkButtonClicked();
    void OnCancelButtonClicked();
    void OnPreGroupButtonClicked();
    void OnNextGroupButtonClicked();
    void OnGroupScrolled();
    void OnGroupButtonClicked(QString group);
    void OnMediaStateChanged(QString url, obs_media_state state);
    void OnMediaLoad(QString url, bool load);
    void OnNetWorkStateChanged(bool isConnected);
    void OnDownloadJsonFailed();
    void DownloadMusicJson();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void InitUI();
    void InitToast();
    void MoveToast();
    void ShowToast(const QString &text);
    void InitGroupButtons();
    void AddGroupButton(const QString &group);
    void UpdateGroupButtonStatus(const QString &group);
    void EnsureGroupButtonVisible(QPushButton *button);
    void CreateGroupPage(const QString &group, const QMap<QString, TVCBgmItemData> &songs);
    void RefillGroupPage(const QString &group);
    void ShowGroupPage(const QString &group);
    TVCBgmLibraryItem *CreateItem(const TVCBgmItemData &song);
    void MarkItemsInPlayList(const QString &group);
    void UpdateSelectedCount();
    void CreateAuditionSource();

    static void MediaStateChanged(void *data, calldata_t *calldata);
    static void MediaLoad(void *data, calldata_t *calldata);

    QString m_currentGroup;
    QString m_auditionUrl;
    bool m_firstPreview = true;
    bool m_networkAvailable = true;
    OBSSource m_auditionSource;
    TVCToastMsgFrame *m_toast = nullptr;
    QList<CategoryButton *> m_groupButtons;
    QMap<QString, TVCFloatScrollBarScrollArea *> m_groupPages;
    QMap<QString, QMap<QString, TVCBgmLibraryItem *>> m_groupWidgets;

    QFrame *m_bottomFrame = nullptr;
    QFrame *m_preFrame = nullptr;
    QFrame *m_nextFrame = nullptr;
    QFrame *m_groupFrame = nullptr;
    QPushButton *m_preGroupBtn = nullptr;
    QPushButton *m_nextGroupBtn = nullptr;
    QScrollArea *m_groupScrollArea = nullptr;
    QHBoxLayout *m_groupHLayout = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QLabel *m_countLabel = nullptr;
    QPushButton *m_okBtn = nullptr;
    QPushButton *m_cancelBtn = nullptr;
};
