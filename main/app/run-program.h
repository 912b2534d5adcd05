#pragma once
// The start-up routine with its failure handling, the start-up failure alert and tear-down.

#include <QString>

int run_program(int argc, char *argv[]);

// "%1\n%2 \n%3\n%4": the generic failure text, the detail, the contact text and the sub-session.
QString BuildStartupFailureText(const QString &detail);
// Shows the start-up failure alert around the detail; it closes itself after the remote
// configuration's initial-failure time. Returns when the alert closes.
void ShowStartupFailureAlert(const QString &detail);
// The translated text of an init_exception_code, "" for an unknown code.
QString InitExceptionCodeText(int code);
