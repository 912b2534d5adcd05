#pragma once
// Masking of the stream's secrets in log texts: the stream key and the user-info of the server
// address in use are replaced by their masked form (tvc_masking_person_info), and the user-info
// of any "scheme://user:password@host" address in the text is masked as well. The secrets are
// process-wide, so every logger (the libobs bridge included) can mask with them. No name here
// clashes with libobs.

#include "frontkit_global.h"

#include <QString>

#include <string>

// Keeps the key and the user-info (user name and password) of the server address as the secrets
// to mask; empty texts are ignored. Replaces what was kept before.
FRONTKIT_API void tvc_masking_set_stream_secrets(const QString &server, const QString &key);
FRONTKIT_API void tvc_masking_clear_stream_secrets();
// The text with every kept secret and every address's user-info masked.
FRONTKIT_API QString tvc_masking_stream_info(const QString &text);
FRONTKIT_API std::string tvc_masking_stream_info(const char *text);
