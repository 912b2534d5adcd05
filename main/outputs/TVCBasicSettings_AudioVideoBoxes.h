#pragma once
// Boxes of the audio page's push-to rows whose value libobs can set without a change signal.
// least form until setframe lands (SilentUpdateCheckBox, SilentUpdateSpinBox)

#include "TVCSpinBox.h"

#include <QCheckBox>
#include <QSignalBlocker>

class SilentUpdateCheckBox : public QCheckBox {
    Q_OBJECT

public:
    using QCheckBox::QCheckBox;
    QSize sizeHint() const override { return QSize(0, QCheckBox::sizeHint().height()); }
    QSize minimumSizeHint() const override { return QSize(0, QCheckBox::minimumSizeHint().height()); }

public slots:
    void setCheckedSilently(bool checked)
    {
        const QSignalBlocker blocker(this);
        setChecked(checked);
    }
};

class SilentUpdateSpinBox : public TVCSpinBox {
    Q_OBJECT

public:
    using TVCSpinBox::TVCSpinBox;
    QSize sizeHint() const override { return QSize(0, TVCSpinBox::sizeHint().height()); }
    QSize minimumSizeHint() const override { return QSize(0, TVCSpinBox::minimumSizeHint().height()); }

public slots:
    void setValueSilently(int value)
    {
        const QSignalBlocker blocker(this);
        setValue(value);
    }
};
