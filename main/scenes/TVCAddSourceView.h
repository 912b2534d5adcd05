#pragma once
// The add-source dialog: the user picks the type of a new source; the main window then adds a
// source of that type.

#include "TVCDialogView.h"

#include <QString>

class QAbstractButton;
class QButtonGroup;
class QPushButton;

class TVCAddSourceView : public TVCDialogView {
    Q_OBJECT

public:
    explicit TVCAddSourceView(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());

    // The type id of the checked entry; empty when none is checked.
    QString GetSelectSourceId() const;

private slots:
    void sourceItemChanged(QAbstractButton *button);
    void okHandler();

private:
    void addItem(const QString &id, const QString &text);

    QButtonGroup *m_group = nullptr;
    QPushButton *m_ok = nullptr;
    class QVBoxLayout *m_items = nullptr;
};
