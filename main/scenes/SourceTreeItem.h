#pragma once
// One row widget of the source list: the item's name on a background that the row's colour
// choice sets (default, one of eight presets, or a colour of the user's).

#include <QFrame>
#include <QString>

#include <obs.hpp>

class QLabel;

class SourceTreeItem : public QFrame {
    Q_OBJECT

public:
    SourceTreeItem(obs_sceneitem_t *item, QWidget *parent = nullptr);

    OBSSceneItem sceneItem() const { return m_item; }

    // kind 0: the default colours; 1: preset value (0 to 7); 2: value is a colour text. The row's
    // state becomes "normal". A null row is ignored.
    static void SetBgColor(QWidget *row, int kind, const QVariant &value);
    // The row's style state ("normal", "hover", "select", ...); re-polishes the row.
    static void SetItemState(QWidget *row, const QString &state);
    // The background colour of preset index (0 to 7).
    static QString PresetColor(int index);

private:
    OBSSceneItem m_item;
    QLabel *m_label = nullptr;
};
