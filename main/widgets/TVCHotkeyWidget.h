#pragma once
// The editor of one libobs hotkey: one TVCHotkeyEdit with a clear button per binding.

#include <QPointer>
#include <QWidget>

#include <obs.hpp>

#include <string>
#include <vector>

class QPushButton;
class QVBoxLayout;
class TVCHotkeyEdit;
class TVCHotkeyLabel;

class TVCHotkeyWidget : public QWidget {
    Q_OBJECT

public:
    TVCHotkeyWidget(obs_hotkey_id id, std::string name, const std::vector<obs_key_combination_t> &combos = {},
                    QWidget *parent = nullptr);

    void SetKeyCombinations(const std::vector<obs_key_combination_t> &combos);

    obs_hotkey_id id;
    std::string name;
    // A row that held a binding was removed.
    bool changed = false;
    // The row label; the settings dialog sets it.
    QPointer<TVCHotkeyLabel> label;
    // Given to every edit (set through the label's setToolTip).
    QString toolTipText;
    std::vector<QPointer<TVCHotkeyEdit>> edits;

    void AppendBindingRow(obs_key_combination_t combo, int index = -1);
    void RemoveEditAt(int index, bool notify = true);

    void GetCombinations(std::vector<obs_key_combination_t> &combinations) const;
    void ResetChangedState();
    bool Changed() const;
    void Clear();
    void Save();
    void Save(std::vector<obs_key_combination_t> &combinations);
    QString KeySequenceText() const;
    void disableClear();

signals:
    void KeyChanged();
    void clearButtonClicked(QPushButton *button);

public slots:
    void HandleChangedBindings(obs_hotkey_id id_);

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QVBoxLayout *rowsLayout() const;

    std::vector<QPointer<QPushButton>> clearButtons;
    OBSSignal bindingsChanged;
    // Set while this widget writes its own bindings, so it does not rebuild from them.
    bool ignoreChangedBindings = false;
    bool allowClear = true;
};
