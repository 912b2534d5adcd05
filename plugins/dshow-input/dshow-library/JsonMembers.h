/*
 * Reads typed values out of one JSON object and turns every mismatch into a fallback plus a
 * message. The getters look their member up through one shared search, and a wrong kind or range
 * goes through one failure path that keeps the first message and hands the fallback back. A caller
 * can therefore read all its members in a row and ask once at the end whether the object was good.
 * The reader keeps only a reference, so the JSON must outlive it.
 */
#pragma once
// Checked reads of a JSON object's members, for files and messages that come from users or other
// programs: a missing member gives the default; a member of another kind (or a number out of the
// wanted range) gives the default and keeps a clear error naming it, so the caller logs it and
// skips its entry. Nothing here throws.

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace DShow {

class JsonMembers {
public:
    explicit JsonMembers(const nlohmann::json &object) : m_object(object)
    {
        // Set before any read, so it stays the reported error; each later lookup finds nothing and
        // gives its fallback.
        if (!object.is_object())
            m_error = "not a JSON object";
    }

    bool Ok() const { return m_error.empty(); }
    // The first wrong member: "'fps' is a string where a number belongs".
    const std::string &Error() const { return m_error; }

    bool Bool(const char *key, bool fallback)
    {
        const nlohmann::json *member = Find(key);
        if (!member)
            return fallback;
        if (!member->is_boolean())
            return Wrong(key, *member, "true or false", fallback);
        return member->get<bool>();
    }

    std::string Text(const char *key, const std::string &fallback)
    {
        const nlohmann::json *member = Find(key);
        if (!member)
            return fallback;
        if (!member->is_string())
            return Wrong(key, *member, "a text", fallback);
        return member->get<std::string>();
    }

    double Number(const char *key, double fallback, double minimum = -std::numeric_limits<double>::max(),
                  double maximum = std::numeric_limits<double>::max())
    {
        const nlohmann::json *member = Find(key);
        if (!member)
            return fallback;
        if (!member->is_number())
            return Wrong(key, *member, "a number", fallback);
        const double value = member->get<double>();
        // Written as a negated test so that NaN, which fails both comparisons, is refused too.
        if (!(value >= minimum && value <= maximum))
            return Fail("'" + std::string(key) + "' is out of range (" + Shown(minimum) + " to " + Shown(maximum)
                            + ")",
                        fallback);
        return value;
    }

    // A whole number within [minimum, maximum]; 30.0 counts, 29.97 does not.
    int64_t Integer(const char *key, int64_t fallback, int64_t minimum = std::numeric_limits<int32_t>::min(),
                    int64_t maximum = std::numeric_limits<int32_t>::max())
    {
        const nlohmann::json *member = Find(key);
        if (!member)
            return fallback;
        if (!member->is_number())
            return Wrong(key, *member, "a whole number", fallback);
        const double value = member->get<double>();
        bool inRange = false;
        int64_t whole = 0;
        // Unsigned is tested first because the library counts unsigned values as integers too.
        // Comparing as uint64_t keeps a value above the int64_t range from turning negative, and a
        // negative maximum is ruled out before its cast would make it huge.
        if (member->is_number_unsigned()) {
            const uint64_t u = member->get<uint64_t>();
            inRange = maximum >= 0 && u <= uint64_t(maximum) && (minimum <= 0 || u >= uint64_t(minimum));
            whole = inRange ? int64_t(u) : 0;
        } else if (member->is_number_integer()) {
            whole = member->get<int64_t>();
            inRange = whole >= minimum && whole <= maximum;
        } else if (std::fabs(value) < 9.0e18 && std::trunc(value) == value && value >= double(minimum)
                   && value <= double(maximum)) {
            // The bound of 9.0e18 lies below the int64_t limit of about 9.22e18, so this cast
            // cannot overflow.
            whole = int64_t(value);
            inRange = true;
        } else if (std::trunc(value) != value) {
            // 29.97 truncates to 29 and ends here. 1e19 is whole but too large, so it passes this
            // branch with inRange still false and gets the range error below.
            return Fail("'" + std::string(key) + "' is not a whole number", fallback);
        }
        if (!inRange)
            return Fail("'" + std::string(key) + "' is out of range (" + std::to_string(minimum) + " to "
                            + std::to_string(maximum) + ")",
                        fallback);
        return whole;
    }

    // The member when it is an object (null when missing, or of another kind, an error).
    const nlohmann::json *Object(const char *key) { return Kind(key, nlohmann::json::value_t::object, "an object"); }
    const nlohmann::json *Array(const char *key) { return Kind(key, nlohmann::json::value_t::array, "a list"); }

private:
    const nlohmann::json *Find(const char *key) const
    {
        if (!m_object.is_object())
            return nullptr;
        const auto it = m_object.find(key);
        // The pointer leads into the caller's JSON and holds only while that object is not
        // changed.
        return it == m_object.end() ? nullptr : &*it;
    }

    const nlohmann::json *Kind(const char *key, nlohmann::json::value_t kind, const char *expected)
    {
        const nlohmann::json *member = Find(key);
        // A JSON null is a member of another kind, so it is an error here and not the same as a
        // missing key.
        if (member && member->type() != kind)
            return Wrong(key, *member, expected, static_cast<const nlohmann::json *>(nullptr));
        return member;
    }

    // T comes from the fallback, so a getter can return this call directly; Kind casts its nullptr
    // to give T a pointer type.
    template<typename T> T Wrong(const char *key, const nlohmann::json &member, const char *expected, T fallback)
    {
        // Number on a string member "fps" gives "'fps' is a text where a number belongs".
        return Fail("'" + std::string(key) + "' is " + KindName(member) + " where " + expected + " belongs",
                    fallback);
    }

    template<typename T> T Fail(const std::string &error, T fallback)
    {
        // Later errors are dropped, so the message names the first wrong member in reading order.
        if (m_error.empty())
            m_error = error;
        return fallback;
    }

    static std::string Shown(double value)
    {
        // The longest %g result, such as -1.79769e+308, takes 13 characters.
        char text[32];
        std::snprintf(text, sizeof text, "%g", value);
        return text;
    }

    static std::string KindName(const nlohmann::json &member)
    {
        switch (member.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::boolean: return "true or false";
        case nlohmann::json::value_t::string: return "a text";
        case nlohmann::json::value_t::array: return "a list";
        case nlohmann::json::value_t::object: return "an object";
        default: return "a number";
        }
    }

    const nlohmann::json &m_object;
    std::string m_error;
};

} // namespace DShow
