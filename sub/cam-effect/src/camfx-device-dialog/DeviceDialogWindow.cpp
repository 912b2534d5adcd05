#include "DeviceDialogWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cstdio>

namespace {

QString Text(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

qint64 Number(const nlohmann::json &object, const char *key, qint64 fallback = 0)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_number_integer() ? it->get<qint64>() : fallback;
}

} // namespace

DeviceDialogWindow::DeviceDialogWindow(const nlohmann::json &description, QWidget *parent)
    : TVCDialogView(parent)
{
    setWindowTitle(Text(description, "title"));
    auto *layout = new QVBoxLayout(content());
    auto *form = new QFormLayout;
    layout->addLayout(form);

    const auto addRow = [this, form](const QString &name, QWidget *field) {
        form->addRow(name, field);
        m_rows << name;
    };

    const auto controls = description.find("controls");
    if (Number(description, "type") == 0 && controls != description.end() && controls->is_array()) {
        for (const nlohmann::json &control : *controls) {
            if (!control.is_object())
                continue;
            const qint64 id = Number(control, "id", -1);
            const QString type = Text(control, "type");
            const qint64 value = Number(control, "value");
            if (type == QLatin1String("boolean")) {
                auto *box = new QCheckBox(this);
                box->setChecked(value != 0);
                connect(box, &QCheckBox::toggled, this, [id](bool on) { Send({{"control", id}, {"value", on ? 1 : 0}}); });
                addRow(Text(control, "name"), box);
            } else if (type == QLatin1String("menu")) {
                auto *combo = new QComboBox(this);
                const auto menu = control.find("menu");
                if (menu != control.end() && menu->is_array()) {
                    for (const nlohmann::json &item : *menu)
                        combo->addItem(Text(item, "name"), Number(item, "value"));
                }
                combo->setCurrentIndex(combo->findData(value));
                connect(combo, qOverload<int>(&QComboBox::activated), this, [id, combo](int) {
                    Send({{"control", id}, {"value", combo->currentData().toLongLong()}});
                });
                addRow(Text(control, "name"), combo);
            } else if (type == QLatin1String("integer")) {
                auto *slider = new QSlider(Qt::Horizontal, this);
                slider->setRange(int(Number(control, "minimum")), int(Number(control, "maximum")));
                slider->setSingleStep(int(std::max<qint64>(1, Number(control, "step", 1))));
                slider->setValue(int(value));
                slider->setMinimumWidth(200);
                connect(slider, &QSlider::valueChanged, this, [id](int v) { Send({{"control", id}, {"value", v}}); });
                addRow(Text(control, "name"), slider);
            }
        }
    } else {
        auto *combo = new QComboBox(this);
        const auto inputs = description.find("inputs");
        if (inputs != description.end() && inputs->is_array()) {
            for (const nlohmann::json &input : *inputs)
                combo->addItem(Text(input, "name"), Number(input, "index"));
        }
        combo->setCurrentIndex(combo->findData(Number(description, "currentInput", -1)));
        connect(combo, qOverload<int>(&QComboBox::activated), this,
                [combo](int) { Send({{"input", combo->currentData().toLongLong()}}); });
        addRow(tr("Input"), combo);
    }
    if (m_rows.isEmpty())
        layout->addWidget(new QLabel(tr("This device has no settings to change."), this));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The theme's buttons are words without the style's icons.
    buttons->button(QDialogButtonBox::Close)->setIcon(QIcon());
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Sized to its rows once the theme has set the caption's metrics.
    TVCDpiHelper().notifyDpiChanged(this, [this](double dpi) { sizeToContent(QSize(TVCDpiHelper::calculate(dpi, 360), 0)); });
}

void DeviceDialogWindow::Send(const nlohmann::json &change)
{
    const std::string line = change.dump() + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}
