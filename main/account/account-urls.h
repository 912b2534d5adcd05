#pragma once
// least form until frontkit's TVCNetUrlValues lands: the addresses of the maker's services that
// the account asks, read from "services.ini" [Services], with "%1" replaced by the gateway base
// of the remote configuration (Connection.gatewayUrl).
//   TalvoApiBaseUrl     the live service's API base (TALVO_API_BASE_ACT)
//   ChangePasswordUrl   the password change (TVC_CHANGE_PASSWORD_ACT)
//   EmailForgottenUrl   the password reset mail (TVC_EMAIL_FOGETTON_URL_ACT)
//   GatewayKey          the gateway's signing key (TVC_PC_HMAC_KEY_ACT)

#include <QByteArray>
#include <QString>

QString tvc_account_url(const char *key);
QByteArray tvc_account_gateway_key();
