#pragma once
// The program's simple information alert with a single OK button.

#include <QString>

class QWidget;

class TVCMessageBox {
public:
    // Returns when the user has closed the alert.
    static void information(QWidget *parent, const QString &title, const QString &message);
};
