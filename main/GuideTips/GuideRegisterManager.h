#pragma once
// The guide-tips registry, as far as start-up uses it: loading the tips of this version and
// showing them, with a signal once all have been shown.

#include <QObject>
#include <QPointer>
#include <QStringList>

class GuideRegisterManager : public QObject {
    Q_OBJECT

public:
    static GuideRegisterManager *instance();

    // Reads the tips of the current version (none are registered in this program).
    void load();
    // Shows the registered tips after a single-shot timer on the main frame, then emits allShowed.
    void beginShow();
    const QStringList &tips() const { return m_tips; }

signals:
    void allShowed();

private:
    GuideRegisterManager() = default;
    QStringList m_tips;
};
