#pragma once
// The source naming dialog: creates a new source of one type under a name the user gives, or picks
// an existing source of that type (another scene for "scene"), and adds it to the current scene
// with the system's per-type placement.

#include "TVCDialogView.h"

#include <QSize>

#include <obs.hpp>

class QCheckBox;
class TVCMainWindow;
class QDialogButtonBox;
class QLineEdit;
class QListWidget;
class QRadioButton;

class TVCBasicSourceSelect : public TVCDialogView {
    Q_OBJECT

public:
    // What the scene's atomic update adds: the source, its visibility and, when set, a transform.
    struct AddSourceData {
        obs_source_t *source = nullptr;
        bool visible = true;
        bool setTransform = false;
        vec2 pos{};
        float rotation = 0.0f;
        vec2 scale{};
        uint32_t alignment = OBS_ALIGN_TOP | OBS_ALIGN_LEFT;
        obs_bounds_type boundsType = OBS_BOUNDS_NONE;
        uint32_t boundsAlignment = 0;
        vec2 bounds{};
    };

    TVCBasicSourceSelect(QWidget *parent, const char *id, TVCDpiHelper dpiHelper = TVCDpiHelper());

    // The source the dialog created; empty when it created none.
    OBSSource newSource() const { return m_newSource; }
    QLineEdit *nameEdit() const { return m_name; }
    QListWidget *existingList() const { return m_existing; }
    QRadioButton *createNewButton() const { return m_createNew; }
    QRadioButton *selectExistingButton() const { return m_selectExisting; }

    // Adds an existing source (or, with duplicate, a copy under a free "name N") to the current
    // scene with the per-type placement; nothing without a current scene or such a source.
    static void AddExistingSource(TVCMainWindow *main, const QString &name, bool visible, bool duplicate);

    // The per-type placement of a source of size sourceSize on the canvas, whose editing preview
    // last drew it at previewSize pixels.
    static void ApplyPlacement(AddSourceData &data, const char *id, const QSize &sourceSize, const QSize &canvas,
                               const QSize &preview);
    // Adds data's source to scene inside one atomic update; the background template fills the
    // canvas and the phone source is centred at canvas height over 640.
    static obs_sceneitem_t *AddToScene(obs_scene_t *scene, const AddSourceData &data);

public slots:
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();

private:
    bool addNewSource(const QString &name);
    TVCMainWindow *mainWindow() const;
    static void addWithPlacement(TVCMainWindow *main, obs_scene_t *scene, obs_source_t *source, bool visible);

    QByteArray m_id;
    OBSSource m_newSource;
    int m_rememberedRow = -1;
    QLineEdit *m_name = nullptr;
    QListWidget *m_existing = nullptr;
    QRadioButton *m_createNew = nullptr;
    QRadioButton *m_selectExisting = nullptr;
    QCheckBox *m_visible = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};
