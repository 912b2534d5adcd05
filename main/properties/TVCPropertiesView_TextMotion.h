#pragma once
// Buttons of the text-motion groups of the properties view.

#include <QCheckBox>
#include <QColor>
#include <QPushButton>

class QLabel;

// Packs red in bits 0-7, green 8-15, blue 16-23 and alpha 24-31.
long long ColorToAbgrInt(const QColor &color);

// Shows only an inner label and mirrors its own state into the label's dynamic properties
// ("checked", "pressed", "hovered", "enabled") for the style sheet. In click mode every click
// flips the button; in toggle mode the label follows toggled().
class TMTextAlignBtn : public QPushButton {
    Q_OBJECT

public:
    TMTextAlignBtn(const QString &name, bool checked, bool toggleMode, QWidget *parent = nullptr);
    QLabel *InnerLabel() const { return innerLabel; }

protected:
    bool event(QEvent *e) override;

private:
    void SetLabelState(const char *name, bool on);
    QLabel *innerLabel = nullptr;
    bool ownChecked = false;
};

// The background and outline switch: a disabled, unchecked one explains itself on hover.
class TMCheckBox : public QCheckBox {
    Q_OBJECT

protected:
    bool event(QEvent *e) override;
};
