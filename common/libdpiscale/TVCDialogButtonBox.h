#pragma once
// The library's dialog button box: marks standard buttons for the theme, logs every click as a
// user-interface step of the enclosing dialog view and, with "autoClose", ends that view.

#include "libdpiscale_global.h"

#include <QDialogButtonBox>

class QAbstractButton;
class QEvent;

class LIBDPISCALE_API TVCDialogButtonBox : public QDialogButtonBox {
    Q_OBJECT

public:
    explicit TVCDialogButtonBox(QWidget *parent = nullptr);

    // Hides the base operation so that the new buttons get their "useFor" marks.
    void setStandardButtons(QDialogButtonBox::StandardButtons buttons);
    static void updateStandardButtonsStyle(const QDialogButtonBox *box);

protected:
    bool event(QEvent *event) override;

private slots:
    void onButtonClicked(const QAbstractButton *button);
};
