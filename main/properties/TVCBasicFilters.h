#pragma once
// The window in which the user manages one source's filters: the list on the left, a preview
// and the selected filter's settings on the right, the add menu, Defaults and Close. It follows
// the source's libobs filter signals, so filters added, removed or reordered elsewhere show at once.

#include "TVCBasicMetaTypes.h"
#include "TVCDialogView.h"

#include <QMap>
#include <QPointer>
#include <QString>

#include <obs.hpp>

#include <vector>

class QAction;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QVBoxLayout;
class QWidget;
class TVCColorFilterView;
class TVCDialogButtonBox;
class TVCFiltersListView;
class TVCPropertiesView;
class TVCQTDisplay;
class TVCVstFilterView;

class TVCBasicFilters : public TVCDialogView {
    Q_OBJECT

public:
    TVCBasicFilters(QWidget *parent, OBSSource source, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCBasicFilters() override;

    OBSSource GetSource() const { return source; }
    TVCFiltersListView *FiltersList() const { return filtersListWidget; }
    QWidget *CurrentView() const { return currentView; }
    TVCColorFilterView *ColorFilterView(const QString &filterName) const;
    // The add menu's entries for this source: the effect list and the asynchronous list.
    QList<QAction *> FilterTypeActions(bool asynchronous, QObject *owner);
    // The add menu: by the source's kind the effect and the audio/video submenus, or one of
    // them beside the other's disabled entry.
    void FillAddMenu(QMenu &menu);

signals:
    void colorFilterOriginalPressedSignal(bool state);

public slots:
    void AddFilter(OBSSource filter, bool reorder);
    void AddFilter(OBSSource filter);
    void RemoveFilter(OBSSource filter);
    void ReorderFilters();
    void ResetFilters();
    void RenameFilter();
    void AddFilterFromAction();
    void OnFiltersRowChanged(int pre, int next);
    void on_actionRemoveFilter_triggered();
    void OnAddFilterButtonClicked();
    void OnCurrentItemChanged(int row);
    void OnColorFilterOriginalPressed(bool state);
    void OnColorFilterValueChanged(int value);
    void UpdatePropertyColorFilterValue(int value, bool isOriginal);

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void AddDrawCallback();
    void OnSourceRenamed(QString name);
    void OnExternalFilterAdded(OBSSource filter);

private:
    static void OBSSourceFilterAdded(void *param, calldata_t *data);
    static void OBSSourceFilterRemoved(void *param, calldata_t *data);
    static void OBSSourceReordered(void *param, calldata_t *data);
    static void OBSSourceRemoved(void *param, calldata_t *data);
    static void OBSSourceRenamed(void *param, calldata_t *data);
    static void OBSFilterUpdateProperties(void *param, calldata_t *data);
    static void DrawPreview(void *data, uint32_t cx, uint32_t cy);

    void SetupForm();
    void LoadFilters();
    void AddFilterOfType(const QString &id);
    TVCColorFilterView *ShowColorFilterView(OBSSource filter);
    void RemoveDrawCallback();
    void SaveProject();

    OBSSource source;
    QPointer<QWidget> currentView;
    QPointer<TVCPropertiesView> propertiesView;
    QString filtersTextAtOpen;
    QMap<QString, QPointer<TVCColorFilterView>> colorFilterViews;
    std::vector<OBSSignal> sourceSignals;
    OBSSignal updatePropertiesSignal;
    bool colorFilterOriginal = false;
    bool drawCallbackAdded = false;

    QPushButton *addFilterButton = nullptr;
    TVCFiltersListView *filtersListWidget = nullptr;
    QLabel *emptyDesLabel = nullptr;
    QWidget *filtersWidget = nullptr;
    TVCQTDisplay *preview = nullptr;
    QWidget *widget_container = nullptr;
    QVBoxLayout *verticalLayout_container = nullptr;
    QHBoxLayout *hLayout_property_view = nullptr;
    TVCDialogButtonBox *buttonBox = nullptr;
    QAction *actionRemoveFilter = nullptr;
};
