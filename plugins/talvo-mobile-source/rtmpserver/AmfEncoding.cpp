/*
 * Converts AMF0 bytes into CAmfValue trees and back. A Reader walks the payload and moves the
 * caller's position, while its value() looks at the next marker and calls the matching typed read,
 * which calls value() again for the members of objects and arrays. One depth count, shared by
 * these nested calls, bounds the recursion. Mixed and strict arrays come back as objects, so a
 * value read from either is written as an object. The writers append to the caller's string, and
 * Write() recurses through the tree.
 */
#include "AmfEncoding.h"

#include "MobileLog.h"

#include <cstring>

// One read of nested values: the depth reached and whether it went too deep, which fails every
// enclosing read instead of being taken as an empty value.
struct CAmfValue::Reader {
    std::string_view buffer;
    size_t &pos;
    int depth = 0;
    bool tooDeep = false;

    // Compares with what is left instead of adding count to pos, which could overflow; the first
    // test keeps the subtraction from wrapping.
    bool has(size_t count) const { return pos <= buffer.size() && buffer.size() - pos >= count; }

    std::optional<int8_t> type()
    {
        if (buffer.empty()) {
            MOBILE_LOG(TVC_LOG_INFO, "CAmfValue::ReadType string is empty");
            return std::nullopt;
        }
        if (!has(1))
            return std::nullopt;
        return static_cast<int8_t>(buffer[pos++]);
    }

    // Consumes the marker even on a mismatch, so a caller that wants to try another type must
    // restore its position.
    bool marker(AmfType expected, const char *mismatch)
    {
        const auto t = type();
        if (!t)
            return false;
        if (*t != static_cast<int8_t>(expected)) {
            MOBILE_LOG(TVC_LOG_INFO, "%s", mismatch);
            return false;
        }
        return true;
    }

    std::optional<uint32_t> u32()
    {
        if (!has(4))
            return std::nullopt;
        const auto *p = reinterpret_cast<const unsigned char *>(buffer.data() + pos);
        pos += 4;
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    }

    // A two-byte big-endian length and then that many bytes: 00 03 61 70 70 gives "app" and moves
    // the position by 5. When the length runs past the payload, only the two length bytes have
    // been consumed.
    std::optional<std::string> shortString()
    {
        if (!has(2))
            return std::nullopt;
        const auto *p = reinterpret_cast<const unsigned char *>(buffer.data() + pos);
        const size_t length = (size_t(p[0]) << 8) | p[1];
        pos += 2;
        if (!has(length)) {
            MOBILE_LOG(TVC_LOG_INFO, "CAmfValue::ReadShortString length %zu exceeds the payload", length);
            return std::nullopt;
        }
        std::string s(buffer.substr(pos, length));
        pos += length;
        return s;
    }

    std::optional<double> number()
    {
        if (!marker(AmfType::NUMBER, "CAmfValue::ReadNumber type is mismatch") || !has(8))
            return std::nullopt;
        // Collects the IEEE 754 bits most significant byte first, so the result does not depend on
        // the machine's byte order: 40 59 followed by six zero bytes is 100.0.
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = (bits << 8) | static_cast<unsigned char>(buffer[pos + i]);
        pos += 8;
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    std::optional<bool> boolean()
    {
        if (!marker(AmfType::BOOLEAN, "CAmfValue::ReadBool type is mismatch") || !has(1))
            return std::nullopt;
        return buffer[pos++] != 0;
    }

    std::optional<std::string> string()
    {
        if (!marker(AmfType::STRING, "CAmfValue::ReadString type is mismatch"))
            return std::nullopt;
        return shortString();
    }

    // Keys and values up to the empty key (or the end); a value that fails drops its key.
    std::optional<AmfObject> propertyList()
    {
        AmfObject map;
        for (;;) {
            const auto key = shortString();
            if (!key || key->empty())
                return map;
            auto v = value();
            // Tested before a failed value is dropped; otherwise a subtree that is too deep would
            // only lose its key and the list would go on.
            if (tooDeep)
                return std::nullopt;
            // emplace does not overwrite, so the first of two equal keys wins.
            if (v)
                map.emplace(*key, std::move(*v));
        }
    }

    // Called once for each object or array entered: 32 levels pass and the 33rd fails. That
    // failure leaves depth raised, which does not matter because tooDeep then fails the enclosing
    // reads too.
    bool enter()
    {
        if (++depth > kMaxDepth) {
            MOBILE_LOG(TVC_LOG_INFO, "CAmfValue: nesting deeper than %d", kMaxDepth);
            tooDeep = true;
        }
        return !tooDeep;
    }

    std::optional<AmfObject> endedList(AmfType lead, const char *wrongLead, const char *wrongEnd, bool counted)
    {
        // The count of a mixed array is read only to step over it; the empty key ends the list
        // whatever the count says. enter() comes last, so an earlier failure leaves depth
        // unchanged.
        if (!marker(lead, wrongLead) || (counted && !u32()) || !enter())
            return std::nullopt;
        auto map = propertyList();
        --depth;
        if (!map || tooDeep)
            return std::nullopt;
        // propertyList() also returns when the payload runs out, so the end marker shows whether
        // the list was complete; without it the whole map is discarded.
        const auto end = has(1) ? std::optional<int8_t>(static_cast<int8_t>(buffer[pos++])) : std::nullopt;
        if (!end || *end != static_cast<int8_t>(AmfType::OBJECT_END)) {
            MOBILE_LOG(TVC_LOG_INFO, "%s", wrongEnd);
            return std::nullopt;
        }
        return map;
    }

    std::optional<AmfObject> object()
    {
        return endedList(AmfType::OBJECT, "CAmfValue::ReadObject type is not AmfType::OBJECT",
                         "CAmfValue::ReadObject type is not AmfType::OBJECT_END", false);
    }

    std::optional<AmfObject> mixedArray()
    {
        return endedList(AmfType::MIXED_ARRAY, "CAmfValue::ReadMixedArray type is not AmfType::MIXED_ARRAY",
                         "CAmfValue::ReadMixedArray type is not AmfType::OBJECT_END", true);
    }

    // Elements keyed by their index in decimal.
    std::optional<AmfObject> strictArray()
    {
        if (!marker(AmfType::STRICT_ARRAY, "CAmfValue::ReadStrictArray type is mismaatch"))
            return std::nullopt;
        const auto count = u32();
        if (!count || !enter())
            return std::nullopt;
        AmfObject map;
        // The count comes from the payload and reserves nothing. Each value read consumes at least
        // one byte, so a count larger than the payload ends at the first value() that finds none
        // left.
        for (uint32_t i = 0; i < *count; ++i) {
            auto v = value();
            if (!v || tooDeep) {
                --depth;
                return std::nullopt;
            }
            map.emplace(std::to_string(i), std::move(*v));
        }
        --depth;
        return map;
    }

    std::optional<CAmfValue> value()
    {
        const auto t = type();
        if (!t)
            return std::nullopt;
        // Steps back onto the marker because the typed reads check and consume it themselves.
        --pos;
        switch (static_cast<AmfType>(*t)) {
        case AmfType::NUMBER:
            // A number cut short still yields a value, here 0.0; the other types likewise fall
            // back to false, an empty string or an empty object. Only excessive depth, an
            // unsupported marker or the end of the payload gives nullopt.
            return CAmfValue(number().value_or(0.0));
        case AmfType::BOOLEAN:
            return CAmfValue(boolean().value_or(false));
        case AmfType::STRING:
            return CAmfValue(string().value_or(std::string()));
        case AmfType::OBJECT:
        case AmfType::MIXED_ARRAY:
        case AmfType::STRICT_ARRAY: {
            const auto kind = static_cast<AmfType>(*t);
            auto map = kind == AmfType::OBJECT ? object() : kind == AmfType::MIXED_ARRAY ? mixedArray() : strictArray();
            if (tooDeep)
                return std::nullopt;
            return CAmfValue(map.value_or(AmfObject()));
        }
        case AmfType::NULL_VALUE:
            ++pos;
            return CAmfValue();
        default:
            ++pos;
            MOBILE_LOG(TVC_LOG_INFO, "CAmfValue::ReadValue [%d] is not supported", int(*t));
            return std::nullopt;
        }
    }
};

CAmfValue::CAmfValue(double number) : m_type(AmfType::NUMBER), m_number(number) {}
CAmfValue::CAmfValue(bool value) : m_type(AmfType::BOOLEAN), m_bool(value) {}
CAmfValue::CAmfValue(const std::string &value) : m_type(AmfType::STRING), m_string(value) {}
CAmfValue::CAmfValue(const char *value) : m_type(AmfType::STRING), m_string(value ? value : "") {}
CAmfValue::CAmfValue(const AmfObject &object)
    : m_type(AmfType::OBJECT), m_object(std::make_unique<AmfObject>(object))
{
}
CAmfValue::CAmfValue(const CAmfValue &other) { *this = other; }
CAmfValue::~CAmfValue() = default;

CAmfValue &CAmfValue::operator=(const CAmfValue &other)
{
    if (this == &other)
        return *this;
    m_type = other.m_type;
    // All payload members are reset first, so that nothing the old type held lingers behind the
    // new one.
    m_number = 0;
    m_bool = false;
    m_string.clear();
    m_object.reset();
    switch (m_type) {
    case AmfType::NUMBER: m_number = other.m_number; break;
    case AmfType::BOOLEAN: m_bool = other.m_bool; break;
    case AmfType::STRING: m_string = other.m_string; break;
    case AmfType::OBJECT:
        // A moved-from object keeps its type but has no map, so it is copied as an empty object.
        m_object = std::make_unique<AmfObject>(other.m_object ? *other.m_object : AmfObject());
        break;
    case AmfType::NULL_VALUE: break;
    default: MOBILE_LOG(TVC_LOG_INFO, "CAmfValue::operator= [%d] is not supported", int(m_type)); break;
    }
    return *this;
}

const std::string &CAmfValue::string() const { return m_string; }

const AmfObject &CAmfValue::object() const
{
    static const AmfObject empty;
    return m_object ? *m_object : empty;
}

bool CAmfValue::operator==(const CAmfValue &other) const
{
    if (m_type != other.m_type)
        return false;
    switch (m_type) {
    case AmfType::NUMBER: return m_number == other.m_number;
    case AmfType::BOOLEAN: return m_bool == other.m_bool;
    case AmfType::STRING: return m_string == other.m_string;
    case AmfType::OBJECT: return object() == other.object();
    default: return true;
    }
}

void CAmfValue::Write(std::string &buffer) const
{
    switch (m_type) {
    case AmfType::NUMBER: WriteNumber(buffer, m_number); break;
    case AmfType::BOOLEAN: WriteBool(buffer, m_bool); break;
    case AmfType::STRING: WriteString(buffer, m_string); break;
    case AmfType::OBJECT: WriteObject(buffer, object()); break;
    case AmfType::NULL_VALUE: WriteNull(buffer); break;
    default: MOBILE_LOG(TVC_LOG_INFO, "CAmfValue::Write [%d] is not supported", int(m_type)); break;
    }
}

// Each call builds its own Reader, so depth starts at 0 for every static read.
std::optional<int8_t> CAmfValue::ReadType(std::string_view buffer, size_t &pos) { return Reader{buffer, pos}.type(); }
std::optional<double> CAmfValue::ReadNumber(std::string_view buffer, size_t &pos) { return Reader{buffer, pos}.number(); }
std::optional<bool> CAmfValue::ReadBool(std::string_view buffer, size_t &pos) { return Reader{buffer, pos}.boolean(); }
std::optional<std::string> CAmfValue::ReadString(std::string_view buffer, size_t &pos)
{
    return Reader{buffer, pos}.string();
}
std::optional<AmfObject> CAmfValue::ReadObject(std::string_view buffer, size_t &pos)
{
    return Reader{buffer, pos}.object();
}
std::optional<AmfObject> CAmfValue::ReadMixedArray(std::string_view buffer, size_t &pos)
{
    return Reader{buffer, pos}.mixedArray();
}
std::optional<AmfObject> CAmfValue::ReadStrictArray(std::string_view buffer, size_t &pos)
{
    return Reader{buffer, pos}.strictArray();
}
std::optional<CAmfValue> CAmfValue::ReadValue(std::string_view buffer, size_t &pos) { return Reader{buffer, pos}.value(); }

static void writeShortString(std::string &buffer, const std::string &value)
{
    // The length field has two bytes, so a longer text is cut: 70000 bytes are written as FF FF
    // and the first 65535 bytes.
    const size_t length = value.size() > 0xFFFF ? 0xFFFF : value.size();
    buffer.push_back(static_cast<char>(length >> 8));
    buffer.push_back(static_cast<char>(length & 0xFF));
    buffer.append(value, 0, length);
}

static void writeProperties(std::string &buffer, const AmfObject &object)
{
    // std::map iterates in key order, so the output is sorted by key and not by insertion. An
    // empty key must not occur in the object, because a reader takes it as the end of the list.
    for (const auto &[key, value] : object) {
        writeShortString(buffer, key);
        value.Write(buffer);
    }
    // The length is passed explicitly because a zero byte would end the literal at once.
    buffer.append("\x00\x00", 2);
    buffer.push_back(static_cast<char>(AmfType::OBJECT_END));
}

void CAmfValue::WriteNumber(std::string &buffer, double value)
{
    uint64_t bits;
    // Most significant byte first, the mirror of Reader::number(): 1.0 becomes 00 3F F0 and six
    // zero bytes.
    std::memcpy(&bits, &value, sizeof bits);
    buffer.push_back(static_cast<char>(AmfType::NUMBER));
    for (int i = 7; i >= 0; --i)
        buffer.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

void CAmfValue::WriteBool(std::string &buffer, bool value)
{
    buffer.push_back(static_cast<char>(AmfType::BOOLEAN));
    buffer.push_back(value ? 1 : 0);
}

void CAmfValue::WriteString(std::string &buffer, const std::string &value)
{
    buffer.push_back(static_cast<char>(AmfType::STRING));
    writeShortString(buffer, value);
}

void CAmfValue::WriteString(std::string &buffer, const char *value) { WriteString(buffer, std::string(value ? value : "")); }

void CAmfValue::WriteObject(std::string &buffer, const AmfObject &object)
{
    buffer.push_back(static_cast<char>(AmfType::OBJECT));
    writeProperties(buffer, object);
}

void CAmfValue::WriteMixedArray(std::string &buffer, const AmfObject &object)
{
    buffer.push_back(static_cast<char>(AmfType::MIXED_ARRAY));
    const auto count = static_cast<uint32_t>(object.size());
    for (int i = 3; i >= 0; --i)
        buffer.push_back(static_cast<char>((count >> (8 * i)) & 0xFF));
    writeProperties(buffer, object);
}

void CAmfValue::WriteNull(std::string &buffer) { buffer.push_back(static_cast<char>(AmfType::NULL_VALUE)); }

std::optional<double> CAmfValue::FindNumber(const AmfObject &object, const std::string &key)
{
    const auto it = object.find(key);
    // No conversion takes place: a string "1280" under the key gives nullopt, not 1280.
    if (it == object.end() || it->second.type() != AmfType::NUMBER)
        return std::nullopt;
    return it->second.number();
}
