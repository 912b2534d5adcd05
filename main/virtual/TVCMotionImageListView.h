#pragma once
// The picker of virtual backgrounds: four tabs (recent, the catalogue groups "TALVO" and "FREE",
// the user's own files) over one tile list each, and a box that turns the chosen background's
// motion off. Kind 0 sits in the virtual background dialog, kind 1 on a source's property page.

#include "MotionData.h"

#include <QFrame>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;

class TVCMotionImageListView : public QFrame {
    Q_OBJECT

public:
    TVCMotionImageListView(QWidget *parent, int kind, const std::function<void(TVCMotionImageListView *)> &init = {});

    int kind() const { return m_kind; }
    int currentTab() const { return m_currentTab; }
    MotionData current() const { return m_current; }

    void chooseItem(const MotionData &md, bool force);
    void setSelectedItem(const QString &itemId);
    void selectInLists(const QString &itemId);
    void clearSelection();
    void setSelectionEnabled(bool enabled);
    void setMotionOffChecked(bool checked);
    void setMotionOffEnabled(bool enabled);
    void toggleListHeaders(bool show);
    void deleteItem(const MotionData &md, bool isVbUsed, bool isSourceUsed, bool fromRecent);
    // The tile list of tab 0 to 3; null for other values.
    QListWidget *imageListOfTab(int tab) const;

signals:
    void clickCategoryIndex(int index);
    void checkState(bool checked);
    void currentResourceChanged(QString itemId, int type, QString resourcePath, QString staticImgPath,
                                QString thumbnailPath, bool talvoResource, QString foregroundPath,
                                QString foregroundStaticImgPath, int dataType);
    void setSelectedItemFailed(QString itemId);
    void deleteCurrentResource(QString itemId);
    void filterButtonClicked();
    void removeAllMyResource(QStringList list);

public slots:
    void clickItemWithSendSignal(int groupIndex, int itemIndex);
    void deleteAllResources();
    void buttonGroupSlot(int buttonId);

private:
    struct Page {
        QListWidget *list = nullptr;
        QPushButton *filters = nullptr;
        QList<MotionData> items;
    };

    QString recentKey() const;
    QString categoryKey() const;
    QList<MotionData> recordsOfTab(int tab) const;
    void fillTab(int tab);
    void showTab(int tab);
    bool selectInTab(int tab, const QString &itemId);
    void onCheckedRemoved(const MotionData &md, bool isVbUsed, bool isSourceUsed);

    int m_kind = 0;
    int m_currentTab = 0;
    bool m_selectionEnabled = true;
    MotionData m_current;
    QButtonGroup *m_buttons = nullptr;
    QStackedWidget *m_stack = nullptr;
    QCheckBox *m_motionOff = nullptr;
    Page m_pages[4];
};
