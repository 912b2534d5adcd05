#include "PluginPreloader.h"
#include "program-entry.h"

// Started during static initialisation, so that plug-ins are read while the entry sets up
// logging, configuration and Qt; only this program preloads.
static PluginPreloader pluginPreloader;

int main(int argc, char *argv[])
{
    return program_main(argc, argv);
}
