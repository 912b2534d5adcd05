#pragma once
// One song row of the free music library: title, producer and length, a listen button that turns
// into a spinner while the song opens, one toggle per cut and an add button that turns into a
// check mark once the song is chosen. It reports the user's actions and changes nothing else.

#include "TVCBgmItemData.h"

#include <QFrame>
#include <QMetaType>

#include <obs.h>

class QButtonGroup;
class QLabel;
class QPushButton;
class TVCLoadingEvent;

class TVCBgmLibraryItem : public QFrame {
    Q_OBJECT

public:
    explicit TVCBgmLibraryItem(const TVCBgmItemData &song, QWidget *parent = nullptr);

    void SetAdded(bool added);
    bool IsAdded() const { return m_added; }
    bool HasUrl(const QString &url) const;
    // The cut button of that URL's type gets "selected" = true.
    void MarkInPlayList(const QString &url);
    void SetDurationType(int type);

    const TVCBgmItemData &Data() const { return m_song; }
    QString GetUrl(int type) const { return m_song.GetUrl(type); }
    int GetDuration(int type) const { return m_song.GetDuration(type); }
    int GetDurationType() const { return m_song.duration_type; }
    void SetGroup(const QString &group) { m_song.group = group; }

    // The cut buttons, by duration type 0 to 3.
    QPushButton *DurationButton(int type) const;

signals:
    void ListenButtonClickedSignal(TVCBgmLibraryItem *item);
    void AddButtonClickedSignal(TVCBgmLibraryItem *item);
    void CheckedButtonClickedSignal(TVCBgmLibraryItem *item);
    void DurationTypeChangeSignal(TVCBgmLibraryItem *item);

public slots:
    void on_listenBtn_clicked();
    void on_checkBtn_clicked();
    void on_addBtn_clicked();
    void on_fifteenButton_clicked(bool checked);
    void on_thirtyButton_clicked(bool checked);
    void on_sixtyButton_clicked(bool checked);
    void on_fullButton_clicked(bool checked);
    void onMediaStateChanged(QString url, obs_media_state state);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void InitDurationButtons();
    void ChooseDuration(int type, const char *step);
    void ElideTitle();
    void SetLabelsSelected(bool selected);

    TVCBgmItemData m_song;
    bool m_added = false;
    TVCLoadingEvent *m_spinner = nullptr;
    QPushButton *m_listenBtn = nullptr;
    QLabel *m_loadingBtn = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLabel *m_producerLabel = nullptr;
    QLabel *m_pointLabel = nullptr;
    QLabel *m_durationLabel = nullptr;
    QButtonGroup *m_buttonGroup = nullptr;
    QPushButton *m_durationButtons[4] = {};
    QPushButton *m_checkBtn = nullptr;
    QPushButton *m_addBtn = nullptr;
};

Q_DECLARE_METATYPE(TVCBgmLibraryItem *)
