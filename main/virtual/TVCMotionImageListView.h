#pragma once
// The picker of virtual backgrounds: four tabs (recent, the catalogue groups "TALVO" and "FREE",
// the user's own files) over one tile list each, and a box that turns the chosen background's
// motion off. Kind 0 sits in the virtual background dialog, kind 1 on a source's property page.

#include "MotionData.h"

#include <QFrame>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QStackedWidget;
class TVCImageListView;
class TVCMotionErrorLayer;
class TVCMyMotionListView;
class TVCRecentListView;
class TVCTalvoListView;

class TVCMotionImageListView : public QFrame {
    Q_OBJECT

public:
    TVCMotionImageListView(QWidget *parent, int kind, const std::function<void(TVCMotionImageListView *)> &init = {});
    ~TVCMotionImageListView() override;

    int kind() const { return m_kind; }
    int currentTab() const { return m_currentTab; }
    MotionData current() const { return m_current; }

    void chooseItem(const MotionData &md, bool force);
    void setSelectedItem(const QString &itemId);
    void selectInLists(const QString &itemId);
    void clearSelection();
    void setSelectionEnabled(bool enabled);
    bool isSelectionEnabled() const { return m_selectionEnabled; }
    void setMotionOffChecked(bool checked);
    void setMotionOffEnabled(bool enabled);
    void toggleListHeaders(bool show);
    void showErrorLayer();
    TVCMotionErrorLayer *errorLayer() const { return m_errorLayer; }
    // Called by an image list after the user confirmed a delete.
    void deleteItem(const MotionData &md, bool isVbUsed, bool isSourceUsed, bool fromRecent);
    bool isRecentImageList(const QWidget *widget) const;
    // The image list of tab 0 to 3; null for other values.
    TVCImageListView *imageListOfTab(int tab) const;

    TVCRecentListView *recentView() const { return m_recent; }
    TVCTalvoListView *talvoView() const { return m_talvo; }
    TVCTalvoListView *freeView() const { return m_free; }
    TVCMyMotionListView *myView() const { return m_my; }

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
    // A background template source could not show its background (properties kind).
    void onBackgroundTemplateError();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString recentKey() const;
    QString categoryKey() const;
    QList<MotionData> recordsOfTab(int tab) const;
    void showTab(int tab);
    void placeErrorLayer(const QSize &size);
    void onCheckedRemoved(const MotionData &md, bool isVbUsed, bool isSourceUsed);

    int m_kind = 0;
    int m_currentTab = 0;
    bool m_selectionEnabled = true;
    MotionData m_current;
    QButtonGroup *m_buttons = nullptr;
    QStackedWidget *m_stack = nullptr;
    QCheckBox *m_motionOff = nullptr;
    TVCMotionErrorLayer *m_errorLayer = nullptr;
    TVCRecentListView *m_recent = nullptr;
    TVCTalvoListView *m_talvo = nullptr;
    TVCTalvoListView *m_free = nullptr;
    TVCMyMotionListView *m_my = nullptr;
    QWidget *m_toplevel = nullptr;
};
