#pragma once
// The dialog in which one entry of an editable list is typed or edited, optionally with a file
// chooser.

#include "TVCDialogView.h"

#include <QString>

class QLineEdit;

class EditableItemDialog : public TVCDialogView {
    Q_OBJECT

public:
    EditableItemDialog(QWidget *parent, const QString &text, bool browse, const char *filter = nullptr,
                       const char *defaultPath = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());

    QString GetText() const;
    QLineEdit *lineEdit() const { return edit; }

public slots:
    void BrowseClicked();

private:
    QLineEdit *edit = nullptr;
    QString filter;
    QString defaultPath;
};
