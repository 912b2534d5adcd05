#!/usr/bin/env bash
# The run command's peers (services.sh) in a private user folder: both answer, services.ini
# gets the keys, the local user, its channel and the studio's configuration cache are seeded, and
# on the next run a value the user set survives while the helper's own values follow the new
# ports; a configuration of the real services is kept.
set -uo pipefail
top="$1"
build="$2"
work="$(mktemp -d)"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config"
mkdir -p "$HOME" "$XDG_CONFIG_HOME"
# shellcheck source=../services.sh
. "$top/scripts/services.sh"
trap 'tvc_stop_services; rm -rf "$work"' EXIT
ini="$XDG_CONFIG_HOME/TalvoCast/services.ini"
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

expect() { # what expected actual
    [ "$2" = "$3" ] || fail "$1: expected '$2', got '$3'"
}

# The status line and body of a plain GET on the local services.
http_get() {
    local port="$1" path="$2"
    exec 3<>"/dev/tcp/127.0.0.1/$port" || return 1
    printf 'GET %s HTTP/1.1\r\nHost: 127.0.0.1:%s\r\nConnection: close\r\n\r\n' "$path" "$port" >&3
    timeout 20 cat <&3
    exec 3<&-
}

# The status line, headers and body of a GET on a local port, with headers ("|" between them).
http_request() {
    local port="$1" path="$2" headers="$3" header
    exec 6<>"/dev/tcp/127.0.0.1/$port" || return 1
    {
        printf 'GET %s HTTP/1.1\r\nHost: 127.0.0.1:%s\r\nConnection: close\r\n' "$path" "$port"
        if [ -n "$headers" ]; then
            while IFS= read -r -d '|' header; do printf '%s\r\n' "$header"; done <<<"$headers|"
        fi
        printf '\r\n'
    } >&6
    timeout 20 cat <&6
    exec 6<&-
}

# The path with the gateway signature of the key appended, as the studio signs the URL
# http://127.0.0.1:<port><path>: "msgpad" (milliseconds) and "md", the HMAC-SHA1 in Base64 of the
# URL's first 255 bytes and the msgpad.
signed_path() {
    local port="$1" path="$2" key="$3" pad md separator='?'
    case "$path" in *'?'*) separator='&' ;; esac
    pad="$(date +%s%3N)"
    md="$(printf '%s%s' "$(printf %s "http://127.0.0.1:$port$path" | head -c 255)" "$pad" \
        | openssl dgst -sha1 -hmac "$key" -binary | base64 | sed -e 's|+|%2B|g' -e 's|/|%2F|g' -e 's|=|%3D|g')"
    printf '%s%smsgpad=%s&md=%s' "$path" "$separator" "$pad" "$md"
}

# nginx answers an RTMP handshake (C0 and C1) with its version byte 3.
rtmp_answers() {
    local port="$1" first
    exec 4<>"/dev/tcp/127.0.0.1/$port" || return 1
    { printf '\003'; head -c 1536 /dev/zero; } >&4
    first="$(timeout 20 head -c 1 <&4 | od -An -tx1 | tr -d ' ')"
    exec 4<&-
    [ "$first" = "03" ]
}

check_run() {
    local answer
    answer="$(http_get "$TVC_SERVICES_PORT" /talvo_pc/config/varno.json)"
    case "$answer" in
        "HTTP/1.1 200"*"\"url\": \"http://127.0.0.1:$TVC_SERVICES_PORT\""*) ;;
        *) fail "the configuration document: $answer" ;;
    esac
    answer="$(http_get "$TVC_SERVICES_PORT" /talvo_pc/api/rtmp)"
    case "$answer" in
        "HTTP/1.1 401"*'"code":9401'*) ;;
        *) fail "an unsigned request is not refused: $answer" ;;
    esac
    rtmp_answers "$TVC_NGINX_PORT" || fail "nginx does not answer RTMP on $TVC_NGINX_PORT"
    expect GatewayAddress "http://127.0.0.1:$TVC_SERVICES_PORT" "$(tvc_ini_get "$ini" Services GatewayAddress)"
    expect gateway_base "http://127.0.0.1:$TVC_SERVICES_PORT" "$(tvc_ini_get "$ini" resources gateway_base)"
    expect GatewayKey "$(cat "$tvc_services_state/gateway.key")" "$(tvc_ini_get "$ini" Services GatewayKey)"
    expect TVC_PC_HMAC_KEY_ACT "$(cat "$tvc_services_state/gateway.key")" "$(tvc_ini_get "$ini" Services TVC_PC_HMAC_KEY_ACT)"
    expect TVC_RTMP_MODIFY_ACT '%1/talvo_pc/api/rtmp/%2' "$(tvc_ini_get "$ini" Services TVC_RTMP_MODIFY_ACT)"
    expect TALVO_API_BASE_ACT '%1/talvo_pc/api' "$(tvc_ini_get "$ini" Services TALVO_API_BASE_ACT)"
    expect ApiGatewayHost "http://127.0.0.1:$TVC_SERVICES_PORT" "$(tvc_ini_get "$ini" setup ApiGatewayHost)"
    expect DevGatewayKey "$(cat "$tvc_services_state/gateway.key")" "$(tvc_ini_get "$ini" setup DevGatewayKey)"
    answer="$(http_get "$TVC_SERVICES_PORT" "/varno/v1/connections.json?serviceId=talvo_pc&deviceType=win64")"
    case "$answer" in
        "HTTP/1.1 200"*'"apis"'*'"url"'*) ;;
        *) fail "the installer's connections document: $answer" ;;
    esac
    grep -q "rtmp://127.0.0.1:$TVC_NGINX_PORT/live" "$tvc_services_state/data/rtmp.json" \
        || fail "the seeded channel does not point at this run's nginx"
    grep -q "$(cat "$tvc_services_state/session.token")" "$XDG_CONFIG_HOME/TalvoCast/user/cache" \
        || fail "the user cache holds no session the services know"
    grep -q "\"url\": \"http://127.0.0.1:$TVC_SERVICES_PORT\"" "$XDG_CONFIG_HOME/TalvoCast/user/varno.json" \
        || fail "the studio's configuration cache is not the services' document of this run"
    [ "$(stat -c %a "$ini")" = 600 ] || fail "services.ini is readable by others"
    # ---- mqtt: the live-status broker takes the local user's own account and refuses a wrong
    # password and the shared account of earlier runs
    expect MqttServerPort "$TVC_MOSQUITTO_PORT" "$(tvc_ini_get "$ini" Services MqttServerPort)"
    local user password
    user="u$(cat "$tvc_services_state/user.code")"
    password="$(cat "$tvc_services_state/mosquitto/user.password")"
    expect MqttServerUser "$user" "$(tvc_ini_get "$ini" Services MqttServerUser)"
    expect "the user's login" 00 "$(mqtt_connack "$TVC_MOSQUITTO_PORT" "$user" "$password")"
    expect "a wrong password" 05 "$(mqtt_connack "$TVC_MOSQUITTO_PORT" "$user" wrong)"
    expect "the shared account of old" 05 "$(mqtt_connack "$TVC_MOSQUITTO_PORT" client "$password")"
    # The password is marked by its digest, never kept a second time in the clear.
    grep -qF "$password" <(sed -n '/^\[LocalServices\]/,/^\[/p' "$ini") && fail "[LocalServices] holds the broker password"
    grep -q "\"port\":$TVC_MOSQUITTO_PORT" "$tvc_services_state/data/mqtt.json" \
        || fail "the services' broker document does not name this run's mosquitto"
    # The services keep the readers' rights: the ACL is theirs once they run.
    grep -q 'talvo-services' "$tvc_services_state/mosquitto/acl" || fail "the services did not write the broker's ACL"
    # ---- the platforms' stand-ins: each platform's sign-in and API keys name a stand-in of this
    # run that answers
    local name address
    for name in TwitchApiAddress GoogleOAuthAddress FacebookGraphAddress CirkloLoginUrl AfreecaLoginUrl \
        KeltoTvAuthorizeUrl ZorbiLoginUrl KeltoShoppingLoginUrl; do
        address="$(tvc_ini_get "$ini" Services "$name")"
        case "$address" in
            http://127.0.0.1:* | \"http://127.0.0.1:*) ;;
            *) fail "$name names no local stand-in: '$address'" ;;
        esac
    done
    address="$(tvc_ini_get "$ini" Services TwitchApiAddress)"
    answer="$(http_get "${address##*:}" /avatar.png | head -n1)"
    case "$answer" in
        "HTTP/1.1 200"*) ;;
        *) fail "the Twitch stand-in does not answer: ${answer:0:80}" ;;
    esac
    # A request of each platform as the studio makes it, at the address services.ini gives it:
    # the answer holds what a card or live-info dialog shows, its names saying they are local.
    # Rows: what | the [Services] key of the address ("gateway": the services themselves) | path |
    # the [Services] key of the signing key ("": unsigned) | headers ("|" between them) | the text
    # the answer holds.
    local shop_key shop_routing
    shop_routing="$(tvc_ini_get "$ini" Services KeltoShoppingRoutingKey)"
    local -a requests=(
        "the Twitch account" TwitchApiAddress /helix/users ""
        "Client-ID: twitch-test-client|Authorization: Bearer twitch-test-token|Accept: application/vnd.twitchtv.v5+json"
        '"display_name":"TesterTV (local)"'
        "Facebook's groups" FacebookGraphAddress "/v13.0/me/groups?access_token=EAAB-user%2Btoken" "" ""
        '"name":"Test Group (local)"'
        "Facebook's pages" FacebookGraphAddress "/v13.0/me/accounts?access_token=EAAB-user%2Btoken" "" ""
        '"name":"Test Page (local)"'
        "ZORBI's channels at the gateway" gateway "/globalZ2/zam-app/channel/v1.0/broadcastableChannels?debugMessage=%01"
        TVC_ZORBI_HMAC_KEY_ACT "Cookie: NEO_SES=zorbi-session-1"
        '"channelName":"Zorbi Test Channel (local)"'
        "ZORBI's profiles at the gateway" gateway
        "/globalZ2/zam-app/member/v1.0/channel-C7A1/broadcatableOfficialProfiles?debugMessage=%01"
        TVC_ZORBI_HMAC_KEY_ACT "Cookie: NEO_SES=zorbi-session-1" '"nickname":"Tester (local)"'
        "the shopping seller's store" KeltoShoppingHost /v1/broadcaster TVC_PC_HMAC_KEY_ACT
        "apigw-routing-key: $shop_routing|X-LIVE-COMMERCE-AUTH: token-4711" '"storeAccountNo":"5001001"'
        "the shopping store's products" KeltoShoppingHost "/v1/stores/caster-9/products?page=0&pageSize=20"
        TVC_PC_HMAC_KEY_ACT "apigw-routing-key: $shop_routing|X-LIVE-COMMERCE-AUTH: token-4711"
        '"accountNo":5001001'
        "a shopping product by number" KeltoShoppingHost "/v1/products?productNos=9002"
        TVC_PC_HMAC_KEY_ACT "apigw-routing-key: $shop_routing|X-LIVE-COMMERCE-AUTH: token-4711" '"9002":{'
    )
    local i port path key
    for ((i = 0; i < ${#requests[@]}; i += 6)); do
        if [ "${requests[i + 1]}" = gateway ]; then
            port="$TVC_SERVICES_PORT"
        else
            address="$(tvc_ini_get "$ini" Services "${requests[i + 1]}")"
            address="${address#\"}"
            address="${address#http://127.0.0.1:}"
            port="${address%%[/\"]*}"
        fi
        path="${requests[i + 2]}"
        if [ -n "${requests[i + 3]}" ]; then
            key="$(tvc_ini_get "$ini" Services "${requests[i + 3]}")"
            key="${key#\"}"
            path="$(signed_path "$port" "$path" "${key%\"}")"
        fi
        answer="$(http_request "$port" "$path" "${requests[i + 4]}")"
        case "$answer" in
            "HTTP/1.1 200"*"${requests[i + 5]}"*) ;;
            *) fail "${requests[i]}: no ${requests[i + 5]} in: ${answer:0:120} ... ${answer: -200}" ;;
        esac
    done
    # ZORBI's thumbnail upload (a form) reaches its stand-in through the gateway whole.
    key="$(tvc_ini_get "$ini" Services TVC_ZORBI_HMAC_KEY_ACT)"
    key="${key#\"}"
    path="$(signed_path "$TVC_SERVICES_PORT" "/globalZ2/zam-app/old/uploadImg?type=LIVE" "${key%\"}")"
    answer="$(python3 - "http://127.0.0.1:$TVC_SERVICES_PORT$path" <<'PY'
import sys, urllib.error, urllib.request
body = (b"--b0\r\nContent-Disposition: form-data; name=\"image\"; filename=\"t.png\"\r\n"
        b"Content-Type: image/png\r\n\r\n\x89PNG\r\n--b0--\r\n")
request = urllib.request.Request(sys.argv[1], data=body, method="POST", headers={
    "Cookie": "NEO_SES=zorbi-session-1", "Content-Type": "multipart/form-data; boundary=b0"})
try:
    print(urllib.request.build_opener(urllib.request.ProxyHandler({})).open(request, timeout=20).read().decode())
except urllib.error.HTTPError as error:
    print(error.code, error.read().decode())
PY
)"
    case "$answer" in
        *'"image":"http://127.0.0.1:'*'/img/thumb-1.png"'*) ;;
        *) fail "ZORBI's upload through the gateway: $answer" ;;
    esac
    # Every platform's outro has a portrait form: a portrait output (Shopping LIVE's) cannot
    # go live with a platform whose outro has none.
    answer="$(python3 - "http://127.0.0.1:$TVC_SERVICES_PORT/res/library_policy_pc.zip" <<'PY'
import io, json, sys, urllib.request, zipfile
opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
with zipfile.ZipFile(io.BytesIO(opener.open(sys.argv[1], timeout=20).read())) as z:
    name = next(n for n in z.namelist() if n.endswith("Policy_Outro_PC_v2.6.0.json"))
    outros = json.loads(z.read(name))
print(" ".join(sorted(key for key, entry in outros.items()
                      if any(not urls.get("resource_portrait") for urls in entry["outroUrl"].values()))) or "none")
PY
)"
    expect "outros without a portrait form" none "$answer"
    expect "the gateway key beside the stand-ins" "$(cat "$tvc_services_state/gateway.key")" "$(tvc_ini_get "$ini" Services GatewayKey)"
    [ -s "$tvc_services_state/data/admin.key" ] || fail "the services made no admin key"
    grep -qF "$(cat "$tvc_services_state/data/admin.key")" "$ini" && fail "services.ini holds the services' admin key"
}

# ---- the return code of an MQTT 3.1.1 CONNECT with user and password, as two hex digits.
mqtt_connack() {
    local port="$1" user="$2" password="$3" hex answer
    hex="$({ printf '\000\004MQTT\004\302\000\012\000\000'
        printf '\000'; printf "\\$(printf %03o "${#user}")"; printf %s "$user"
        printf '\000'; printf "\\$(printf %03o "${#password}")"; printf %s "$password"; } | od -An -tx1 | tr -d ' \n')"
    exec 5<>"/dev/tcp/127.0.0.1/$port" || return 1
    printf "\\020\\$(printf %03o $((${#hex} / 2)))$(printf %s "$hex" | sed 's/../\\x&/g')" >&5
    answer="$(timeout 20 head -c 4 <&5 | od -An -tx1 | tr -d ' \n')"
    exec 5<&-
    printf %s "${answer:6:2}"
}

tvc_start_services "$top" "$build" >/dev/null || { echo "FAIL: the peers did not start"; exit 1; }
check_run
first_services="$TVC_SERVICES_PID"
first_nginx="$TVC_NGINX_PID"
first_mosquitto="$TVC_MOSQUITTO_PID"
first_key="$(cat "$tvc_services_state/gateway.key")"
# The user's own status address, set between two runs.
tvc_ini_set "$ini" Services StatusAddress "https://status.example/api"
tvc_stop_services
kill -0 "$first_services" 2>/dev/null && fail "talvo-services still runs after the stop"
kill -0 "$first_nginx" 2>/dev/null && fail "nginx still runs after the stop"
kill -0 "$first_mosquitto" 2>/dev/null && fail "mosquitto still runs after the stop"

# Other ports this time (as when the last ones are taken): the helper's values follow them.
rm -f "$tvc_services_state/services.port" "$tvc_services_state/nginx.port"
tvc_start_services "$top" "$build" >/dev/null || { echo "FAIL: the peers did not start again"; exit 1; }
check_run
expect "the user's StatusAddress" "https://status.example/api" "$(tvc_ini_get "$ini" Services StatusAddress)"
expect "the mark of a user's value" "" "$(tvc_ini_get "$ini" LocalServices Services.StatusAddress)"
expect "the key across runs" "$first_key" "$(cat "$tvc_services_state/gateway.key")"
expect "seeded channels" 1 "$(grep -c '"streamName": "Local nginx"' "$tvc_services_state/data/rtmp.json")"
second_port="$TVC_SERVICES_PORT"
second_nginx="$TVC_NGINX_PORT"
tvc_stop_services

# Free again, the last ports are taken up once more: the addresses stay.
tvc_start_services "$top" "$build" >/dev/null || { echo "FAIL: the peers did not start a third time"; exit 1; }
check_run
expect "the services' port" "$second_port" "$TVC_SERVICES_PORT"
expect "nginx's port" "$second_nginx" "$TVC_NGINX_PORT"
tvc_stop_services

# The studio has protected the broker password: its protected form stays while the password
# does; a new password replaces it.
# (Qt's INI writer quotes a value with "=" in it, as Base64 has.)
tvc_ini_set "$ini" Services MqttServerPassword '"tvcp1:protected+by/the=="'
tvc_start_services "$top" "$build" >/dev/null || { echo "FAIL: the peers did not start with a protected password"; exit 1; }
expect "the protected password" '"tvcp1:protected+by/the=="' "$(tvc_ini_get "$ini" Services MqttServerPassword)"
tvc_stop_services
(umask 077; tvc_random_hex 16 >"$tvc_services_state/mosquitto/user.password")
tvc_start_services "$top" "$build" >/dev/null || { echo "FAIL: the peers did not start with a new password"; exit 1; }
expect "the new password" "$(cat "$tvc_services_state/mosquitto/user.password")" "$(tvc_ini_get "$ini" Services MqttServerPassword)"
tvc_stop_services

# The configuration of the real services, once the studio has one, is not replaced.
own='{"connection": {"apis": {"url": "https://api.example"}}, "optional": {"common": {"stage": "production"}}}'
printf '%s' "$own" >"$XDG_CONFIG_HOME/TalvoCast/user/varno.json"
tvc_start_services "$top" "$build" >/dev/null || { echo "FAIL: the peers did not start a fourth time"; exit 1; }
expect "the real services' configuration" "$own" "$(cat "$XDG_CONFIG_HOME/TalvoCast/user/varno.json")"
tvc_stop_services

[ "$failures" -eq 0 ] && echo "PASS: services" && exit 0
exit 1
