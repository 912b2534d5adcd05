/*
 * Holds the data that log lines share and renders it into json, a run of members that a line
 * appends to its own object. setGlobalField() changes only the data, so render() has to follow
 * before json shows the change.
 */
#include "LogContext_p.h"

#include "JsonText_p.h"

namespace tracelog::detail {

namespace {

const char *const kTagNames[] = {"general", "report", "second"};

} // namespace

// The same key under another tag is a separate field. A new value leaves the field in its old
// place.
void LogContext::setGlobalField(int tag, const std::string &key, const std::string &value)
{
    for (auto &field : globalFields) {
        if (field.tag == tag && field.key == key) {
            field.value = value;
            return;
        }
    }
    globalFields.push_back({tag, key, value});
}

void LogContext::render()
{
    json.clear();
    if (!version.empty()) {
        json += ",\"version\":";
        appendJsonString(json, version);
    }
    if (!globalFields.empty()) {
        json += ",\"global\":{";
        bool firstGroup = true;
        for (int tag = 0; tag < 3; ++tag) {
            // A group opens at its first field, so a tag without fields leaves no empty object.
            // Fields with a tag outside 0 to 2 are not rendered.
            bool opened = false;
            for (const auto &field : globalFields) {
                if (field.tag != tag) {
                    continue;
                }
                if (!opened) {
                    json += firstGroup ? "" : ",";
                    appendJsonString(json, kTagNames[tag]);
                    json += ":{";
                    firstGroup = false;
                    opened = true;
                } else {
                    json += ',';
                }
                appendJsonString(json, field.key);
                json += ':';
                appendJsonString(json, field.value);
            }
            if (opened) {
                json += '}';
            }
        }
        json += '}';
    }
    bool anyUser = false;
    for (int tag = 0; tag < 3; ++tag) {
        if (userIds[tag].empty()) {
            continue;
        }
        // The first id found opens the object: with only tag 1 set, to "u", the result is
        // ,"userIds":{"report":"u"}.
        json += anyUser ? "," : ",\"userIds\":{";
        anyUser = true;
        appendJsonString(json, kTagNames[tag]);
        json += ':';
        appendJsonString(json, userIds[tag]);
    }
    if (anyUser) {
        json += '}';
    }
    if (!gcc.empty()) {
        json += ",\"gcc\":";
        appendJsonString(json, gcc);
    }
}

} // namespace tracelog::detail
