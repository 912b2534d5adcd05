#pragma once
// The small modal prompt for one line of text: a name. Callers check the result for emptiness or
// clashes themselves.

#include "TVCDialogView.h"

#include <QString>

#include <string>

class QLabel;
class QLineEdit;
class QShowEvent;
class TVCDialogButtonBox;

class NameDialog : public TVCDialogView {
    Q_OBJECT

public:
    NameDialog(QWidget *parent, TVCDpiHelper dpiHelper = TVCDpiHelper());

    // True when the user pressed OK; name then holds the text without leading and trailing spaces
    // and tabs. On Cancel name is left as it was. maxLength is kept within 1 to 100.
    static bool AskForName(QWidget *parent, const QString &title, const QString &text, std::string &name,
                           const QString &placeHolder = QString(), int maxLength = 100);

private slots:
    void OnTextEditd(const QString &text);
    void OnTextEditingFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setStatus(const char *status);

    QLabel *titleLabel;
    QLineEdit *userText;
    TVCDialogButtonBox *buttonBox;
};
