#pragma once
// Process-wide application flags, the main-thread queries, the library's recursive mutex and
// the modal view stack that lets the program close open modal loops before it exits.

#include "libcommonutil_global.h"

#include <mutex>

class QDialog;
class QMenu;
class QThread;

LIBCOMMONUTIL_API void tvc_set_app_exiting(bool exiting);
LIBCOMMONUTIL_API bool tvc_get_app_exiting();
LIBCOMMONUTIL_API void tvc_set_main_window_closing(bool closing);
LIBCOMMONUTIL_API bool tvc_is_main_window_closing();
LIBCOMMONUTIL_API void tvc_set_main_window_destroyed(bool destroyed);
LIBCOMMONUTIL_API bool tvc_is_main_window_destroyed();

LIBCOMMONUTIL_API bool tvc_is_main_thread(const QThread *thread);
LIBCOMMONUTIL_API bool tvc_current_is_main_thread();

LIBCOMMONUTIL_API std::recursive_mutex &tvc_global_mutex();

LIBCOMMONUTIL_API void tvc_push_modal_view(QDialog *dialog);
LIBCOMMONUTIL_API void tvc_push_modal_view(QMenu *menu);
LIBCOMMONUTIL_API void tvc_pop_modal_view(QDialog *dialog);
LIBCOMMONUTIL_API void tvc_pop_modal_view(QMenu *menu);
LIBCOMMONUTIL_API bool tvc_has_modal_view();
LIBCOMMONUTIL_API void tvc_notify_close_modal_views();
