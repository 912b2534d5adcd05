#pragma once
// The add-filter menu's catalogue of filter types.

#include <QWidget>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A group entry is a type id and the translation key of its tool tip.
using FilterTypeGroup = std::vector<std::pair<std::string, std::string>>;
void GetFilterTypeList(QWidget *window, bool asynchronous, uint32_t sourceFlags, std::vector<FilterTypeGroup> &groups,
                       std::vector<std::string> &others);
