#pragma once
// least form until scenes lands: the row's eye toggle and the filter-type catalogue that the
// filters window stands on, as little as the window needs. The window's properties view and
// small widgets are this folder's own.

#include "ClearListWithItemWidgets.h"
#include "FocusList.h"
#include "TVCPropertiesView.h"
#include "VScrollArea.h"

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
