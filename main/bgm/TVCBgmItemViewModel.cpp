/*
 * Holds the playlist as a flat vector of songs and serves it to the view through custom roles.
 * Both setData and direct callers end in SetRow, which changes a single field or replaces the
 * whole song depending on the role. Insertions at the front, removals and full replacements are
 * wrapped in Qt's begin and end calls, so attached views follow the change.
 */
#include "TVCBgmItemViewModel.h"

namespace {

// Values that do not convert become 0, which is the normal or none member of the row enumerations.
int toInt(const QVariant &value)
{
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? number : 0;
}

} // namespace

TVCBgmItemViewModel::TVCBgmItemViewModel(QObject *parent) : QAbstractListModel(parent) {}

int TVCBgmItemViewModel::rowCount(const QModelIndex &parent) const
{
    // A list has no children, so any valid parent reports zero rows.
    return parent.isValid() ? 0 : items.size();
}

QVariant TVCBgmItemViewModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    const bool inRange = row >= 0 && row < items.size();
    switch (role) {
    case ItemRole:
        return inRange ? QVariant::fromValue(items[row]) : QVariant();
    case ContentRole:
        return true;
    case MediaStatusRole:
        return inRange ? QVariant::fromValue(items[row].media_status) : QVariant();
    case DropIndicatorRole:
        // Out of range, false converts to 0 and so reads as no drop mark; the row status below
        // works the same way.
        return inRange ? QVariant::fromValue(items[row].drop_indicator) : QVariant(false);
    case RowStatusRole:
        return inRange ? QVariant::fromValue(items[row].row_status) : QVariant(false);
    default:
        return QVariant();
    }
}

bool TVCBgmItemViewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only the row of the index is used.
    return SetRow(index.row(), value, role);
}

bool TVCBgmItemViewModel::SetRow(int row, const QVariant &value, int role)
{
    const bool inRange = row >= 0 && row < items.size();
    switch (role) {
    case ItemRole:
        // A negative row, such as that of an invalid index, is refused.
        if (row < 0)
            return false;
        if (inRange)
            items[row] = value.value<TVCBgmItemData>();
        else
            items.append(value.value<TVCBgmItemData>());
        return true;
    case ContentRole:
        return true;
    case MediaStatusRole:
        if (inRange) {
            const int status = toInt(value);
            items[row].media_status = static_cast<MediaStatus>(status);
            // is_disable follows the status only at two values: invalid sets it and normal clears
            // it. Opening, playing and paused leave it as it was, so a row going from 4 to 2 stays
            // disabled until it is set to 0.
            if (status == MediaStatusInvalid)
                items[row].is_disable = true;
            else if (status == MediaStatusNormal)
                items[row].is_disable = false;
        }
        // True here means the role is known; it is also returned when the row is out of range and
        // nothing was stored.
        return true;
    case DropIndicatorRole:
        if (inRange)
            items[row].drop_indicator = static_cast<DropIndicator>(toInt(value));
        return true;
    case CoverPathRole:
        if (inRange)
            items[row].cover_path = value.canConvert<QString>() ? value.toString() : QString();
        return true;
    case RowStatusRole:
        if (inRange)
            items[row].row_status = static_cast<RowStatus>(toInt(value));
        return true;
    default:
        return false;
    }
}

Qt::ItemFlags TVCBgmItemViewModel::flags(const QModelIndex &) const
{
    // Rows are neither selectable nor draggable through Qt's own item flags.
    return Qt::ItemIsEnabled;
}

Qt::DropActions TVCBgmItemViewModel::supportedDropActions() const
{
    return QAbstractListModel::supportedDropActions() | Qt::MoveAction;
}

void TVCBgmItemViewModel::InsertFront(const TVCBgmItemData &item)
{
    beginInsertRows(QModelIndex(), 0, 0);
    items.prepend(item);
    endInsertRows();
    SetRow(0, QVariant::fromValue(item), ItemRole);
}

void TVCBgmItemViewModel::InsertFrontList(const QVector<TVCBgmItemData> &list)
{
    // Walks backwards because each insertion goes to row 0: for A, B, C it inserts C, then B, then
    // A, which leaves A, B, C at the top.
    for (auto it = list.crbegin(); it != list.crend(); ++it)
        InsertFront(*it);
}

void TVCBgmItemViewModel::RemoveItem(const QString &url, int durationType)
{
    for (int row = 0; row < items.size(); ++row) {
        // Compares the same two values as IsSameEntry. Only the first match is removed, and
        // returning at once ends the loop before it continues over the shortened vector.
        if (items[row].GetUrl() == url && items[row].duration_type == durationType) {
            beginRemoveRows(QModelIndex(), row, row);
            items.remove(row);
            endRemoveRows();
            return;
        }
    }
}

void TVCBgmItemViewModel::Clear()
{
    beginResetModel();
    items.clear();
    endResetModel();
}

void TVCBgmItemViewModel::SetAllData(const QVector<TVCBgmItemData> &list)
{
    // A reset, so that the view's own indexes never outlive the rows they name.
    beginResetModel();
    items = list;
    endResetModel();
}

TVCBgmItemData TVCBgmItemViewModel::GetData(int row) const
{
    // Returns a copy, so changes to it do not reach the model; out of range it is a default item,
    // with duration_type -1.
    return row >= 0 && row < items.size() ? items[row] : TVCBgmItemData();
}
