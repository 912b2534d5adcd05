#pragma once
// The item delegate of a scene name editor: the old name is selected when editing starts, and
// Escape puts it back before the edit ends.

#include <QStyledItemDelegate>

class SceneRenameDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit SceneRenameDelegate(QObject *parent = nullptr);

    void setEditorData(QWidget *editor, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
};
