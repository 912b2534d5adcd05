#pragma once
// An event filter that hands every event to one stored function; with CreateHotkeyEventFilter it
// routes the key and extra mouse-button presses of a window to libobs's hotkeys.

#include <QObject>

#include <functional>

class QWidget;

class TVCEventFilter : public QObject {
    Q_OBJECT

public:
    using EventFilterFunc = std::function<bool(QObject *, QEvent *)>;

    explicit TVCEventFilter(EventFilterFunc filter, QObject *parent = nullptr);

protected:
    // An empty function throws std::bad_function_call.
    bool eventFilter(QObject *obj, QEvent *event) override;

private:
    EventFilterFunc filter;
};

// A new filter owned by widget that injects the widget's key events and extra mouse-button events
// into libobs's hotkeys while hotkeys are enabled in focus (see TVCApp::UpdateHotkeyFocusSetting).
// The caller installs it: widget->installEventFilter(CreateHotkeyEventFilter(widget)).
QObject *CreateHotkeyEventFilter(QWidget *widget);
