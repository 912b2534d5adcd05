#pragma once
// The addresses of the maker's services that the account asks, read from "services.ini"
// [Services] under the constants' names, with "%1" replaced by the gateway base of the remote
// configuration (Connection.gatewayUrl): TALVO_API_BASE_ACT, TVC_CHANGE_PASSWORD_ACT,
// TVC_EMAIL_FOGETTON_URL_ACT; and the gateway's signing key (frontkit's TVC_PC_HMAC_KEY_ACT).

#include <QByteArray>
#include <QString>

QString tvc_account_url(const char *key);
QByteArray tvc_account_gateway_key();
