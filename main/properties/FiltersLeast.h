#pragma once
// least form until props lands: the properties view, the small list and scroll widgets and the
// filter-type catalogue that the filters window stands on, each as little as the window needs.

#include "TVCDpiHelper.h"

#include <QBasicTimer>
#include <QCheckBox>
#include <QListWidget>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <obs.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QLabel;

// least form until props lands: shows the object's name and holds its settings.
class TVCPropertiesView : public QWidget {
    Q_OBJECT

public:
    using ReloadCallback = obs_properties_t *(*)(const obs_source_t *source);
    using UpdateCallback = void (*)(obs_source_t *source, obs_data_t *settings);

    TVCPropertiesView(QWidget *parent, obs_data_t *settings, void *object, ReloadCallback reloadFn,
                      UpdateCallback updateFn, int labelMinWidth, int labelMaxWidth, bool withFiltersButton,
                      bool showPathProperty, bool colorFilterOriginal, bool refreshOnLoad,
                      TVCDpiHelper dpiHelper, bool loadAtConstruction);

    bool marginsFollowScrollBar = false;
    bool updatesDeferred = false;
    bool colorFilterOriginal = false;
    int reloadCount = 0;
    int colorFilterValue = -1;

    obs_data_t *GetSettings() const { return settingsData; }
    void *GetObject() const { return sourceObject; }

public slots:
    void ReloadProperties();
    void RefreshProperties();
    void OnColorFilterOriginalPressed(bool state);
    void UpdateColorFilterValue(int value, bool isOriginal);

signals:
    void ColorFilterValueChanged(int value);
    void Changed();

private:
    OBSData settingsData;
    void *sourceObject = nullptr;
    QLabel *label = nullptr;
};

// least form until props lands: a list widget that announces that it got keyboard focus.
class FocusList : public QListWidget {
    Q_OBJECT

public:
    explicit FocusList(QWidget *parent = nullptr) : QListWidget(parent) {}

signals:
    void GotFocus();

protected:
    void focusInEvent(QFocusEvent *event) override;
};

// least form until props lands: a scroll area that scrolls only vertically.
class VScrollArea : public QScrollArea {
    Q_OBJECT

public:
    explicit VScrollArea(QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;
};

// least form until props lands: empties the list together with the widgets of its rows.
void ClearListWithItemWidgets(QListWidget *list);

// least form until scenes lands: the eye toggle of a row.
class VisibilityCheckBox : public QCheckBox {
    Q_OBJECT

public:
    explicit VisibilityCheckBox(QWidget *parent = nullptr) : QCheckBox(parent) {}
};

// least form until scenes lands: the filter-type catalogue of the add-filter menu.
// A group entry is a type id and the translation key of its tool tip.
using FilterTypeGroup = std::vector<std::pair<std::string, std::string>>;
void GetFilterTypeList(QWidget *window, bool asynchronous, uint32_t sourceFlags, std::vector<FilterTypeGroup> &groups,
                       std::vector<std::string> &others);
