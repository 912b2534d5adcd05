/*
 * Models one AMF0 value as a type tag with a member for each kind of payload, where the tag alone
 * says which member counts. An object's members are CAmfValues again, so a value can be a whole
 * tree; copies are deep and moves hand the tree over. The static readers build such values from
 * bytes, and the static writers also serve callers that hold plain numbers, strings or maps.
 */
#pragma once
// AMF0 values and their byte codec, for the commands and metadata of the mobile source's RTMP server.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// These numbers are the marker bytes on the wire. MIXED_ARRAY, STRICT_ARRAY and OBJECT_END occur
// only there: no constructor gives a value one of them as its type.
enum class AmfType : int8_t {
    NUMBER = 0x00,
    BOOLEAN = 0x01,
    STRING = 0x02,
    OBJECT = 0x03,
    NULL_VALUE = 0x05,
    MIXED_ARRAY = 0x08,
    OBJECT_END = 0x09,
    STRICT_ARRAY = 0x0A,
};

class CAmfValue;
using AmfObject = std::map<std::string, CAmfValue>;

class CAmfValue {
public:
    // Objects and arrays nested deeper than this fail to read.
    static constexpr int kMaxDepth = 32;

    CAmfValue() = default;
    CAmfValue(double number);
    CAmfValue(bool value);
    CAmfValue(const std::string &value);
    // Needed beside the std::string overload: without it a string literal would convert to bool,
    // which the language prefers to a user-defined conversion.
    CAmfValue(const char *value);
    CAmfValue(const AmfObject &object);
    CAmfValue(const CAmfValue &other);
    CAmfValue &operator=(const CAmfValue &other);
    CAmfValue(CAmfValue &&other) noexcept = default;
    CAmfValue &operator=(CAmfValue &&other) noexcept = default;
    ~CAmfValue();

    AmfType type() const { return m_type; }
    bool isNull() const { return m_type == AmfType::NULL_VALUE; }
    // The accessors do not check the type: number() of a string value is 0.
    double number() const { return m_number; }
    bool boolean() const { return m_bool; }
    const std::string &string() const;
    const AmfObject &object() const;

    bool operator==(const CAmfValue &other) const;
    bool operator!=(const CAmfValue &other) const { return !(*this == other); }

    void Write(std::string &buffer) const;

    // Readers: the payload and a position that moves past what was read.
    static std::optional<int8_t> ReadType(std::string_view buffer, size_t &pos);
    static std::optional<double> ReadNumber(std::string_view buffer, size_t &pos);
    static std::optional<bool> ReadBool(std::string_view buffer, size_t &pos);
    static std::optional<std::string> ReadString(std::string_view buffer, size_t &pos);
    static std::optional<AmfObject> ReadObject(std::string_view buffer, size_t &pos);
    static std::optional<AmfObject> ReadMixedArray(std::string_view buffer, size_t &pos);
    static std::optional<AmfObject> ReadStrictArray(std::string_view buffer, size_t &pos);
    static std::optional<CAmfValue> ReadValue(std::string_view buffer, size_t &pos);

    static void WriteNumber(std::string &buffer, double value);
    static void WriteBool(std::string &buffer, bool value);
    static void WriteString(std::string &buffer, const std::string &value);
    static void WriteString(std::string &buffer, const char *value);
    static void WriteObject(std::string &buffer, const AmfObject &object);
    static void WriteMixedArray(std::string &buffer, const AmfObject &object);
    static void WriteNull(std::string &buffer);

    // The number held under key, if any.
    static std::optional<double> FindNumber(const AmfObject &object, const std::string &key);

private:
    struct Reader;

    AmfType m_type = AmfType::NULL_VALUE;
    double m_number = 0;
    bool m_bool = false;
    std::string m_string;
    // Held by pointer because the map's values are CAmfValues, a type still incomplete at this
    // point. It is null for the other types, and object() then returns an empty map.
    std::unique_ptr<AmfObject> m_object;
};
