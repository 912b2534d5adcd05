#pragma once
// DeviceDialogWindow: the device's controls or inputs, built from the description that the
// capture library passes, in the studio's frameless dialog and theme; every change is written to
// standard output as one JSON line.

#include "TVCDialogView.h"

#include <nlohmann/json.hpp>

class DeviceDialogWindow : public TVCDialogView {
    Q_OBJECT

public:
    explicit DeviceDialogWindow(const nlohmann::json &description, QWidget *parent = nullptr);

    // The names of the rows shown, in order.
    QStringList RowNames() const { return m_rows; }

private:
    static void Send(const nlohmann::json &change);

    QStringList m_rows;
};
