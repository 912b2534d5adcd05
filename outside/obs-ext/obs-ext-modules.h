#pragma once
// libobs extensions of module loading and plug-in data: a load of every module through a filter,
// the report of modules from outside the product, the graphics device's capability answer and
// private data handed to a plug-in by its id.
//
// Names: stock libobs 29 has obs_load_all_modules(void); the filtered load here is a C++
// overload of that name taking the filter. The other names (obs_load_plugin among them) do not
// exist in stock libobs.

#include "obs_ext_global.h"

#include <obs.h>

#ifdef __cplusplus
extern "C" {
#endif

// Opens and initialises one module during the run (stock obs_open_module, then obs_init_module):
// true only when the module's initialisation succeeded.
OBS_EXT_API bool obs_load_plugin(const char *bin_path, const char *data_path);

// Modules outside the product: one call for each loaded module whose binary lies neither in
// libobs's system plug-in folder nor in the program's own folder and whose name is not one of
// the stock modules. first is the module's file name, second its display name (null when the
// module gives none).
typedef void (*obs_enum_external_module_cb)(void *param, const char *first, const char *second);
OBS_EXT_API void obs_enum_external_modules(obs_enum_external_module_cb callback, void *param);

// The Direct3D 11 question of the graphics check, asked inside the graphics context: here it
// means "the graphics device works", so true whenever a device exists.
OBS_EXT_API bool gs_check_device_support_dx11(void);

// Private data of a plug-in by its id ("dshow_input", "browser_source"): the table keeps its own
// reference to data, replacing (and releasing) what was set before; null data removes it. Neither
// call logs the data.
OBS_EXT_API void obs_plugin_set_private_data(const char *plugin_id, obs_data_t *data);
// A new reference to the plug-in's private data, null when none was set.
OBS_EXT_API obs_data_t *obs_plugin_get_private_data(const char *plugin_id);

#ifdef __cplusplus
}

// Whether libobs may load the module whose binary is at bin_path.
using obs_module_load_filter_t = bool (*)(const char *bin_path);
// Finds the modules of every module path (obs_find_modules2), skips those already loaded and
// those the filter refuses, and opens and initialises the rest. A null filter loads them all.
OBS_EXT_API void obs_load_all_modules(obs_module_load_filter_t filter);
#endif

// ---- the origin of the module being loaded
// Names: none of these exists in stock libobs.
#ifdef __cplusplus
extern "C" {
#endif
// While the filtered load above initialises a module: whether it is one of the program's own (its
// binary inside the program's folder, or one of the stock modules that set-up installs, in
// libobs's system plug-in folder). True when no module is being initialised.
OBS_EXT_API bool obs_is_internal_loading_module(void);
// The file name of the module being initialised when it is not one of the program's own; "" else.
OBS_EXT_API const char *obs_get_external_loading_module_dll_name(void);
// Records what an outside module added (its file name, a kind, the entry's name); logged once each.
OBS_EXT_API void obs_add_external_module_dll_info(const char *dll_name, const char *kind, const char *name);
#ifdef __cplusplus
}
#endif
