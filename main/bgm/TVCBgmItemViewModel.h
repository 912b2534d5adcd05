#pragma once
// The model of the music dock's playlist view: one TVCBgmItemData per row, in playlist order,
// with the roles the row painter and the dock read and write.

#include "TVCBgmItemData.h"

#include <QAbstractListModel>
#include <QVector>

class TVCBgmItemViewModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        ItemRole = Qt::UserRole,
        ContentRole = Qt::UserRole + 1,
        MediaStatusRole = Qt::UserRole + 2,
        DropIndicatorRole = Qt::UserRole + 3,
        CoverPathRole = Qt::UserRole + 4,
        RowStatusRole = Qt::UserRole + 5,
    };

    explicit TVCBgmItemViewModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // Never emits dataChanged: callers repaint the row themselves.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDropActions() const override;

    void InsertFront(const TVCBgmItemData &item);
    // The rows end up in the list's order.
    void InsertFrontList(const QVector<TVCBgmItemData> &items);
    void RemoveItem(const QString &url, int durationType);
    void Clear();
    void SetAllData(const QVector<TVCBgmItemData> &items);
    TVCBgmItemData GetData(int row) const;
    QVector<TVCBgmItemData> GetAllData() const { return items; }

    // Row data as set by setData (role 256), also for a row index outside the model.
    bool SetRow(int row, const QVariant &value, int role);

private:
    QVector<TVCBgmItemData> items;
};
