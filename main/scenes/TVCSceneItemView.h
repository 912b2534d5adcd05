#pragma once
// One tile of the scene panel: the scene it holds (a reference kept for the tile's life) and the
// name it shows.

#include <QFrame>
#include <QString>

#include "TVCBasicMetaTypes.h"

#include <obs.hpp>

class QLabel;
class QLineEdit;

class TVCSceneItemView : public QFrame {
    Q_OBJECT

public:
    TVCSceneItemView(const QString &name, obs_source_t *scene, QWidget *parent = nullptr);

    // The tile's scene, with its own reference.
    OBSSource GetScene() const { return m_scene; }
    QString GetName() const { return m_name; }
    // Stores and shows the scene name.
    void SetName(const QString &name);
    // The scene's signal connections, which end with the tile.
    void SetSignalContainer(const SignalContainer<OBSScene> &container) { m_container = container; }
    // Starts the in-place rename; a non-blank new name renames the libobs source.
    void OnRenameOperation();

signals:
    void clicked(TVCSceneItemView *item);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void finishRename();

    SignalContainer<OBSScene> m_container;
    QLineEdit *m_edit = nullptr;
    QString m_name;
    OBSSource m_scene;
    QLabel *m_label = nullptr;
};
