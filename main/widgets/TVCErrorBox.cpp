/*
 * Formats a printf-style message, logs it as a warning and shows it in a critical alert. Both
 * overloads only collect their variable arguments and hand them to one helper, which does the
 * work.
 */
#include "TVCErrorBox.h"

#include "TVCAlertView.h"
#include "tracelog.h"

#include <QString>

#include <cstdarg>
#include <cstdio>

namespace {

void showErrorBox(QWidget *parent, std::optional<int> autoCloseMs, const char *format,
                  va_list args)
{
    char text[4096];
    // A null format gives an empty text. Longer output is cut to 4095 bytes plus the terminator,
    // and the log and the alert get the same cut text.
    std::vsnprintf(text, sizeof(text), format ? format : "", args);

    // The text goes to the log as data, so a "%" in it is never read as a conversion.
    tvc_logex(false, TVC_LOG_WARN, "main/widgets", __FILE__, __LINE__, {{"alertAutoCloseMs",
              autoCloseMs ? std::to_string(*autoCloseMs).c_str() : ""}}, 1,
              "[TVCErrorBox] %s", text);
    TVCAlertView::critical(parent, QStringLiteral("Error"), QString::fromUtf8(text),
                           QDialogButtonBox::Ok, QDialogButtonBox::Ok, autoCloseMs);
}

} // namespace

void TVCErrorBox(QWidget *parent, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    showErrorBox(parent, std::nullopt, format, args);
    va_end(args);
}

void TVCErrorBox(QWidget *parent, std::optional<int> autoCloseMs, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    showErrorBox(parent, autoCloseMs, format, args);
    va_end(args);
}
