#pragma once
// The button that drops down a live-info dialog's new broadcast and scheduled broadcasts. Entries
// may count down to a start or through the ten minutes after a broadcast ended; entries whose
// window ran out are reported so that the dialog drops them. Profile images are downloaded once
// per address and kept for the process.

#include "live-objects.h"

#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMetaType>
#include <QPushButton>
#include <QTimer>

#include <cstdint>
#include <vector>

class ComplexHeaderIcon;
class QListWidget;
class QListWidgetItem;
class TVCDpiHelper;

struct TVCScheComboxItemType {
    enum : int { Normal = 0, Loading = 1, Header = 2, Empty = 3, Schedule = 4 };
};

struct TVCScheComboxItemData {
    QString id;
    QString title;
    int64_t startTime = 0;
    int type = TVCScheComboxItemType::Normal;
    QString detail;
    QString imageUrl;
    bool showIcon = false;
    bool countdown = false;
    bool countdownToStart = true;
    int64_t endTime = 0;
    int itemHeight = 70;
    bool showRightImage = false;
    bool selected = false;
    QString platform;
    bool expired = false;
};
Q_DECLARE_METATYPE(TVCScheComboxItemData)
Q_DECLARE_METATYPE(std::vector<QString>)

// "mm:ss" of whole minutes and seconds; 6000 gives 100:00.
QString tvc_format_countdown(int64_t seconds);
// The entry's second line now; expired is set when a recently-ended entry's window ran out.
QString tvc_schedule_detail_text(const TVCScheComboxItemData &data, bool &expired);
// Image address -> downloaded file, for the whole process.
QMap<QString, QString> &tvc_schedule_image_cache();

class TVCScheduleComboxItem : public QWidget {
    Q_OBJECT

public:
    TVCScheduleComboxItem(const TVCScheComboxItemData &data, double dpi, QWidget *parent = nullptr);
    void setDetailText(const QString &text);
    const TVCScheComboxItemData &data() const { return record; }
    QLabel *detail() const { return detailLabel; }

public slots:
    void updateProgress();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void loadImage();
    void elideTitle();

    TVCScheComboxItemData record;
    double dpi = 1.0;
    QWidget *rightWidget = nullptr;
    ComplexHeaderIcon *imgLabel = nullptr;
    QLabel *titleLabel = nullptr;
    QLabel *iconLabel = nullptr;
    QLabel *detailLabel = nullptr;
    QLabel *rightImageLabel = nullptr;
    QTimer *progressTimer = nullptr;
};

class TVCScheduleComboxMenu : public QMenu {
    Q_OBJECT

public:
    TVCScheduleComboxMenu(QWidget *parent, TVCDpiHelper dpiHelper);
    void setupItems(const std::vector<TVCScheComboxItemData> &records, int width);
    void addScheduleItem(const QString &detail, const TVCScheComboxItemData &record, int height);
    QListWidget *list() const { return listWidget; }

signals:
    void scheduleItemClicked(const QString &data);
    void scheduleItemExpired(std::vector<QString> ids);

public slots:
    void updateDetailLabel();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void itemClicked(QListWidgetItem *item);

    QListWidget *listWidget = nullptr;
    QList<TVCScheduleComboxItem *> itemWidgets;
    QTimer *detailTimer = nullptr;
};

class TVCScheduleCombox : public QPushButton {
    Q_OBJECT

public:
    TVCScheduleCombox(QWidget *parent, TVCDpiHelper dpiHelper);

    void setupButton(const QString &title, const QString &detail);
    void setupButtonWithState(const QString &title, const QString &detail, int iconState);
    void setupButtonFromData(const TVCScheComboxItemData &record);
    void setElidedTitle(const QString &text);
    void showScheduleMenu(const std::vector<TVCScheComboxItemData> &records);
    void setButtonEnabled(bool enabled);
    void hideScheduleMenu();
    bool isMenuHidden() const;
    bool isMenuInvalid() const;
    QListWidget *getMenuListWidget() const;
    TVCScheduleComboxMenu *getMenu() const { return menu; }
    QLabel *getDetailLabel() const { return detailLabel; }
    bool isDetailTimerActive() const;

    // The menu's own entries beside the schedules: the new live's ("New" with the detail), which
    // a dialog lists first while a schedule is the current live, and the one that says there is
    // no scheduled live, listed when nothing else is.
    static TVCScheComboxItemData newLiveItem(const QString &id, const QString &detail);
    static TVCScheComboxItemData noScheduleItem(const QString &id);

signals:
    void menuItemClicked(const QString &selectData);
    void menuItemExpired(std::vector<QString> &ids);

public slots:
    void updateDetailLabel();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setButtonState(int state);

    TVCScheduleComboxMenu *menu = nullptr;
    tvc::ObjectGuard menuGuard;
    QLabel *titleLabel = nullptr;
    QLabel *detailLabel = nullptr;
    QLabel *iconLabel = nullptr;
    QLabel *dropLabel = nullptr;
    QString title;
    int iconState = 0;
    TVCScheComboxItemData itemData;
    QTimer *detailTimer = nullptr;
};
