#include "ConfigDialogs.h"

#include "Device.h"
#include "TVCDialogView.h"
#include "Text.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIcon>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

namespace dshowinput {

namespace {

// One open dialog: the waiting device thread and the widget on the main thread share it. The
// device's dialog record is only used under lock while the device thread still waits. The widget
// is only touched on the main thread, which clears it when the widget is destroyed: the device
// thread may drop the last share, so the share holds no reference counted inside Qt Core.
struct OpenDialog {
    std::mutex lock;
    std::condition_variable closed;
    bool done = false;
    DShow::DeviceDialog *device = nullptr;
    QDialog *widget = nullptr;
};

std::mutex g_openLock;
std::multimap<int32_t, std::shared_ptr<OpenDialog>> g_open;

int32_t OwnThreadId()
{
    return static_cast<int32_t>(syscall(SYS_gettid));
}

void Finish(const std::shared_ptr<OpenDialog> &open)
{
    std::lock_guard<std::mutex> guard(open->lock);
    open->done = true;
    open->device = nullptr;
    open->closed.notify_all();
}

// Builds the controls or inputs of the device into a dialog; runs on the main thread.
QDialog *BuildDialog(const std::shared_ptr<OpenDialog> &open)
{
    std::lock_guard<std::mutex> guard(open->lock);
    if (open->done || !open->device)
        return nullptr;
    // The studio's frameless dialog, in the theme's look like its other dialogs.
    auto *dialog = new TVCDialogView;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QString::fromStdU16String(open->device->Title()));
    auto *layout = new QVBoxLayout(dialog->content());
    auto *form = new QFormLayout;
    layout->addLayout(form);
    const auto apply = [open](auto &&call) {
        std::lock_guard<std::mutex> lock(open->lock);
        if (open->device)
            call(*open->device);
    };
    if (open->device->Type() == DShow::DialogType::ConfigVideo) {
        for (const DShow::DeviceControl &control : open->device->Controls()) {
            const QString name = QString::fromStdString(control.name);
            const uint32_t id = control.id;
            switch (control.type) {
            case DShow::DeviceControl::Type::Boolean: {
                auto *box = new QCheckBox(dialog);
                box->setChecked(control.value != 0);
                QObject::connect(box, &QCheckBox::toggled, dialog, [apply, id](bool on) {
                    apply([&](DShow::DeviceDialog &d) { d.SetControl(id, on ? 1 : 0); });
                });
                form->addRow(name, box);
                break;
            }
            case DShow::DeviceControl::Type::Menu: {
                auto *combo = new QComboBox(dialog);
                for (const auto &item : control.menu)
                    combo->addItem(QString::fromStdString(item.second), QVariant::fromValue<qlonglong>(item.first));
                combo->setCurrentIndex(combo->findData(QVariant::fromValue<qlonglong>(control.value)));
                QObject::connect(combo, qOverload<int>(&QComboBox::activated), dialog, [apply, id, combo](int) {
                    const int64_t value = combo->currentData().toLongLong();
                    apply([&](DShow::DeviceDialog &d) { d.SetControl(id, value); });
                });
                form->addRow(name, combo);
                break;
            }
            case DShow::DeviceControl::Type::Integer: {
                auto *slider = new QSlider(Qt::Horizontal, dialog);
                slider->setRange(int(control.minimum), int(control.maximum));
                slider->setSingleStep(int(std::max<int64_t>(1, control.step)));
                slider->setValue(int(control.value));
                QObject::connect(slider, &QSlider::valueChanged, dialog, [apply, id](int value) {
                    apply([&](DShow::DeviceDialog &d) { d.SetControl(id, value); });
                });
                form->addRow(name, slider);
                break;
            }
            default: break;
            }
        }
    } else {
        auto *combo = new QComboBox(dialog);
        for (const DShow::DeviceInput &input : open->device->Inputs())
            combo->addItem(QString::fromStdString(input.name), input.index);
        combo->setCurrentIndex(combo->findData(open->device->CurrentInput()));
        QObject::connect(combo, qOverload<int>(&QComboBox::activated), dialog, [apply, combo](int) {
            const uint32_t index = combo->currentData().toUInt();
            apply([&](DShow::DeviceDialog &d) { d.SelectInput(index); });
        });
        form->addRow(QStringLiteral("Input"), combo);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    // The theme's buttons are words without the style's icons.
    buttons->button(QDialogButtonBox::Close)->setIcon(QIcon());
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    QObject::connect(dialog, &QDialog::finished, [open] { Finish(open); });
    QObject::connect(dialog, &QObject::destroyed, [open] {
        open->widget = nullptr;
        Finish(open);
    });
    // Sized to its rows once the theme has set the caption's metrics, then placed over the window
    // whose button asked for it (the properties).
    QPointer<QWidget> anchor = QApplication::activeWindow();
    TVCDpiHelper().notifyDpiChanged(dialog, [dialog, anchor, placed = false](double dpi) mutable {
        dialog->sizeToContent(QSize(TVCDpiHelper::calculate(dpi, 360), 0));
        if (!placed) {
            placed = true;
            dialog->InitGeometry(false, anchor);
        }
    });
    return dialog;
}

class MainThreadPresenter : public DShow::IDialogPresenter {
public:
    // The source opens its dialogs without an owner window.
    void Present(void *, DShow::DeviceDialog &dialog) override
    {
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        if (!app)
            return;
        auto open = std::make_shared<OpenDialog>();
        open->device = &dialog;
        const int32_t thread = OwnThreadId();
        {
            std::lock_guard<std::mutex> guard(g_openLock);
            g_open.emplace(thread, open);
        }
        QMetaObject::invokeMethod(app, [open] {
            if (QDialog *widget = BuildDialog(open)) {
                open->widget = widget;
                widget->show();
            }
        }, Qt::QueuedConnection);
        {
            std::unique_lock<std::mutex> lock(open->lock);
            open->closed.wait(lock, [&] { return open->done; });
        }
        std::lock_guard<std::mutex> guard(g_openLock);
        for (auto it = g_open.begin(); it != g_open.end(); ++it)
            if (it->second == open) {
                g_open.erase(it);
                break;
            }
    }
};

} // namespace

void InstallDialogPresenter()
{
    static MainThreadPresenter presenter;
    DShow::SetDialogPresenter(&presenter);
}

bool CloseConfigDialogs(int32_t threadId)
{
    std::vector<std::shared_ptr<OpenDialog>> found;
    {
        std::lock_guard<std::mutex> guard(g_openLock);
        auto range = g_open.equal_range(threadId);
        for (auto it = range.first; it != range.second; ++it)
            found.push_back(it->second);
    }
    for (const auto &open : found) {
        // The waiting thread goes on at once; the widget closes when the main thread gets to it.
        Finish(open);
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [open] {
                if (open->widget)
                    open->widget->close();
            }, Qt::QueuedConnection);
    }
    return !found.empty();
}

} // namespace dshowinput
