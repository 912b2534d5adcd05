#include "CollectionFileReader.h"

#include <nlohmann/json.hpp>
#include <util/bmem.h>
#include <util/platform.h>

#include <cmath>
#include <cstring>
#include <future>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// Builds the data as libobs's reader does from its JSON tree: objects become data, arrays keep
// only their objects, nulls are left out. It refuses where that reader fails or might differ.
class DataBuilder : public nlohmann::json_sax<nlohmann::json> {
public:
    ~DataBuilder() override
    {
        for (Level &level : m_levels)
            level.release();
        obs_data_release(m_root);
    }

    obs_data_t *take()
    {
        obs_data_t *root = m_root;
        m_root = nullptr;
        return root;
    }

    bool null() override { return checkValue(); }
    bool boolean(bool value) override
    {
        if (obs_data_t *target = valueTarget())
            obs_data_set_bool(target, m_levels.back().key.c_str(), value);
        return checkValue();
    }
    bool number_integer(number_integer_t value) override
    {
        if (obs_data_t *target = valueTarget())
            obs_data_set_int(target, m_levels.back().key.c_str(), value);
        return checkValue();
    }
    // Above the range of a signed 64-bit integer libobs's reader fails.
    bool number_unsigned(number_unsigned_t value) override
    {
        if (value > static_cast<number_unsigned_t>(INT64_MAX))
            return false;
        return number_integer(static_cast<number_integer_t>(value));
    }
    bool number_float(number_float_t value, const string_t &text) override
    {
        // An integer too large for 64 bits, or a real beyond a double, fails there.
        if (!std::isfinite(value) || text.find_first_of(".eE") == string_t::npos)
            return false;
        if (obs_data_t *target = valueTarget())
            obs_data_set_double(target, m_levels.back().key.c_str(), value);
        return checkValue();
    }
    bool string(string_t &value) override
    {
        if (value.find('\0') != string_t::npos)
            return false;
        if (obs_data_t *target = valueTarget())
            obs_data_set_string(target, m_levels.back().key.c_str(), value.c_str());
        return checkValue();
    }
    bool binary(binary_t &) override { return false; }

    bool start_object(std::size_t) override
    {
        if (m_levels.size() >= kMaxDepth)
            return false;
        obs_data_t *data = nullptr;
        if (m_levels.empty() || m_levels.back().data || m_levels.back().array)
            data = obs_data_create();
        m_levels.push_back(Level{data, nullptr, {}, {}});
        return true;
    }
    bool key(string_t &value) override
    {
        Level &level = m_levels.back();
        if (value.find('\0') != string_t::npos)
            return false;
        for (const string_t &seen : level.keys)
            if (seen == value)
                return false;
        level.keys.push_back(value);
        level.key = std::move(value);
        return true;
    }
    bool end_object() override
    {
        Level done = std::move(m_levels.back());
        m_levels.pop_back();
        if (m_levels.empty()) {
            m_root = done.data;
            return true;
        }
        Level &parent = m_levels.back();
        if (done.data) {
            if (parent.array)
                obs_data_array_push_back(parent.array, done.data);
            else if (parent.data)
                obs_data_set_obj(parent.data, parent.key.c_str(), done.data);
            obs_data_release(done.data);
        }
        return checkValue();
    }
    bool start_array(std::size_t) override
    {
        // The reader takes only an object as the whole file.
        if (m_levels.empty() || m_levels.size() >= kMaxDepth)
            return false;
        obs_data_array_t *array = valueTarget() ? obs_data_array_create() : nullptr;
        m_levels.push_back(Level{nullptr, array, {}, {}});
        return true;
    }
    bool end_array() override
    {
        Level done = std::move(m_levels.back());
        m_levels.pop_back();
        if (done.array) {
            obs_data_set_array(m_levels.back().data, m_levels.back().key.c_str(), done.array);
            obs_data_array_release(done.array);
        }
        return checkValue();
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
    {
        return false;
    }

private:
    struct Level {
        obs_data_t *data;
        obs_data_array_t *array;
        string_t key;
        std::vector<string_t> keys;
        void release()
        {
            obs_data_release(data);
            obs_data_array_release(array);
            data = nullptr;
            array = nullptr;
        }
    };
    // Below the reader's own limit of nesting.
    static constexpr size_t kMaxDepth = 1024;

    // The data a value at this point goes into: null inside an array (only objects are kept
    // there) or inside anything that is left out.
    obs_data_t *valueTarget() const
    {
        return m_levels.empty() || m_levels.back().array ? nullptr : m_levels.back().data;
    }
    // A value outside any object is a file the reader does not take.
    bool checkValue() const { return !m_levels.empty(); }

    std::vector<Level> m_levels;
    obs_data_t *m_root = nullptr;
};

obs_data_t *readFile(const std::string &path)
{
    return CollectionFileReader::read(path);
}

struct PendingRead {
    std::string path;
    std::future<obs_data_t *> result;
};

PendingRead &pending()
{
    static PendingRead read;
    return read;
}

void drop(PendingRead &read)
{
    if (read.result.valid())
        obs_data_release(read.result.get());
    read.path.clear();
}

} // namespace

namespace CollectionFileReader {

obs_data_t *parse(const char *text, size_t size)
{
    // The reader takes one byte-order mark off the file, and no second one.
    if (!text || (size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0))
        return nullptr;
    DataBuilder builder;
    try {
        if (!nlohmann::json::sax_parse(text, text + size, &builder))
            return nullptr;
    } catch (const std::exception &) {
        return nullptr;
    }
    return builder.take();
}

obs_data_t *read(const std::string &path)
{
    if (char *text = os_quick_read_utf8_file(path.c_str())) {
        obs_data_t *data = parse(text, std::strlen(text));
        bfree(text);
        if (data)
            return data;
    }
    return obs_data_create_from_json_file_safe(path.c_str(), "bak");
}

void start(const std::string &path)
{
    PendingRead &read = pending();
    if (read.result.valid() && read.path == path)
        return;
    drop(read);
    try {
        read.result = std::async(std::launch::async, readFile, path);
        read.path = path;
    } catch (const std::system_error &) {
        // No thread: take() reads on the caller's.
    }
}

obs_data_t *take(const std::string &path)
{
    PendingRead &read = pending();
    if (read.result.valid() && read.path == path) {
        obs_data_t *data = read.result.get();
        read.path.clear();
        return data;
    }
    drop(read);
    return readFile(path);
}

} // namespace CollectionFileReader
