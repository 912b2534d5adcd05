#pragma once
// The transitions dialog: the only holder of the collection's transition list (its combo box owns
// the transition sources), the current transition and the duration, with adding, renaming,
// configuring and removing transitions.

#include "TVCDialogView.h"

#include <obs.hpp>

#include <QList>

class QLabel;
class QPushButton;
class QSpinBox;
class QShowEvent;
class TVCComboBox;

class TVCSceneTransitionsView : public TVCDialogView {
    Q_OBJECT

public:
    explicit TVCSceneTransitionsView(QWidget *parent = nullptr);

    // Appends each in order, then makes index 0 current.
    void AddTransitions(const QList<OBSSource> &transitions);
    void ClearTransitions();
    // Appends the saved transitions (unknown types skipped), sets the duration and makes the
    // transition of that name current, else the fallback.
    void LoadTransitions(obs_data_array_t *transitions, obs_source_t *fallback, int duration, const QString &name);
    // The transitions that have properties, in list order: name, id and settings each.
    OBSDataArray SaveTransitions() const;
    // Connects the transition's two stop signals to the main window.
    static void InitTransition(obs_source_t *transition);

    // The first transition of exactly that name; no new reference.
    obs_source_t *FindTransition(const char *name) const;
    OBSSource GetCurrentTransition() const;
    OBSSource GetTransition(int index) const;
    int GetTransitionCount() const;
    int GetTransitionDuration() const;
    // Sets the spin box without logging a user step.
    void SetTransitionDuration(int duration);
    // Makes it current and puts it into output channel 0 without a visible cut.
    void SetCurrentTransition(obs_source_t *transition);
    void EnableTransitionWidgets(bool enable);

    TVCComboBox *GetTransitionCombobox() const { return m_transitions; }
    QSpinBox *GetTransitionDurationSpinBox() const { return m_duration; }

    // The proposal for a new transition of a type: its display name, then "name (2)", "name (3)"...
    QString ProposeTransitionName(const char *id) const;
    // Asks for a name and adds a transition of the type; false when cancelled.
    bool AddTransitionOfType(const char *id);
    // Asks for a new name of the current transition; false when cancelled or impossible.
    bool RenameCurrentTransition();
    // Removes the current transition after the main window's confirmation.
    void RemoveCurrentTransition();

public slots:
    void on_transitions_currentIndexChanged(int index);
    void on_transitionAdd_clicked();
    void on_transitionRemove_clicked();
    void on_transitionProps_clicked();
    void on_transitionDuration_valueChanged(int value);
    void OnCurrentTextChanged(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Asks until the answer is a free, non-empty name; false on cancel.
    bool askTransitionName(const QString &proposal, std::string &name) const;
    void appendTransition(obs_source_t *transition);

    QLabel *m_sceneNameLabel = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_props = nullptr;
    TVCComboBox *m_transitions = nullptr;
    QLabel *m_durationLabel = nullptr;
    QSpinBox *m_duration = nullptr;
    QPushButton *m_ok = nullptr;
    bool m_settingDuration = false;
};
