#pragma once
// GetJsonValue: one member of a JSON value, or the default when the value is not an object,
// lacks the key or holds another kind. Integers want a JSON integer (a fraction gives the
// default, as does a value outside the wanted type's range).

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

template<typename T> T GetJsonValue(const nlohmann::json &value, const char *key, const T &defaultValue)
{
    if (!value.is_object())
        return defaultValue;
    const auto it = value.find(key);
    if (it == value.end())
        return defaultValue;
    if constexpr (std::is_same_v<T, bool>) {
        return it->is_boolean() ? it->get<bool>() : defaultValue;
    } else if constexpr (std::is_integral_v<T>) {
        if (it->is_number_unsigned()) {
            const uint64_t number = it->get<uint64_t>();
            return number <= uint64_t(std::numeric_limits<T>::max()) ? T(number) : defaultValue;
        }
        if (it->is_number_integer()) {
            const int64_t number = it->get<int64_t>();
            return number >= int64_t(std::numeric_limits<T>::min()) && number <= int64_t(std::numeric_limits<T>::max())
                       ? T(number)
                       : defaultValue;
        }
        return defaultValue;
    } else {
        static_assert(std::is_same_v<T, std::string>, "bool, integers or text");
        return it->is_string() ? it->get<std::string>() : defaultValue;
    }
}

inline std::string GetJsonValue(const nlohmann::json &value, const char *key, const char *defaultValue)
{
    return GetJsonValue<std::string>(value, key, std::string(defaultValue));
}
