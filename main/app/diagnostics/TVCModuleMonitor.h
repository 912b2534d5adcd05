#pragma once
// Keeps the user folder's crashDump/modules.json up to date with the modules loaded in this
// process, so that a crash stack can be matched to its modules and to the product's own ones.

#include <QObject>
#include <QString>

class QThread;
class QTimer;

class TVCModuleMonitor : public QObject {
    Q_OBJECT

public:
    static TVCModuleMonitor *Instance();

    // A refresh every 5 s on the monitor's own thread, the first 5 s after Start.
    void Start();
    // Waits for the thread to end; safe when not started.
    void Stop();

    // Whether a module file (name with its extension, no folder) is one of the product's.
    static bool IsInternalModule(const QString &fileName);
    static QString ModuleListPath();

public slots:
    void updateModuleList();

private:
    TVCModuleMonitor() = default;
    ~TVCModuleMonitor() override;

    QTimer *timer = nullptr;
    QThread *thread = nullptr;
};
