#pragma once
// The plain base of the installer's own dialogs: a class of their own for the style sheet.

#include <QDialog>

class FramelessDialog : public QDialog {
    Q_OBJECT
public:
    explicit FramelessDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
};
