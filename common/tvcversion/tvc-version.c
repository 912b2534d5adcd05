/*
 * Exports one function that returns the text compiled in as TVC_VERSION_TEXT.
 */
#include "tvc-version.h"

#ifndef TVC_VERSION_TEXT
#error "TVC_VERSION_TEXT must name the version this library is stamped with"
#endif

__attribute__((visibility("default"))) const char *tvc_version_text(void)
{
    return TVC_VERSION_TEXT;
}
