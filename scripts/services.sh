# Sourced: the studio's local peers. tvc_start_services starts nginx with its RTMP module and the
# local services program (build/bin/talvo-services) on free loopback ports (the last run's while
# they are free, so the addresses stay), seeds a local user and
# one custom RTMP channel on that nginx, and writes services.ini; tvc_stop_services ends both
# peers by the ids it started. The caller sets the EXIT trap. The studio's remote-configuration
# cache (TalvoCast/user/varno.json) gets the services' document, unless it is the real services'.
#
# Folders: the state under $XDG_CONFIG_HOME/TalvoCast/services-state (the generated gateway key
# "gateway.key", the session "session.token", the services' JSON files and their own admin key
# "data/admin.key", nginx's and mosquitto's folders); the studio's user folder
# $XDG_CONFIG_HOME/TalvoCast.
#
# services.ini keys written ("%1" is the gateway base http://127.0.0.1:<port>, "%2" the rtmpSeq):
#   [Services]  GatewayAddress, DevGatewayAddress = the gateway base
#               GatewayKey, TVC_PC_HMAC_KEY_ACT = the gateway key
#               StatusAddress = <base>/talvo_pc/stat (paths such as /talvopc/runapp follow)
#               KeltoCookieDomain = 127.0.0.1
#               NoticeUrl, TVC_NOTICE_URL_ACT = %1/talvo_pc/api/notices
#               TalvoSignoutUrl, TalvoLogoutUrl = %1/talvo_pc/api/auth/signout
#               TalvoWebsiteUrl = <base>/site (the help menu's website and FAQ pages)
#               TALVO_API_BASE_ACT = %1/talvo_pc/api
#               TALVO_API_STATUS_ACT = %1/talvo_pc/stat, TALVO_API_ACTION_ACT = %1/talvo_pc/action
#               TVC_RTMP_ADD_ACT, TVC_RTMP_LIST_ACT = %1/talvo_pc/api/rtmp
#               TVC_RTMP_MODIFY_ACT, TVC_RTMP_DELETE_ACT = %1/talvo_pc/api/rtmp/%2
#               TVC_CHANGE_PASSWORD_ACT = %1/talvo_pc/api/user/password
#               TVC_EMAIL_FOGETTON_URL_ACT = %1/talvo_pc/api/user/password/reset
#               APP_UPDATE_URL_ACT = %1/talvo_pc/api/app/update
#               LASTEST_UPDATE_URL_ACT = %1/talvo_pc/api/app/update/latest
#               CONTACT_SEND_EMAIL_URL_ACT = %1/talvo_pc/api/contact
#               GiphyMediaAddress = <base>/giphy (the host of the stickers' files)
#               GiphyApiAddress = <base>/giphy, GiphyApiKey = a local key (its small sticker API)
#               LocalRtmpServer = rtmp://127.0.0.1:<nginx port>/live
#               the platforms' stand-in keys (Twitch…, Google…, Facebook…, Cirklo…, Afreeca…, KeltoTv…,
#               Zorbi…, KeltoShopping…) = the services program's stand-ins of this run (platforms.ini)
#               MqttServer = 127.0.0.1, MqttServerPort = <mosquitto port>, MqttServerUser = the local
#               user's code (its own broker account), MqttServerPassword = that account's password
#               (the studio replaces it by its protected form; the mark under [LocalServices] is its
#               SHA-256, never the password)
#   [resources] gateway_base, gateway_base_dev = the gateway base; gateway_key, gateway_key_dev
#   [setup]     ApiGatewayHost, DevApiGatewayHost, DevAnalogHost = the gateway base;
#               GatewayKey, DevGatewayKey, ServiceKey = the gateway key (the installer's)
# The keys it wrote are listed with their values under [LocalServices] (secrets by their digest). A key is rewritten only
# while it still holds the value written last; a value set by the user is kept and no longer
# touched.

tvc_services_state="${XDG_CONFIG_HOME:-$HOME/.config}/TalvoCast/services-state"

# The services sign update and laboratory packages with data/package-key.pem, made here (or by
# their first start) once; the run command's build trusts its public half, printed in hex.
tvc_services_package_key() {
    local key="$tvc_services_state/data/package-key.pem"
    if [ ! -s "$key" ]; then
        mkdir -p "$tvc_services_state/data"
        chmod 700 "$tvc_services_state" "$tvc_services_state/data"
        (umask 077 && openssl genpkey -algorithm ed25519 -out "$key.partial" && mv "$key.partial" "$key") || return 1
    fi
    openssl pkey -in "$key" -pubout -outform DER | tail -c 32 | od -An -v -tx1 | tr -d ' \n'
}
tvc_services_user="${XDG_CONFIG_HOME:-$HOME/.config}/TalvoCast"
TVC_SERVICES_EMAIL="${TVC_SERVICES_EMAIL:-local@talvo.test}"
TVC_NGINX_PID=""
TVC_SERVICES_PID=""
TVC_SERVICES_PORT=""
TVC_NGINX_PORT=""
TVC_MOSQUITTO_PID=""
TVC_MOSQUITTO_PORT=""

# One value of an INI file; empty when missing.
tvc_ini_get() {
    local file="$1" group="$2" key="$3"
    [ -f "$file" ] || return 0
    awk -v g="[$group]" -v k="$key" '
        /^\[/ { in_group = ($0 == g); next }
        in_group { p = index($0, "="); if (p > 0 && substr($0, 1, p - 1) == k) { print substr($0, p + 1); exit } }
    ' "$file"
}

# Sets a value (an empty value removes the key), creating the group when missing.
tvc_ini_set() {
    local file="$1" group="$2" key="$3" value="$4" tmp
    tmp="$(mktemp "$file.XXXXXX")" || return 1
    { [ -f "$file" ] && cat "$file"; true; } | awk -v g="[$group]" -v k="$key" -v v="$value" '
        function emit() { if (!done && v != "") print k "=" v; done = 1 }
        /^\[/ { if (in_group) emit(); in_group = ($0 == g); if (in_group) seen = 1; print; next }
        in_group { p = index($0, "="); if (p > 0 && substr($0, 1, p - 1) == k) { emit(); next } }
        { print }
        END { if (in_group) emit(); else if (!seen && v != "") { print ""; print g; print k "=" v } }
    ' >"$tmp" && chmod 600 "$tmp" && mv "$tmp" "$file"
}

# "sha256:" and the SHA-256 of the text in hex.
tvc_digest() {
    printf 'sha256:%s' "$(printf %s "$1" | sha256sum | cut -d' ' -f1)"
}

# Writes a secret this helper owns, marked by its digest only. The studio replaces the plain value
# by its protected form ("tvcp1:…", quoted where Qt's INI writer quotes it): that form is kept
# while the secret is the same, and replaced by the new plain value when the secret changed. A
# value the user set is kept.
tvc_ini_own_secret() {
    local file="$1" group="$2" key="$3" value="$4" current mine ours=""
    current="$(tvc_ini_get "$file" "$group" "$key")"
    mine="$(tvc_ini_get "$file" LocalServices "$group.$key")"
    if [ -z "$current" ]; then
        ours=plain
    elif [ -n "$mine" ] && case "$current" in tvcp1:* | \"tvcp1:*) true ;; *) false ;; esac; then
        ours=protected
    elif [ -n "$mine" ] && { [ "$(tvc_digest "$current")" = "$mine" ] || [ "$current" = "$mine" ]; }; then
        # The plain value written last (an older run marked it by the value itself).
        ours=plain
    fi
    if [ "$ours" = protected ] && [ "$(tvc_digest "$value")" = "$mine" ]; then
        return 0
    elif [ -n "$ours" ]; then
        tvc_ini_set "$file" "$group" "$key" "$value" && tvc_ini_set "$file" LocalServices "$group.$key" "$(tvc_digest "$value")"
    elif [ -n "$mine" ]; then
        tvc_ini_set "$file" LocalServices "$group.$key" ""
    fi
}

# Writes a key this helper owns; keeps a value the user has set in its place.
tvc_ini_own() {
    local file="$1" group="$2" key="$3" value="$4" current mine
    current="$(tvc_ini_get "$file" "$group" "$key")"
    mine="$(tvc_ini_get "$file" LocalServices "$group.$key")"
    if [ -z "$current" ] || [ "$current" = "$mine" ]; then
        tvc_ini_set "$file" "$group" "$key" "$value"
        tvc_ini_set "$file" LocalServices "$group.$key" "$value"
    elif [ -n "$mine" ]; then
        tvc_ini_set "$file" LocalServices "$group.$key" ""
    fi
}

# A loopback port nothing listens on now: the one named in the file $1 when it is free (so that
# the addresses stay from run to run), else a random one.
tvc_free_port() {
    local port
    port="$(cat "$1" 2>/dev/null)"
    if [ -n "$port" ] && ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
        echo "$port"
        return 0
    fi
    for _ in $(seq 1 50); do
        port=$((20000 + RANDOM % 40000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return 0
        fi
    done
    return 1
}

# Waits until the process $1 accepts connections on loopback port $2 (10 s at most); false when
# it ends or does not listen in time.
tvc_wait_listening() {
    local pid="$1" port="$2"
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || return 1
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# Random hex of $1 bytes.
tvc_random_hex() {
    od -An -N"$1" -tx1 /dev/urandom | tr -d ' \n'
}

# CBOR of a map of texts (the arguments: key value key value ...), as the user cache holds it.
tvc_cbor_text() {
    local text="$1" n
    n=$(printf %s "$text" | wc -c)
    if [ "$n" -lt 24 ]; then
        printf "\\$(printf %03o $((0x60 + n)))"
    elif [ "$n" -lt 256 ]; then
        printf '\170'
        printf "\\$(printf %03o "$n")"
    else
        printf '\171'
        printf "\\$(printf %03o $((n >> 8)))\\$(printf %03o $((n & 255)))"
    fi
    printf %s "$text"
}
tvc_cbor_map() {
    local count=$(($# / 2))
    printf "\\$(printf %03o $((0xa0 + count)))"
    while [ $# -ge 2 ]; do
        tvc_cbor_text "$1"
        tvc_cbor_text "$2"
        shift 2
    done
}

# The local user the services know: its record in the user folder, unless a signed-in user's
# record is already there.
tvc_seed_user_cache() {
    local token="$1" check="$2" code="$3" folder="$tvc_services_user/user"
    mkdir -p "$folder" && chmod 700 "$folder"
    local nickname="${TVC_SERVICES_EMAIL%@*}"
    if [ ! -s "$folder/cache" ]; then
        (umask 077; tvc_cbor_map email "$TVC_SERVICES_EMAIL" nickname "$nickname" userCode "$code" \
            profileThumbnailUrl "" authType "talvo" token "$token" authStatusCode "ACTIVE" \
            hashedUserCode "$code" NEO_SES "NEO_SES=$token" NEO_CHK "$check" >"$folder/cache")
    fi
}

# tvc_fetch_services_file PATH FILE MARK WHAT: the body of the services' PATH into FILE (replaced
# in one step) when it holds MARK; "services: WHAT could not be fetched" otherwise.
tvc_fetch_services_file() {
    local path="$1" file="$2" mark="$3" what="$4" tmp
    tmp="$(mktemp "$file.XXXXXX")" || return 1
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$TVC_SERVICES_PORT" || exit 1
        printf 'GET %s HTTP/1.0\r\nHost: 127.0.0.1:%s\r\n\r\n' "$path" "$TVC_SERVICES_PORT" >&3
        timeout 10 cat <&3) | tr -d '\r' | sed '1,/^$/d' >"$tmp" || ! grep -q "$mark" "$tmp"; then
        rm -f "$tmp"
        echo "services: $what could not be fetched" >&2
        return 1
    fi
    mv "$tmp" "$file"
}

# The services' remote configuration document as the studio's cache of it
# (TalvoCast/user/varno.json), as a start of the maker's launcher leaves it: the studio reads its
# configuration only from that cache. One of the real services (not of stage "local") is kept.
tvc_seed_remote_configuration() {
    local folder="$tvc_services_user/user" file
    file="$folder/varno.json"
    if [ -s "$file" ] && ! grep -q '"stage": *"local"' "$file"; then
        return 0
    fi
    mkdir -p "$folder" && chmod 700 "$folder" || return 1
    tvc_fetch_services_file /talvo_pc/config/varno.json "$file" '"connection"' "the remote configuration"
}

# The synthetic cameras of the run, unless the user folder has its own list: the test pattern
# camera and, when the test pictures are there, a portrait camera (a face for the camera effects).
tvc_seed_synthetic_cameras() {
    local file="$tvc_services_user/synthetic-cameras.json" portrait=/usr/share/talvo-test-pictures/astronaut.png
    [ -e "$file" ] && return 0
    [ -s "$portrait" ] || return 0
    mkdir -p "$tvc_services_user" || return 1
    # The capture appends its size and rate to the picture's last filter: the metadata value
    # at the end takes them, the chain before it sizes the picture itself.
    cat > "$file" <<JSON
{"cameras": [
  {"name": "Test pattern camera", "path": "synthetic:test-pattern-camera", "audio": {"frequency": 440}},
  {"name": "Portrait camera", "path": "synthetic:portrait-camera",
   "picture": "movie=$portrait,scale=600:600,pad=1280:720:340:60:color=0x808080,loop=loop=-1:size=1,setpts=N/(30*TB),metadata=mode=add:key=tvc:value=\\\\'",
   "capabilities": [{"format": "YUY2", "width": 1280, "height": 720, "fps": 30}]}
]}
JSON
}

# The lab catalogue of the local services in the policy library, where the laboratory reads it;
# a catalogue of these services names this run's port, so it is replaced at every run.
tvc_seed_lab_catalogue() {
    local folder="$tvc_services_user/library/library_policy_pc" file
    file="$folder/Laboratory.json"
    if [ -s "$file" ] && ! grep -q '127\.0\.0\.1' "$file"; then
        return 0
    fi
    mkdir -p "$folder" || return 1
    tvc_fetch_services_file /res/labs/Laboratory.json "$file" '"lab_remote_chat"' "the lab catalogue"
}

tvc_start_nginx() {
    local template="$1" module=/usr/lib/nginx/modules/ngx_rtmp_module.so prefix="$tvc_services_state/nginx"
    [ -f "$module" ] || { echo "services: the nginx RTMP module is missing ($module)" >&2; return 1; }
    mkdir -p "$prefix/logs" "$prefix/record"
    for _ in 1 2 3 4 5; do
        TVC_NGINX_PORT="$(tvc_free_port "$tvc_services_state/nginx.port")" || return 1
        # A run-time copy of the tests' ingest configuration, without their recording.
        sed -e "s|@MODULE@|$module|g" -e "s|@PREFIX@|$prefix|g" -e "s|@PORT@|$TVC_NGINX_PORT|g" \
            -e '/^[[:space:]]*record/d' "$template" >"$prefix/nginx.conf" || return 1
        nginx -p "$prefix" -c "$prefix/nginx.conf" -e "$prefix/logs/error.log" >>"$prefix/logs/run.log" 2>&1 &
        TVC_NGINX_PID=$!
        if tvc_wait_listening "$TVC_NGINX_PID" "$TVC_NGINX_PORT"; then
            echo "$TVC_NGINX_PORT" >"$tvc_services_state/nginx.port"
            return 0
        fi
        kill "$TVC_NGINX_PID" 2>/dev/null || true
        wait "$TVC_NGINX_PID" 2>/dev/null || true
        TVC_NGINX_PID=""
        rm -f "$tvc_services_state/nginx.port"
    done
    echo "services: nginx did not listen (see $prefix/logs/error.log)" >&2
    return 1
}

tvc_start_services_program() {
    local program="$1" code="$2" out="$tvc_services_state/program.out" port
    [ -x "$program" ] || { echo "services: $program is not built" >&2; return 1; }
    # The last run's port while it is free; any free one when that one cannot be had.
    port="$(tvc_free_port "$tvc_services_state/services.port")" || port=0
    local attempt
    for attempt in "$port" 0; do
        tvc_run_services_program "$program" "$code" "$attempt" && return 0
    done
    echo "services: talvo-services did not start (see $tvc_services_state/program.log)" >&2
    return 1
}

tvc_run_services_program() {
    local program="$1" code="$2" port="$3" out="$tvc_services_state/program.out"
    : >"$out"
    "$program" --port "$port" --state "$tvc_services_state/data" --key-file "$tvc_services_state/gateway.key" \
        --rtmp "rtmp://127.0.0.1:$TVC_NGINX_PORT/live" \
        --seed-user "$TVC_SERVICES_EMAIL" --seed-password-file "$tvc_services_state/password" \
        --seed-session-file "$tvc_services_state/session.token" \
        --seed-check-file "$tvc_services_state/session.check" --seed-user-code "$code" \
        --seed-rtmp "Local nginx|rtmp://127.0.0.1:$TVC_NGINX_PORT/live|$code" \
        --platforms "$tvc_services_state/platforms.ini" \
        >"$out" 2>>"$tvc_services_state/program.log" &
    TVC_SERVICES_PID=$!
    for _ in $(seq 1 300); do
        TVC_SERVICES_PORT="$(head -n1 "$out" 2>/dev/null)"
        if [ -n "$TVC_SERVICES_PORT" ]; then
            echo "$TVC_SERVICES_PORT" >"$tvc_services_state/services.port"
            return 0
        fi
        kill -0 "$TVC_SERVICES_PID" 2>/dev/null || break
        sleep 0.1
    done
    kill "$TVC_SERVICES_PID" 2>/dev/null || true
    wait "$TVC_SERVICES_PID" 2>/dev/null || true
    TVC_SERVICES_PID=""
    return 1
}

# mosquitto as the live-status broker: a password file with the services' own "service" account
# and one account for the local user (named by its code), and an ACL in which "service" may only
# publish talvo/live/# and the user may read nothing yet: the services write the ACL from then on
# (each user reads their own running broadcasts only) and have the broker read it again through
# its pid file. The passwords are made once per machine; the services read theirs from a file
# named in their state document "mqtt". tvc_start_mosquitto USER_CODE
tvc_start_mosquitto() {
    local user="$1" dir="$tvc_services_state/mosquitto" name
    command -v mosquitto >/dev/null && command -v mosquitto_passwd >/dev/null \
        || { echo "services: mosquitto is not installed" >&2; return 1; }
    mkdir -p "$dir" && chmod 700 "$dir" || return 1
    # The shared account of earlier runs, which could read every broadcast, is gone.
    rm -f "$dir/client.password"
    for name in service user; do
        [ -s "$dir/$name.password" ] || (umask 077; tvc_random_hex 16 >"$dir/$name.password")
    done
    (umask 077
        printf 'service:%s\n%s:%s\n' "$(cat "$dir/service.password")" "$user" "$(cat "$dir/user.password")" >"$dir/passwd"
        printf 'user service\ntopic write talvo/live/#\n' >"$dir/acl")
    mosquitto_passwd -U "$dir/passwd" || return 1
    for _ in 1 2 3 4 5; do
        TVC_MOSQUITTO_PORT="$(tvc_free_port "$tvc_services_state/mosquitto.port")" || return 1
        printf 'listener %s 127.0.0.1\nallow_anonymous false\npassword_file %s\nacl_file %s\npid_file %s\npersistence false\nuser %s\nlog_dest file %s\n' \
            "$TVC_MOSQUITTO_PORT" "$dir/passwd" "$dir/acl" "$dir/mosquitto.pid" "$(id -un)" "$dir/mosquitto.log" >"$dir/mosquitto.conf"
        mosquitto -c "$dir/mosquitto.conf" >>"$dir/run.log" 2>&1 &
        TVC_MOSQUITTO_PID=$!
        if tvc_wait_listening "$TVC_MOSQUITTO_PID" "$TVC_MOSQUITTO_PORT"; then
            echo "$TVC_MOSQUITTO_PORT" >"$tvc_services_state/mosquitto.port"
            mkdir -p "$tvc_services_state/data"
            (umask 077; printf '{"host":"127.0.0.1","port":%s,"user":"service","passwordFile":"%s","aclFile":"%s","pidFile":"%s"}\n' \
                "$TVC_MOSQUITTO_PORT" "$dir/service.password" "$dir/acl" "$dir/mosquitto.pid" >"$tvc_services_state/data/mqtt.json")
            return 0
        fi
        kill "$TVC_MOSQUITTO_PID" 2>/dev/null || true
        wait "$TVC_MOSQUITTO_PID" 2>/dev/null || true
        TVC_MOSQUITTO_PID=""
        rm -f "$tvc_services_state/mosquitto.port"
    done
    echo "services: mosquitto did not listen (see $dir/run.log)" >&2
    return 1
}

# Writes the addresses of the running peers into services.ini (see the list above).
# tvc_write_service_settings USER_CODE
tvc_write_service_settings() {
    local user="$1" ini="$tvc_services_user/services.ini" base="http://127.0.0.1:$TVC_SERVICES_PORT" key
    key="$(cat "$tvc_services_state/gateway.key")"
    mkdir -p "$tvc_services_user"
    local api='%1/talvo_pc/api'
    local -a settings=(
        Services GatewayAddress "$base"
        Services DevGatewayAddress "$base"
        Services GatewayKey "$key"
        Services TVC_PC_HMAC_KEY_ACT "$key"
        Services StatusAddress "$base/talvo_pc/stat"
        Services KeltoCookieDomain 127.0.0.1
        Services NoticeUrl "$api/notices"
        Services TVC_NOTICE_URL_ACT "$api/notices"
        Services TalvoSignoutUrl "$api/auth/signout"
        Services TalvoLogoutUrl "$api/auth/signout"
        Services TalvoWebsiteUrl "$base/site"
        Services TALVO_API_BASE_ACT "$api"
        Services TALVO_API_STATUS_ACT '%1/talvo_pc/stat'
        Services TALVO_API_ACTION_ACT '%1/talvo_pc/action'
        Services TVC_RTMP_ADD_ACT "$api/rtmp"
        Services TVC_RTMP_LIST_ACT "$api/rtmp"
        Services TVC_RTMP_MODIFY_ACT "$api/rtmp/%2"
        Services TVC_RTMP_DELETE_ACT "$api/rtmp/%2"
        Services TVC_CHANGE_PASSWORD_ACT "$api/user/password"
        Services TVC_EMAIL_FOGETTON_URL_ACT "$api/user/password/reset"
        Services APP_UPDATE_URL_ACT "$api/app/update"
        Services LASTEST_UPDATE_URL_ACT "$api/app/update/latest"
        Services CONTACT_SEND_EMAIL_URL_ACT "$api/contact"
        Services GiphyMediaAddress "$base/giphy"
        Services GiphyApiAddress "$base/giphy"
        Services GiphyApiKey "local0giphy0key00000000000000000"
        Services LocalRtmpServer "rtmp://127.0.0.1:$TVC_NGINX_PORT/live"
        Services MqttServer 127.0.0.1
        Services MqttServerPort "$TVC_MOSQUITTO_PORT"
        Services MqttServerUser "$user"
        resources gateway_base "$base"
        resources gateway_base_dev "$base"
        resources gateway_key "$key"
        resources gateway_key_dev "$key"
        setup ApiGatewayHost "$base"
        setup DevApiGatewayHost "$base"
        setup DevAnalogHost "$base"
        setup GatewayKey "$key"
        setup DevGatewayKey "$key"
        setup ServiceKey "$key"
    )
    local i
    for ((i = 0; i < ${#settings[@]}; i += 3)); do
        tvc_ini_own "$ini" "${settings[i]}" "${settings[i + 1]}" "${settings[i + 2]}" || return 1
    done
    tvc_ini_own_secret "$ini" Services MqttServerPassword "$(cat "$tvc_services_state/mosquitto/user.password")"
    tvc_write_platform_settings "$ini"
}

# The platforms' stand-ins' keys, which the services program wrote into platforms.ini of its
# state (their addresses of this run, as Qt writes them), taken into services.ini as the
# helper's own; the gateway key is the services' (handed to them) and already written.
tvc_write_platform_settings() {
    local ini="$1" platforms="$tvc_services_state/platforms.ini" key value
    [ -s "$platforms" ] || return 0
    while IFS= read -r key && IFS= read -r value; do
        case "$key" in GatewayKey | TVC_PC_HMAC_KEY_ACT) continue ;; esac
        tvc_ini_own "$ini" Services "$key" "$value" || return 1
    done < <(awk '/^\[/ { in_group = ($0 == "[Services]"); next }
        in_group { p = index($0, "="); if (p > 0) { print substr($0, 1, p - 1); print substr($0, p + 1) } }' "$platforms")
}

# tvc_start_services TOP BUILD: both peers, the seeded user and services.ini.
tvc_start_services() {
    local top="$1" build="$2"
    mkdir -p "$tvc_services_state" && chmod 700 "$tvc_services_state" || return 1
    # Per machine, made once: the gateway key, the local user's password, session and check.
    local name
    for name in gateway.key password session.token session.check; do
        [ -s "$tvc_services_state/$name" ] || (umask 077; tvc_random_hex 32 >"$tvc_services_state/$name")
    done
    [ -s "$tvc_services_state/user.code" ] || tvc_random_hex 8 >"$tvc_services_state/user.code"
    local token check code
    token="$(cat "$tvc_services_state/session.token")"
    check="$(cat "$tvc_services_state/session.check")"
    code="u$(cat "$tvc_services_state/user.code")"
    tvc_start_nginx "$top/tests/support/nginx-rtmp.conf.in" || return 1
    tvc_start_mosquitto "$code" || { tvc_stop_services; return 1; }
    tvc_start_services_program "$build/bin/talvo-services" "$code" || { tvc_stop_services; return 1; }
    tvc_write_service_settings "$code" || { tvc_stop_services; return 1; }
    tvc_seed_user_cache "$token" "$check" "$code"
    tvc_seed_remote_configuration || true
    tvc_seed_lab_catalogue || true
    tvc_seed_synthetic_cameras || true
    echo "services: talvo-services on http://127.0.0.1:$TVC_SERVICES_PORT, nginx-rtmp on rtmp://127.0.0.1:$TVC_NGINX_PORT/live"
    echo "services: mosquitto on 127.0.0.1:$TVC_MOSQUITTO_PORT (live status)"
}

tvc_stop_services() {
    local pid
    for pid in "$TVC_SERVICES_PID" "$TVC_NGINX_PID" "$TVC_MOSQUITTO_PID"; do
        [ -n "$pid" ] || continue
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    TVC_SERVICES_PID=""
    TVC_NGINX_PID=""
    TVC_MOSQUITTO_PID=""
}
