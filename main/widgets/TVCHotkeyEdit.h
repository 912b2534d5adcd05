#pragma once
// A line edit that captures one key or mouse-button combination for a libobs hotkey binding.

#include <QLineEdit>

#include <obs.hpp>

Q_DECLARE_METATYPE(obs_key_combination_t)

class TVCHotkeyEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit TVCHotkeyEdit(obs_key_combination_t original, QWidget *parent = nullptr);

    // The binding the row started with, or the one last applied.
    obs_key_combination_t original;
    // What the edit shows.
    obs_key_combination_t key;
    bool changed = false;

    void SetNewKey(obs_key_combination_t newKey);

signals:
    void KeyChanged(obs_key_combination_t combination);

public slots:
    void ReloadKeyLayout();
    void ResetKey();
    void ClearKey();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void RenderKey();

    OBSSignal layoutChanged;
};
