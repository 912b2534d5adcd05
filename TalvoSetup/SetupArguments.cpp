/*
 * Turns the positional arguments into a mode and a path; the word may stand anywhere, the path is
 * second.
 */
#include "SetupArguments.h"

SetupArguments parseSetupArguments(const QStringList &positional)
{
    SetupArguments arguments;
    for (const QString &argument : positional) {
        if (argument.compare(QLatin1String("uninstall"), Qt::CaseInsensitive) == 0)
            arguments.mode = 1;
    }
    if (positional.size() >= 2)
        arguments.argumentPath = positional.at(1);
    return arguments;
}
