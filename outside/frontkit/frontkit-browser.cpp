#include "frontkit-browser.h"

QString tvc_get_offline_javaScript()
{
    return QString();
}
