#pragma once
// The frontend library's small services that the outputs, settings and account views call: the
// locale's country code, the style flush of one property, a cancel token and the hotkey lock.
// No name here clashes with stock libobs.

#include "frontkit_global.h"

#include <QObject>
#include <QString>
#include <QVariant>

class QWidget;

// The country code of the user's locale ("US" for en_US); empty for the C locale.
FRONTKIT_API QString tvc_get_current_country_short_str();

// Sets the widget's dynamic property and re-polishes it, so that style sheets see the new value.
FRONTKIT_API void tvc_flush_style(QWidget *widget, const char *property, const QVariant &value);

// A cancel token that long operations watch.
class FRONTKIT_API TVCCancel : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // Emits cancelSignal(cancelled) and remembers the state.
    void cancel(bool cancelled = true);
    bool isCancelled() const { return m_cancelled; }

signals:
    void cancelSignal(bool cancelled);

private:
    bool m_cancelled = false;
};

// While an object of it lives, hotkeys are locked (nested objects count).
class FRONTKIT_API HotKeyLocker {
public:
    HotKeyLocker();
    ~HotKeyLocker();
    HotKeyLocker(const HotKeyLocker &) = delete;
    HotKeyLocker &operator=(const HotKeyLocker &) = delete;

    static bool isHotKeyLocked();
};
