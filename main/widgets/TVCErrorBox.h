#pragma once
// The program's critical error alert: a printf-style text in the frontend's critical alert,
// optionally closing itself after a time.

#include <optional>

class QWidget;

// Formats into at most 4095 characters and shows the alert titled "Error" with OK only; returns
// when it closes.
void TVCErrorBox(QWidget *parent, const char *format, ...) __attribute__((format(printf, 2, 3)));
// The same; the alert presses OK by itself after autoCloseMs when given.
// Formats into at most 4095 characters and shows the alert titled "Error" with OK only; returns
// when it closes. A caller with a finished text passes it as data: TVCErrorBox(p, t, "%s", text).
void TVCErrorBox(QWidget *parent, std::optional<int> autoCloseMs, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
