#pragma once
// A check box whose one-line text is cut at the right with an ellipsis when it does not fit
// beside the indicator, keeping the whole text for the program; layouts alone decide its width.

#include "libdpiscale_global.h"

#include <QCheckBox>
#include <QString>

class QResizeEvent;

class LIBDPISCALE_API TVCElideCheckBox : public QCheckBox {
    Q_OBJECT

public:
    explicit TVCElideCheckBox(QWidget *parent = nullptr);
    // The text is shown elided from the first resize on.
    TVCElideCheckBox(const QString &text, QWidget *parent);

    // Hide QAbstractButton's: these work on the full text; the base text() gives the shown text.
    void setText(const QString &text);
    QString text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateText();

    QString fullText;
};
