#pragma once
// The installer's borderless question and alert box: each button carries a role that becomes
// the result of exec(); Escape gives 0.

#include "FramelessDialog.h"
#include "TVCToplevelView.h"

class QHBoxLayout;
class QLabel;

class NoFrameMessageBox : public TVCWidgetDpiAdapterHelper<FramelessDialog> {
    Q_OBJECT
public:
    explicit NoFrameMessageBox(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setText(const QString &text);
    void addButton(const QString &text, int role);

private:
    QLabel *m_title = nullptr;
    QLabel *m_text = nullptr;
    QHBoxLayout *m_buttons = nullptr;
};
