#pragma once
// Where the program runs: its own folder and name, loaded modules, the user's data and
// temporary folders, the product folder, the installation language and the development switch.

#include "libcommonutil_global.h"

#include <QString>

// The folder of the running executable, without a trailing separator.
LIBCOMMONUTIL_API QString tvc_get_app_dir();
// The file name of the running executable.
LIBCOMMONUTIL_API QString tvc_get_app_pn();
// The folder of the loaded module of that name ("libcommonutil", with or without ".so" or
// ".dll"), or tvc_get_app_dir() when no such module is loaded.
LIBCOMMONUTIL_API QString tvc_get_dll_dir(const QString &moduleName);

// The application's own data folder + "/../" + sub, unnormalised; the folder is created.
LIBCOMMONUTIL_API QString tvc_get_app_data_dir(const QString &sub);
// The application's own data folder + "/" + sub; the folder is created.
LIBCOMMONUTIL_API QString tvc_get_app_data_dir_pn(const QString &sub);
// The absolute path of sub inside the product folder "TalvoCast" (which is always created);
// with create, sub itself is made as a folder when nothing exists there.
LIBCOMMONUTIL_API QString tvc_get_talvo_subpath(const QString &sub, bool create = false);
// The user's temporary folder + "/" + sub; the folder is created.
LIBCOMMONUTIL_API QString tvc_get_temp_dir(const QString &sub);

// The part after the last "/" (after the last "\" only when there is no "/").
LIBCOMMONUTIL_API QString tvc_get_path_file_name(const QString &path);
// True for a drive letter and colon ("C:") and for a path from this platform's root ("/").
LIBCOMMONUTIL_API bool tvc_is_abs_path(const QString &path);
// True when path names an entry inside folder or below it, once the folder part of each is
// resolved (links, "." and ".."); the entry itself is not followed, so removing it never reaches
// past the folder. False for an empty path or a folder that does not exist.
LIBCOMMONUTIL_API bool tvc_path_is_inside(const QString &path, const QString &folder);

// The locale name of the installation language ("ko-KR"), "en-US" when unknown. Read once.
LIBCOMMONUTIL_API QString tvc_talvo_get_locale();
// The language identifiers of locale.ini, the one table of the studio and the installer:
// 1042 <-> "ko-KR"; an empty text or 0 when the table does not know it. Names take "-" or "_".
LIBCOMMONUTIL_API QString tvc_lcid_to_locale_name(int languageId);
LIBCOMMONUTIL_API int tvc_locale_name_to_lcid(const QString &localeName);
// Whether the development servers are to be used ("DevServer"). Read once.
LIBCOMMONUTIL_API bool tvc_talvo_is_dev();

// The current user's product key of the platform registry, which holds the settings and test
// switches of the product.
LIBCOMMONUTIL_API QString tvc_product_registry_key();
// "TestMode" of the product's registry key is exactly the text "true". Read on every call.
LIBCOMMONUTIL_API bool tvc_is_test_mode();
