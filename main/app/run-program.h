#pragma once
// The start-up routine with its failure handling, the start-up failure alert (registered for
// ShowStartupFailureAlert) and tear-down.

#include <QString>

int run_program(int argc, char *argv[]);

// "%1\n%2 \n%3\n%4": the generic failure text, the detail, the contact text and the sub-session.
QString BuildStartupFailureText(const QString &detail);
