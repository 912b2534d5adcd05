#pragma once
// A one-line label that shows its text cut at the right with an ellipsis when it is wider than
// the label, keeping the whole text for the program; layouts alone decide its width.

#include "libdpiscale_global.h"

#include <QLabel>
#include <QString>

class QResizeEvent;

class LIBDPISCALE_API TVCElideLabel : public QLabel {
    Q_OBJECT

public:
    explicit TVCElideLabel(QWidget *parent = nullptr);
    // The text is shown elided from the first resize on.
    TVCElideLabel(const QString &text, QWidget *parent);

    // Hide QLabel's: these work on the full text; QLabel::text() gives the shown text.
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
