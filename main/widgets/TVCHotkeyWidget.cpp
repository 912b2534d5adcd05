/*
 * Edits the list of key combinations bound to one libobs hotkey and writes it back on request.
 * Rows are built from a list of combinations, the edits report changes through KeyChanged, and
 * Save gathers the non-empty keys and loads them into libobs. In the other direction, a binding
 * change signalled by libobs makes HandleChangedBindings discard the rows and build them again.
 * The edits, the clear buttons and the layout rows are parallel lists: one index must mean the
 * same row in all three.
 */
#include "TVCHotkeyWidget.h"

#include "TVCApplication.h"
#include "TVCHotkeyEdit.h"
#include "TVCHotkeyLabel.h"
#include "frontkit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TVCHotkeyWidget::TVCHotkeyWidget(obs_hotkey_id id_, std::string name_, const std::vector<obs_key_combination_t> &combos,
                                 QWidget *parent)
    : QWidget(parent), id(id_), name(std::move(name_))
{
    // A queued call copies its argument by type name, so the name must be registered before the
    // signal is connected.
    qRegisterMetaType<obs_hotkey_id>("obs_hotkey_id");
    // libobs raises the change on its own threads (and inside Save's atomic update): the rebuild
    // runs on the main thread.
    bindingsChanged.Connect(
        obs_get_signal_handler(), "hotkey_bindings_changed",
        [](void *data, calldata_t *param) {
            auto *widget = static_cast<TVCHotkeyWidget *>(data);
            auto *key = static_cast<obs_hotkey_t *>(calldata_ptr(param, "key"));
            if (!key)
                return;
            // The id is read here and passed by value, so a queued call does not depend on the
            // hotkey pointer staying valid.
            QMetaObject::invokeMethod(widget, "HandleChangedBindings", Qt::AutoConnection,
                                      Q_ARG(obs_hotkey_id, obs_hotkey_get_id(key)));
        },
        this);

    auto *rows = new QVBoxLayout;
    rows->setSpacing(0);
    rows->setContentsMargins(0, 0, 0, 0);
    setLayout(rows);
    SetKeyCombinations(combos);
}

QVBoxLayout *TVCHotkeyWidget::rowsLayout() const
{
    return static_cast<QVBoxLayout *>(QWidget::layout());
}

void TVCHotkeyWidget::SetKeyCombinations(const std::vector<obs_key_combination_t> &combos)
{
    // With no bindings, one blank row still appears, so there is a field to type into.
    if (combos.empty())
        AppendBindingRow({0, OBS_KEY_NONE});
    for (const obs_key_combination_t &combo : combos)
        AppendBindingRow(combo);
}

void TVCHotkeyWidget::AppendBindingRow(obs_key_combination_t combo, int index)
{
    auto *edit = new TVCHotkeyEdit(combo);
    edit->setToolTip(toolTipText);

    auto *clear = new QPushButton;
    clear->setObjectName(QStringLiteral("hotkeyClearButton"));
    clear->setToolTip(TVCApplication::LocaleText("Clear"));
    clear->setFixedSize(24, 24);
    clear->setFlat(true);
    clear->setEnabled(allowClear && !obs_key_combination_is_empty(combo));
    clear->setProperty("uistep", QString::fromStdString(name));
    tvc_flush_style(clear);

    connect(edit, &TVCHotkeyEdit::KeyChanged, clear, [this, clear](obs_key_combination_t newCombo) {
        clear->setEnabled(allowClear && !obs_key_combination_is_empty(newCombo));
        tvc_flush_style(clear);
    });

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(edit);
    row->addWidget(clear);

    // A negative or too large index means append: with two rows, both -1 and 5 become 2. The
    // corrected index is then used for all three inserts, which keeps the lists parallel.
    if (index < 0 || size_t(index) >= edits.size()) {
        index = int(edits.size());
    }
    edits.insert(edits.begin() + index, edit);
    clearButtons.insert(clearButtons.begin() + index, clear);
    rowsLayout()->insertLayout(index, row);

    // A slot on clearButtonClicked may remove this row, so the edit is held weakly and checked
    // again after the signal.
    QPointer<TVCHotkeyEdit> guardedEdit(edit);
    connect(clear, &QPushButton::clicked, this, [this, clear, guardedEdit] {
        emit clearButtonClicked(clear);
        if (guardedEdit)
            guardedEdit->ClearKey();
    });
    // Connected after the edit's constructor has sent its own KeyChanged, so adding a row does not
    // count as a change by the user.
    connect(edit, &TVCHotkeyEdit::KeyChanged, this, [this] { emit KeyChanged(); });
}

void TVCHotkeyWidget::RemoveEditAt(int index, bool notify)
{
    if (index < 0 || size_t(index) >= edits.size())
        return;
    TVCHotkeyEdit *edit = edits[size_t(index)];
    // The edit's own changed flag disappears with it, so the widget records the loss. Only a row
    // whose original held a binding counts; dropping a row that started blank changes nothing
    // stored.
    if (edit && !obs_key_combination_is_empty(edit->original) && notify) {
        changed = true;
        emit KeyChanged();
    }
    edits.erase(edits.begin() + index);
    clearButtons.erase(clearButtons.begin() + index);

    // takeAt hands over ownership, and deleting a layout does not delete the widgets it arranged.
    // The row is therefore emptied first, each widget before its item, and the row itself goes
    // last.
    QLayoutItem *rowItem = rowsLayout()->takeAt(index);
    if (QLayout *row = rowItem ? rowItem->layout() : nullptr) {
        while (QLayoutItem *item = row->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    }
    delete rowItem;
}

void TVCHotkeyWidget::GetCombinations(std::vector<obs_key_combination_t> &combinations) const
{
    combinations.clear();
    for (const QPointer<TVCHotkeyEdit> &edit : edits)
        if (edit && !obs_key_combination_is_empty(edit->key))
            combinations.push_back(edit->key);
}

void TVCHotkeyWidget::ResetChangedState()
{
    for (const QPointer<TVCHotkeyEdit> &edit : edits) {
        if (!edit)
            continue;
        // The current keys become the new baseline, so a later ResetKey returns to them and not to
        // the keys the row was built with.
        edit->original = edit->key;
        edit->changed = false;
    }
    changed = false;
}

bool TVCHotkeyWidget::Changed() const
{
    if (changed)
        return true;
    for (const QPointer<TVCHotkeyEdit> &edit : edits)
        if (edit && edit->changed)
            return true;
    return false;
}

void TVCHotkeyWidget::Clear()
{
    for (const QPointer<TVCHotkeyEdit> &edit : edits)
        if (edit)
            edit->ClearKey();
}

void TVCHotkeyWidget::Save()
{
    std::vector<obs_key_combination_t> combinations;
    Save(combinations);
}

void TVCHotkeyWidget::Save(std::vector<obs_key_combination_t> &combinations)
{
    GetCombinations(combinations);
    // The baseline moves before libobs is updated, so Changed() is already false when the bindings
    // are loaded.
    ResetChangedState();

    struct Update {
        TVCHotkeyWidget *widget;
        std::vector<obs_key_combination_t> *combinations;
    } update{this, &combinations};
    obs_hotkey_update_atomic(
        [](void *data) {
            auto *u = static_cast<Update *>(data);
            // A signal raised on the widget's own thread calls HandleChangedBindings directly,
            // inside the load below, so the flag must be up around exactly that call.
            u->widget->ignoreChangedBindings = true;
            obs_hotkey_load_bindings(u->widget->id, u->combinations->data(), u->combinations->size());
            u->widget->ignoreChangedBindings = false;
        },
        &update);
}

QString TVCHotkeyWidget::KeySequenceText() const
{
    QString text;
    for (const QPointer<TVCHotkeyEdit> &edit : edits)
        if (edit)
            text += edit->text();
    return text;
}

void TVCHotkeyWidget::disableClear()
{
    // Kept as a member because later rows and the KeyChanged handlers consult it; disabling the
    // buttons alone would last only until the next key.
    allowClear = false;
    for (const QPointer<QPushButton> &clear : clearButtons)
        if (clear)
            clear->setEnabled(false);
}

void TVCHotkeyWidget::HandleChangedBindings(obs_hotkey_id id_)
{
    if (ignoreChangedBindings || id_ != id)
        return;

    struct Collect {
        obs_hotkey_id id;
        std::vector<obs_key_combination_t> combinations;
    } collect{id, {}};
    obs_enum_hotkey_bindings(
        [](void *data, size_t, obs_hotkey_binding_t *binding) {
            auto *c = static_cast<Collect *>(data);
            // The enumeration covers the bindings of all hotkeys, hence the filter by id;
            // returning true keeps it going to the end.
            if (obs_hotkey_binding_get_hotkey_id(binding) == c->id)
                c->combinations.push_back(obs_hotkey_binding_get_key_combination(binding));
            return true;
        },
        &collect);

    // Going from the last row down keeps the remaining indices valid. Notification is off because
    // libobs made this change, and unsaved keys in the old rows are lost.
    while (!edits.empty())
        RemoveEditAt(int(edits.size()) - 1, false);
    SetKeyCombinations(collect.combinations);
}

void TVCHotkeyWidget::enterEvent(QEvent *event)
{
    if (!label)
        return;
    event->accept();
    label->HighlightPartner(true);
}

void TVCHotkeyWidget::leaveEvent(QEvent *event)
{
    if (!label)
        return;
    event->accept();
    label->HighlightPartner(false);
}
