#pragma once
// DeviceDialogWindow: the device's controls or inputs, built from the description that the
// capture library passes; every change is written to standard output as one JSON line.

#include <QDialog>

#include <nlohmann/json.hpp>

class DeviceDialogWindow : public QDialog {
    Q_OBJECT

public:
    explicit DeviceDialogWindow(const nlohmann::json &description, QWidget *parent = nullptr);

    // The names of the rows shown, in order.
    QStringList RowNames() const { return m_rows; }

private:
    static void Send(const nlohmann::json &change);

    QStringList m_rows;
};
