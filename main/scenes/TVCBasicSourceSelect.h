#pragma once
// The add-source dialog: creates a new source of one type, or picks an existing source of that
// type, and adds it to the current scene.

#include <QDialog>

#include <obs.hpp>

class QLineEdit;
class QListWidget;
class QRadioButton;

class TVCBasicSourceSelect : public QDialog {
    Q_OBJECT

public:
    TVCBasicSourceSelect(QWidget *parent, const char *id);

    // The source the dialog created; empty when it created none.
    OBSSource newSource() const { return m_newSource; }
    QLineEdit *nameEdit() const { return m_name; }
    QListWidget *existingList() const { return m_existing; }
    QRadioButton *createNewButton() const { return m_createNew; }
    QRadioButton *selectExistingButton() const { return m_selectExisting; }

public slots:
    // Refuses a blank or taken name (the dialog stays open) and a missing current scene.
    void accept() override;

private:
    bool addExisting(obs_scene_t *scene);
    bool createNew(obs_scene_t *scene);

    QByteArray m_id;
    OBSSource m_newSource;
    QLineEdit *m_name = nullptr;
    QListWidget *m_existing = nullptr;
    QRadioButton *m_createNew = nullptr;
    QRadioButton *m_selectExisting = nullptr;
};
