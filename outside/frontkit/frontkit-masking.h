#pragma once
// The frontend library's masking of personal data in texts shown or logged: every function keeps
// the shape of the text (its length, and every character that is not a letter or a digit, such
// as '@', '.', '-', ':' and spaces) and hides the letters and digits with '*', except the first
// and the last of them when there are five or more, and the first alone when there are three or
// four. Texts with one or two letters and digits are hidden whole.

#include "frontkit_global.h"

#include <QString>
#include <QtGlobal>

FRONTKIT_API QString tvc_masking_person_info(const QString &text);
FRONTKIT_API QString tvc_masking_user_id_info(const QString &text);
FRONTKIT_API QString tvc_masking_email_info(const QString &text);
FRONTKIT_API QString tvc_masking_address_info(const QString &text);
FRONTKIT_API QString tvc_masking_ip_info(const QString &text);
FRONTKIT_API QString tvc_masking_name_info(const QString &text);
FRONTKIT_API QString tvc_masking_bank_card_info(const QString &text);
FRONTKIT_API QString tvc_masking_Region_info(const QString &text);
FRONTKIT_API QString tvc_masking_passport_info(const QString &text);
FRONTKIT_API QString tvc_masking_datetime_info(const QString &text);
FRONTKIT_API QString tvc_masking_identify_info(const QString &text);
// The decimal text of the value, masked ("-" kept).
FRONTKIT_API QString tvc_masking_int_info(qint64 value);
// The shortest decimal text of the value that reads back the same, masked.
FRONTKIT_API QString tvc_masking_double_info(double value);
