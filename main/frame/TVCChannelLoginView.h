#pragma once
// The channel login dialog that plug-ins ask for through the frontend API: an empty form that
// can only be closed; the call reports whether it was accepted.

#include <QDialog>

class TVCChannelLoginView : public QDialog {
    Q_OBJECT

public:
    // result is the caller's value, kept and handed back untouched.
    explicit TVCChannelLoginView(void *result, QWidget *parent = nullptr);
    ~TVCChannelLoginView() override;

    void *resultValue() const { return m_result; }

private:
    struct Form;
    Form *ui;
    void *m_result;
};
