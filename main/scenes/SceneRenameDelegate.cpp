#include "SceneRenameDelegate.h"

#include <QKeyEvent>
#include <QLineEdit>

SceneRenameDelegate::SceneRenameDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void SceneRenameDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    QStyledItemDelegate::setEditorData(editor, index);
    // Typing replaces the whole old name.
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        edit->selectAll();
}

bool SceneRenameDelegate::eventFilter(QObject *object, QEvent *event)
{
    // A commit that still happens while the editor closes then writes the old name.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        if (auto *edit = qobject_cast<QLineEdit *>(object))
            edit->undo();
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
