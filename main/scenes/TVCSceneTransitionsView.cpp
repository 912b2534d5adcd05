/*
 * Keeps the list of scene transitions in a dialog and decides which one drives output channel 0.
 * The combo box is the only store: its entries hold counted source references, and lookup, saving
 * and removal work on those entries. Picking, loading, adding and removing all end in
 * SetCurrentTransition, which swaps the output and updates the buttons. Loading and adding block
 * the combo's signals and make that call once themselves, while removal relies on the index
 * signal. Duration changes, renames and the transitions' stop signals are passed on to the main
 * window.
 */
#include "TVCSceneTransitionsView.h"

#include "NameDialog.h"
#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "TVCBasicMetaTypes.h"
#include "TVCComboBox.h"
#include "TVCMessageBox.h"
#include "TVCPopupMenu.h"
#include "tracelog.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const char *kSceneModule = "main/scene";

QString T(const char *key)
{
    return TVCApplication::LocaleText(key);
}

// libobs can raise this signal on one of its own threads, so the call is queued and runs in the
// main window's event loop. data is the pointer given by InitTransition. The method is looked up
// by its name at run time, so renaming it there still compiles but the call no longer arrives.
void transitionVideoStopped(void *data, calldata_t *)
{
    QMetaObject::invokeMethod(static_cast<QObject *>(data), "TransitionStopped", Qt::QueuedConnection);
}

// Raised once both the picture and the sound of the transition have ended, so it can come later
// than the video stop above.
void transitionStopped(void *data, calldata_t *)
{
    QMetaObject::invokeMethod(static_cast<QObject *>(data), "TransitionFullyStopped", Qt::QueuedConnection);
}

// The returned handle has its own reference, so a caller can go on using the source after the
// entry is removed. A combo without a selection reports index -1, which gives an empty handle
// here.
OBSSource entrySource(const QComboBox *combo, int index)
{
    if (index < 0 || index >= combo->count())
        return OBSSource();
    return combo->itemData(index).value<OBSSource>();
}

// QVariant cannot compare source handles: the entry is looked up by its pointer.
int entryIndex(const QComboBox *combo, obs_source_t *source)
{
    for (int i = 0; i < combo->count(); ++i)
        if (entrySource(combo, i).Get() == source)
            return i;
    return -1;
}

} // namespace

TVCSceneTransitionsView::TVCSceneTransitionsView(QWidget *parent) : TVCDialogView(parent)
{
    setObjectName(QStringLiteral("TVCSceneTransitionsView"));
    setWindowTitle(T("Basic.Hotkeys.SelectScene"));
    resize(483, 450);
    // The theme's sheet by its name: the enumeration has no key for it.
    TVCDpiHelper().setCss(this, QList<QByteArray>{QByteArrayLiteral("TVCSceneTransitionsView")});

    QWidget *form = content();
    auto *layout = new QVBoxLayout(form);

    auto *top = new QHBoxLayout;
    m_sceneNameLabel = new QLabel(T("Basic.Hotkeys.SelectScene"), form);
    m_sceneNameLabel->setObjectName(QStringLiteral("sceneNameLabel"));
    top->addWidget(m_sceneNameLabel, 1);
    auto button = [form, top](const char *name) {
        auto *b = new QPushButton(form);
        b->setObjectName(QString::fromLatin1(name));
        b->setFocusPolicy(Qt::NoFocus);
        top->addWidget(b);
        return b;
    };
    m_add = button("transitionAdd");
    m_remove = button("transitionRemove");
    m_props = button("transitionProps");
    layout->addLayout(top);

    m_transitions = new TVCComboBox(form);
    m_transitions->setObjectName(QStringLiteral("transitions"));
    m_transitions->setMinimumWidth(120);
    m_transitions->setFocusPolicy(Qt::NoFocus);
    m_transitions->setAccessibleName(QStringLiteral("Transition"));
    layout->addWidget(m_transitions);

    auto *row = new QHBoxLayout;
    m_durationLabel = new QLabel(T("Basic.TransitionDuration"), form);
    m_durationLabel->setObjectName(QStringLiteral("transitionDurationLabel"));
    m_duration = new QSpinBox(form);
    m_duration->setObjectName(QStringLiteral("transitionDuration"));
    // The range has to come before the value: a new QSpinBox ends at 99 and would cut 300 down to
    // 99.
    m_duration->setRange(2, 10000);
    m_duration->setSingleStep(50);
    m_duration->setValue(300);
    m_duration->setSuffix(QStringLiteral(" ms"));
    row->addWidget(m_durationLabel);
    row->addWidget(m_duration, 1);
    layout->addLayout(row);
    layout->addStretch(1);

    m_ok = new QPushButton(T("OK"), form);
    m_ok->setObjectName(QStringLiteral("okBtn"));
    layout->addWidget(m_ok, 0, Qt::AlignRight);

    // Connected after the widgets have their first values, so setting 300 above neither logs a
    // step nor reaches the main window.
    connect(m_transitions, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TVCSceneTransitionsView::on_transitions_currentIndexChanged);
    connect(m_transitions, &QComboBox::currentTextChanged, this, &TVCSceneTransitionsView::OnCurrentTextChanged);
    connect(m_add, &QPushButton::clicked, this, &TVCSceneTransitionsView::on_transitionAdd_clicked);
    connect(m_remove, &QPushButton::clicked, this, &TVCSceneTransitionsView::on_transitionRemove_clicked);
    connect(m_props, &QPushButton::clicked, this, &TVCSceneTransitionsView::on_transitionProps_clicked);
    connect(m_duration, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &TVCSceneTransitionsView::on_transitionDuration_valueChanged);
    connect(m_ok, &QPushButton::clicked, this, [this]() {
        tvc_ui_step(false, kSceneModule, "Scene Transition OK", "Click", __FILE__, __LINE__);
        close();
    });
    // The list starts empty; SetCurrentTransition enables both buttons once a configurable
    // transition is current.
    m_remove->setEnabled(false);
    m_props->setEnabled(false);
}

void TVCSceneTransitionsView::showEvent(QShowEvent *event)
{
    TVCDialogView::showEvent(event);
}

// ---- the list

void TVCSceneTransitionsView::appendTransition(obs_source_t *transition)
{
    // The entry's OBSSource adds a reference, which keeps a private source alive after its
    // creator's auto-release handle lets go. The first entry of an empty combo becomes current and
    // emits at once, so callers block the signals beforehand.
    m_transitions->addItem(QString::fromUtf8(obs_source_get_name(transition)),
                           QVariant::fromValue(OBSSource(transition)));
}

// Appends to what the combo already holds and then selects entry 0, which in a filled list is the
// old first entry. The stop signals are not connected here: the caller has to run InitTransition
// on the sources.
void TVCSceneTransitionsView::AddTransitions(const QList<OBSSource> &transitions)
{
    {
        // The first entry becomes current once, below, and only then reaches the output.
        QSignalBlocker block(m_transitions);
        for (const OBSSource &transition : transitions)
            appendTransition(transition);
        m_transitions->setCurrentIndex(0);
    }
    if (m_transitions->count() > 0)
        SetCurrentTransition(GetCurrentTransition());
}

// Without the blocker, clearing would emit index -1 and SetCurrentTransition would empty output
// channel 0. As it is, the channel keeps its transition until the next SetCurrentTransition.
void TVCSceneTransitionsView::ClearTransitions()
{
    QSignalBlocker block(m_transitions);
    m_transitions->clear();
}

// Adds the saved entries after those already in the combo; nothing is cleared first. The fallback
// is used when no entry bears the saved name, and a null fallback then empties the output channel.
void TVCSceneTransitionsView::LoadTransitions(obs_data_array_t *transitions, obs_source_t *fallback, int duration,
                                              const QString &name)
{
    // A null array counts as zero entries, so the duration and the current transition are still
    // set.
    const size_t count = transitions ? obs_data_array_count(transitions) : 0;
    for (size_t i = 0; i < count; ++i) {
        OBSDataAutoRelease item = obs_data_array_item(transitions, i);
        OBSDataAutoRelease settings = obs_data_get_obj(item, "settings");
        OBSSourceAutoRelease source = obs_source_create_private(obs_data_get_string(item, "id"),
                                                                obs_data_get_string(item, "name"), settings);
        // libobs still makes a source of an unregistered id, but not a transition.
        if (!source || obs_source_get_type(source) != OBS_SOURCE_TYPE_TRANSITION)
            continue;
        InitTransition(source);
        {
            // Blocked so that loading three entries does not swap the output three times; only the
            // call at the end does.
            QSignalBlocker block(m_transitions);
            appendTransition(source);
            m_transitions->setCurrentIndex(m_transitions->count() - 1);
        }
    }
    // No user step is logged for it; the duration event still goes out.
    SetTransitionDuration(duration);
    // Searched after the loop, so the name can match an entry just loaded as well as one that was
    // there before.
    obs_source_t *named = FindTransition(name.toUtf8().constData());
    SetCurrentTransition(named ? named : fallback);
}

// Writes the name, id and settings keys that LoadTransitions reads. Entries that are not
// configurable are left out, so after a reload they are in the list only if they were added by
// other means, such as AddTransitions.
OBSDataArray TVCSceneTransitionsView::SaveTransitions() const
{
    OBSDataArrayAutoRelease array = obs_data_array_create();
    for (int i = 0; i < m_transitions->count(); ++i) {
        OBSSource transition = entrySource(m_transitions, i);
        if (!transition || !obs_source_configurable(transition))
            continue;
        OBSDataAutoRelease item = obs_data_create();
        OBSDataAutoRelease settings = obs_source_get_settings(transition);
        obs_data_set_string(item, "name", obs_source_get_name(transition));
        obs_data_set_string(item, "id", obs_obj_get_id(transition));
        obs_data_set_obj(item, "settings", settings);
        obs_data_array_push_back(array, item);
    }
    // The new handle takes its reference before the auto-release one drops its own on return, so
    // the array survives.
    return OBSDataArray(array.Get());
}

// Does nothing without a main window. Its raw pointer becomes the callback data in libobs, so the
// window has to stay valid for as long as the transition can signal.
void TVCSceneTransitionsView::InitTransition(obs_source_t *transition)
{
    TVCMainWindow *main = TVCMainWindow::Get();
    if (!transition || !main)
        return;
    signal_handler_t *handler = obs_source_get_signal_handler(transition);
    signal_handler_connect(handler, "transition_video_stop", transitionVideoStopped, main);
    signal_handler_connect(handler, "transition_stop", transitionStopped, main);
}

// Compares exactly, case included, and returns the first match. The pointer is borrowed: the
// reference belongs to the combo entry, so a caller that may outlast the entry needs its own
// handle. A null name matches nothing.
obs_source_t *TVCSceneTransitionsView::FindTransition(const char *name) const
{
    for (int i = 0; i < m_transitions->count(); ++i) {
        OBSSource transition = entrySource(m_transitions, i);
        const char *own = obs_source_get_name(transition);
        if (transition && name && own && strcmp(own, name) == 0)
            return transition;
    }
    return nullptr;
}

OBSSource TVCSceneTransitionsView::GetCurrentTransition() const
{
    return entrySource(m_transitions, m_transitions->currentIndex());
}

OBSSource TVCSceneTransitionsView::GetTransition(int index) const
{
    return entrySource(m_transitions, index);
}

int TVCSceneTransitionsView::GetTransitionCount() const
{
    return m_transitions->count();
}

int TVCSceneTransitionsView::GetTransitionDuration() const
{
    return m_duration->value();
}

// setValue emits before it returns, so the flag is still set when
// on_transitionDuration_valueChanged runs: the main window gets the value, but no user step is
// logged. The spin box clamps to its range, so 20000 arrives as 10000, and setting the value it
// already has emits nothing.
void TVCSceneTransitionsView::SetTransitionDuration(int duration)
{
    m_settingDuration = true;
    m_duration->setValue(duration);
    m_settingDuration = false;
}

// A null transition empties output channel 0, leaves the duration visible and disables the remove
// and properties buttons.
void TVCSceneTransitionsView::SetCurrentTransition(obs_source_t *transition)
{
    OBSSourceAutoRelease output = obs_get_output_source(0);
    if (output && transition) {
        // The begin and end calls have to enclose the change of channel: the new transition takes
        // over what the old one was showing, so the program picture carries on.
        obs_transition_swap_begin(transition, output);
        // When the combo's own signal led here, the entry already matches. Otherwise the combo is
        // moved with its signals blocked, or the index change would call this method again in the
        // middle of the swap. A transition that is not in the list gives index -1 and a blank
        // combo.
        if (GetCurrentTransition().Get() != transition) {
            const int index = entryIndex(m_transitions, transition);
            QSignalBlocker block(m_transitions);
            m_transitions->setCurrentIndex(index);
        }
        obs_set_output_source(0, transition);
        obs_transition_swap_end(transition, output);
    } else {
        obs_set_output_source(0, transition);
    }

    // A transition of fixed length does not use the duration, so the spin box and its label are
    // hidden.
    const bool fixed = transition && obs_transition_fixed(transition);
    m_durationLabel->setVisible(!fixed);
    m_duration->setVisible(!fixed);
    const bool configurable = transition && obs_source_configurable(transition);
    m_remove->setEnabled(configurable);
    m_props->setEnabled(configurable);

    if (TVCMainWindow *main = TVCMainWindow::Get())
        main->OnTransitionSet();
}

void TVCSceneTransitionsView::EnableTransitionWidgets(bool enable)
{
    m_transitions->setEnabled(enable);
    m_add->setEnabled(enable);
    m_duration->setEnabled(enable);
    OBSSource current = GetCurrentTransition();
    // Enabling alone does not light the remove and properties buttons; the current transition must
    // also be configurable, as in SetCurrentTransition.
    const bool configurable = enable && current && obs_source_configurable(current);
    m_remove->setEnabled(configurable);
    m_props->setEnabled(configurable);
}

// ---- adding, renaming and removing

QString TVCSceneTransitionsView::ProposeTransitionName(const char *id) const
{
    // Counts up from 2 until the name is free: with "Fade" and "Fade (2)" in the list, i passes 2
    // and 3 and the proposal is "Fade (3)".
    const QString display = QString::fromUtf8(obs_source_get_display_name(id));
    QString proposal = display;
    for (int i = 2; FindTransition(proposal.toUtf8().constData()); ++i)
        proposal = display + QStringLiteral(" (%1)").arg(i);
    return proposal;
}

// Asks again until the name is neither empty nor in use, and returns false only when AskForName
// does. Names have to be unique because LoadTransitions restores the current transition by its
// name.
bool TVCSceneTransitionsView::askTransitionName(const QString &proposal, std::string &name) const
{
    for (;;) {
        if (!NameDialog::AskForName(const_cast<TVCSceneTransitionsView *>(this), T("TransitionNameDlg.Title"),
                                    T("TransitionNameDlg.Text"), name, proposal, 100))
            return false;
        // Trims the ends and folds inner white space, so "  My   Wipe " becomes "My Wipe" and a
        // name of blanks becomes empty. Done before the checks, so the name compared is the name
        // stored.
        name = QString::fromStdString(name).simplified().toStdString();
        if (name.empty()) {
            TVCMessageBox::warning(const_cast<TVCSceneTransitionsView *>(this), T("NoNameEntered.Title"),
                                   T("NoNameEntered.Text"));
            continue;
        }
        if (FindTransition(name.c_str())) {
            TVCMessageBox::warning(const_cast<TVCSceneTransitionsView *>(this), T("NameExists.Title"),
                                   T("NameExists.Text"));
            continue;
        }
        return true;
    }
}

// Returns false, with list and output unchanged, when no name is given or no source is created. id
// is used again after the name dialog closes, so the caller's string has to outlive it.
bool TVCSceneTransitionsView::AddTransitionOfType(const char *id)
{
    tvc_ui_step(false, "main/transition", id, "Click", __FILE__, __LINE__);
    std::string name;
    if (!askTransitionName(ProposeTransitionName(id), name))
        return false;
    OBSSourceAutoRelease transition = obs_source_create_private(id, name.c_str(), nullptr);
    if (!transition)
        return false;
    InitTransition(transition);
    {
        // Blocked so that the output is swapped once, by the explicit call that follows.
        QSignalBlocker block(m_transitions);
        appendTransition(transition);
        m_transitions->setCurrentIndex(m_transitions->count() - 1);
    }
    SetCurrentTransition(transition);
    TVCMainWindow *main = TVCMainWindow::Get();
    if (main) {
        // Parented to the main window: a properties window deleted under this dialog leaves
        // stale entries in the dialog's DPI adapter.
        main->CreatePropertiesWindow(OBSSource(transition.Get()), false, nullptr, 0);
        main->OnTransitionAdded();
    }
    return true;
}

void TVCSceneTransitionsView::on_transitionAdd_clicked()
{
    tvc_ui_step(false, kSceneModule, "Add Scene Transition", "Click", __FILE__, __LINE__);
    TVCPopupMenu menu(this);
    const char *id = nullptr;
    for (size_t i = 0; obs_enum_transition_types(i, &id); ++i) {
        // Types without settings are not offered; SaveTransitions would not store them either.
        if (!obs_is_source_configurable(id))
            continue;
        auto *action = new QAction(QString::fromUtf8(obs_source_get_display_name(id)), &menu);
        action->setProperty("id", QString::fromUtf8(id));
        menu.addAction(action);
    }
    if (menu.isEmpty())
        return;
    connect(&menu, &TVCPopupMenu::triggered, this, [this](QAction *action) {
        const QByteArray type = action->property("id").toString().toUtf8();
        // Queued so that the name dialog does not open inside the menu's signal handler. The type
        // is copied because the action belongs to the menu, which is destroyed when the click
        // handler returns.
        QMetaObject::invokeMethod(this, [this, type]() { AddTransitionOfType(type.constData()); },
                                  Qt::QueuedConnection);
    });
    menu.exec(QCursor::pos());
}

bool TVCSceneTransitionsView::RenameCurrentTransition()
{
    OBSSource transition = GetCurrentTransition();
    if (!transition || !obs_source_configurable(transition))
        return false;
    std::string name;
    if (!askTransitionName(QString::fromUtf8(obs_source_get_name(transition)), name))
        return false;
    obs_source_set_name(transition, name.c_str());
    // Looked up by pointer after the dialog has closed, as the list may have changed meanwhile.
    // The entry's text is a copy of the source's name and has to be updated separately.
    const int index = entryIndex(m_transitions, transition);
    if (index >= 0)
        m_transitions->setItemText(index, QString::fromStdString(name));
    if (TVCMainWindow *main = TVCMainWindow::Get())
        main->OnTransitionRenamed();
    return true;
}

void TVCSceneTransitionsView::on_transitionProps_clicked()
{
    tvc_ui_step(false, kSceneModule, "Scene Transition Property", "Click", __FILE__, __LINE__);
    OBSSource transition = GetCurrentTransition();
    if (!transition || !obs_source_configurable(transition))
        return;
    TVCPopupMenu menu(this);
    auto *rename = new QAction(T("Rename"), &menu);
    auto *properties = new QAction(T("Transition.Properties"), &menu);
    menu.addAction(rename);
    menu.addAction(properties);
    connect(&menu, &TVCPopupMenu::triggered, this, [this, rename, transition](QAction *action) {
        // Decided now, because both actions are destroyed with the menu and the queued call must
        // not touch them. The captured handle holds a reference, so the properties window gets the
        // transition that was current when the menu opened.
        const bool renaming = action == rename;
        QMetaObject::invokeMethod(this, [this, renaming, transition]() {
            if (renaming) {
                RenameCurrentTransition();
            } else if (TVCMainWindow *main = TVCMainWindow::Get()) {
                main->CreatePropertiesWindow(transition, false, nullptr, 0);
            }
        }, Qt::QueuedConnection);
    });
    menu.exec(QCursor::pos());
}

void TVCSceneTransitionsView::RemoveCurrentTransition()
{
    // This handle keeps the source alive once its entry is gone; the output swap and
    // onTransitionRemoved still need it.
    OBSSource transition = GetCurrentTransition();
    if (!transition || !obs_source_configurable(transition))
        return;
    TVCMainWindow *main = TVCMainWindow::Get();
    if (!main || !main->ConfirmSourceRemoval(transition, this))
        return;
    // The entry that becomes current goes into the output through the index change.
    m_transitions->removeItem(entryIndex(m_transitions, transition));
    main->onTransitionRemoved(transition);
}

void TVCSceneTransitionsView::on_transitionRemove_clicked()
{
    tvc_ui_step(false, kSceneModule, "Remove Scene Transition", "Click", __FILE__, __LINE__);
    RemoveCurrentTransition();
}

// ---- the widgets' own changes

void TVCSceneTransitionsView::on_transitions_currentIndexChanged(int)
{
    // Reads the entry from the combo instead of the argument. When the last entry goes there is no
    // selection, so a null transition is passed and the output channel is emptied.
    SetCurrentTransition(GetCurrentTransition());
}

void TVCSceneTransitionsView::on_transitionDuration_valueChanged(int value)
{
    if (!m_settingDuration) {
        const QByteArray step = QStringLiteral("Scene Transition Value Changed: %1 ms").arg(value).toUtf8();
        tvc_ui_step(false, kSceneModule, step.constData(), "Edit", __FILE__, __LINE__);
    }
    if (TVCMainWindow *main = TVCMainWindow::Get())
        main->OnTransitionDurationValueChanged(value);
}

void TVCSceneTransitionsView::OnCurrentTextChanged(const QString &text)
{
    // An emptied combo sends an empty text, which is not logged. Changes made under a signal
    // blocker do not arrive here, so loading and adding are not logged as the user's choice.
    if (!text.isEmpty())
        tvc_info(false, "main/transition", __FILE__, __LINE__, 1, "User switched to transition : %s",
                 text.toUtf8().constData());
}
