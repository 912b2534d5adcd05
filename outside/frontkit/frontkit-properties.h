#pragma once
// Calls of the properties views: the libobs source behind an address a view keeps, and paths
// relative to the user configuration folder.

#include "frontkit_global.h"

#include <QString>

#include <obs.hpp>

// The source, filter or transition at that address while it still exists (a new reference held
// by the result); none for null or a source that is gone.
FRONTKIT_API OBSSource tvc_get_source_by_pointer_address(const void *address);

// The path relative to the user configuration folder ($XDG_CONFIG_HOME); a path outside it is
// returned unchanged.
FRONTKIT_API QString tvc_get_relative_config_path(const QString &path);
