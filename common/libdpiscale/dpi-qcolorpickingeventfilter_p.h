#pragma once
// Hands the colour dialog's mouse and key events to its screen-picking handlers while picking.
// Private to the library.

#include <QObject>

class QColorDialogPrivate;

class QColorPickingEventFilter : public QObject {
public:
    QColorPickingEventFilter(QColorDialogPrivate *dp, QObject *parent);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QColorDialogPrivate *m_dp;
};
