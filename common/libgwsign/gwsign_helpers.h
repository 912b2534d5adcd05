#pragma once
// The signer's building blocks: message, HMAC-SHA1, Base64, percent-encoding, the signed URL
// and the key-file reader's error log. Internal to the library.

#include "Sha1.h"

#include <cstddef>
#include <string>

// Bytes of the URL that the digest covers.
inline constexpr std::size_t gwsign_url_sign_limit = 255;

inline constexpr char gwsign_base64_alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
inline constexpr char gwsign_query_start[] = "?";
inline constexpr char gwsign_query_separator[] = "&";
inline constexpr char gwsign_query_assign[] = "=";
inline constexpr char gwsign_param_msgpad[] = "msgpad";
inline constexpr char gwsign_param_md[] = "md";
inline constexpr char gwsign_default_key_file[] = "ORBAAPIGatewayKey.properties";
inline constexpr char gwsign_error_log_prefix[] = "error_";
inline constexpr char gwsign_error_log_suffix[] = ".log";
inline constexpr char gwsign_msg_file_not_found_open[] = "File Not Found [";
inline constexpr char gwsign_msg_file_not_found_close[] = "]";
inline constexpr char gwsign_msg_invalid_key_file[] = "Invalid Key File";

// The first 255 bytes of the URL followed by the msgpad.
std::string gwsign_build_message(const std::string &url, const std::string &msgpad);

// HMAC-SHA1 (RFC 2104); the message is streamed, so it may have any length.
Sha1::Digest gwsign_hmac_sha1(const std::string &key, const std::string &message);

// Standard Base64 (RFC 4648, section 4) with "=" padding.
std::string gwsign_base64_encode(const unsigned char *data, std::size_t length);

// Letters and digits stay; every other byte becomes "%" and two uppercase hex digits.
std::string gwsign_percent_encode(const std::string &text);

// The whole URL, then "&" (URL holds "?") or "?", then msgpad=<msgpad>&md=<encodedDigest>.
std::string gwsign_build_signed_url(const std::string &url, const std::string &msgpad,
                                    const std::string &encodedDigest);

// Appends "[YYYY-MM-DD hh:mm:ss mmm] message" to error_YYYYMMDD.log in the current directory;
// a line that cannot be written is dropped.
void gwsign_write_error_log(const std::string &message);
