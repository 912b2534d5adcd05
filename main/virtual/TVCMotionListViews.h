#pragma once
// The four lists of the picker's tabs: the recent list, a catalogue group ("TALVO" or "FREE")
// and the user's own files. Each shows its records in an image list, or an empty page with a tip.

#include "MotionData.h"

#include <QFrame>
#include <QList>
#include <QPointer>

class QLabel;
class QPushButton;
class QScrollArea;
class QSpacerItem;
class QVBoxLayout;
class TVCImageListView;
class TVCLoadingEvent;
class TVCMotionImageListView;

// What the three lists share: the empty page, the image list and the header row.
class TVCMotionListBase : public QFrame {
    Q_OBJECT

public:
    explicit TVCMotionListBase(QWidget *parent);

    TVCImageListView *imageList() const { return listFrame; }
    QScrollArea *emptyPage() const { return emptyWidget; }
    const QList<MotionData> &shownItems() const { return items; }
    void clearSelection();
    virtual void setSelectable(bool on);
    bool selectItem(const QString &itemId);
    virtual void toggleHeader(bool show);
    // Exactly one of the empty page and the image list is shown.
    void showList(bool list);
    TVCMotionImageListView *picker() const;

protected:
    // Drops records that became unusable and reports the new ones once.
    QList<MotionData> keepValid(const QList<MotionData> &records);
    bool takeRecord(const QString &itemId, MotionData *taken = nullptr);
    // Takes the record out of the list and its tile out of the grid.
    void removeShown(const QString &itemId, bool quiet);
    // Spacers of the empty page that the header change takes out for good.
    void dropSpacers(const QList<QSpacerItem *> &spacers);
    // The empty page's tip row with the given text, and the preview button's row under it.
    void addTipRow(const char *textKey);
    void addPreviewRow();

    QScrollArea *emptyWidget = nullptr;
    QWidget *topWidget = nullptr;
    QVBoxLayout *topLayout = nullptr;
    QLabel *tipLabel = nullptr;
    QWidget *previewBtnWidget = nullptr;
    QPushButton *previewBtn = nullptr;
    TVCImageListView *listFrame = nullptr;
    QList<MotionData> items;
    QList<MotionData> dropped;
};

class TVCRecentListView : public TVCMotionListBase {
    Q_OBJECT

public:
    explicit TVCRecentListView(QWidget *parent = nullptr);
    void setList(const QList<MotionData> &records);
    void removeItem(const QString &itemId);
    void toggleHeader(bool show) override;

private:
    void onResourceDeleted(QObject *sourceUi, const QString &itemId, bool isVbUsed, bool isSourceUsed);
    QSpacerItem *spacer30 = nullptr;
    QSpacerItem *spacer8 = nullptr;
    QSpacerItem *spacer35 = nullptr;
};

class TVCTalvoListView : public TVCMotionListBase {
    Q_OBJECT

public:
    explicit TVCTalvoListView(QWidget *parent = nullptr);
    void setup(bool isFree);
    void setPropertiesKind(bool on) { propertiesKind = on; }
    bool isFreeList() const { return isFree; }
    void reloadItems();
    void updateItem(const MotionData &md);
    bool isLoading() const { return loadingOverlay != nullptr; }
    QPushButton *retryButton() const { return retryBtn; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showLoading();
    void hideLoading();
    void onListFinished();
    void onRetryClicked();
    QRect overlayGeometry() const;

    bool isFree = false;
    bool propertiesKind = false;
    bool retryPending = false;
    QWidget *retryWidget = nullptr;
    QPushButton *retryBtn = nullptr;
    TVCLoadingEvent *loading = nullptr;
    QPointer<QWidget> loadingOverlay;
};

class TVCMyMotionListView : public TVCMotionListBase {
    Q_OBJECT

public:
    explicit TVCMyMotionListView(QWidget *parent = nullptr);
    void setList(const QList<MotionData> &records);
    void removeItem(const QString &itemId);
    void clear();
    void setSelectable(bool on) override;
    void toggleHeader(bool show) override;
    QPushButton *addButton() const { return addBtn; }
    void addFiles();

    // Error bits of an add request: 1 "too large" (exceed), others "could not add".
    void onAddFinished(QObject *sourceUi, int error);
    void onResourceAdded(QObject *sourceUi, const MotionData &md, bool isLast);
    void onResourceDeleted(QObject *sourceUi, const QString &itemId, bool isVbUsed, bool isSourceUsed);

private:
    QPushButton *addBtn = nullptr;
    bool selectable = true;
    QSpacerItem *spacer10x30 = nullptr;
    QSpacerItem *spacer10x12 = nullptr;
    QSpacerItem *spacer20x15 = nullptr;
    QSpacerItem *spacer10x34 = nullptr;
    QSpacerItem *spacer10x40 = nullptr;
};
