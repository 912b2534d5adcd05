#include "CollectionFileReader.h"

#include "obs-ext-sources.h"

#include <util/bmem.h>
#include <util/platform.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A place in a JSON text, and the steps over white space that both passes over it take.
class TextCursor {
protected:
    TextCursor(const char *text, size_t size) : m_p(text), m_end(text + size) {}

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    void skipSpace()
    {
        while (m_p != m_end && isSpace(*m_p))
            ++m_p;
    }
    bool take(char c)
    {
        skipSpace();
        if (m_p == m_end || *m_p != c)
            return false;
        ++m_p;
        return true;
    }

    const char *m_p;
    const char *m_end;
};

// Builds the data as libobs's reader does from its JSON tree, in one pass over the text: objects
// become data, arrays keep only their objects, nulls are left out. It refuses (null) wherever that
// reader fails or might differ, so that the reader decides there.
class DataParser : private TextCursor {
public:
    DataParser(const char *text, size_t size) : TextCursor(text, size) {}

    // depth: where the text stands in a file (an element of the file's top-level array at 2).
    obs_data_t *parse(unsigned depth = 0)
    {
        skipSpace();
        // The reader takes only an object as the whole file.
        if (m_p == m_end || *m_p != '{')
            return nullptr;
        obs_data_t *root = obs_data_create();
        if (!parseObject(root, depth)) {
            obs_data_release(root);
            return nullptr;
        }
        skipSpace();
        if (m_p != m_end) {
            obs_data_release(root);
            return nullptr;
        }
        return root;
    }

private:
    // Below the reader's own limit of nesting.
    static constexpr unsigned kMaxDepth = 1024;

    // The keys of the objects open now, one list per depth (a deque: a deeper level never moves
    // the lists of the levels above), kept for their buffers.
    struct Keys {
        std::string text;
        std::vector<std::pair<size_t, size_t>> spans;
    };


    // After a member or an element: its comma, or the closing character (closed).
    bool separator(char close, bool &closed)
    {
        skipSpace();
        if (m_p == m_end || (*m_p != close && *m_p != ','))
            return false;
        closed = *m_p++ == close;
        return true;
    }

    Keys &keysAt(unsigned depth)
    {
        if (m_keys.size() <= depth)
            m_keys.resize(depth + 1);
        return m_keys[depth];
    }

    // At '{'. The members go into target; a null target (inside an array or a left-out value)
    // checks them only.
    bool parseObject(obs_data_t *target, unsigned depth)
    {
        if (depth >= kMaxDepth)
            return false;
        ++m_p;
        Keys &keys = keysAt(depth);
        keys.text.clear();
        keys.spans.clear();
        if (take('}'))
            return true;
        for (;;) {
            const size_t start = keys.text.size();
            if (!take('"') || !parseString(keys.text))
                return false;
            const size_t length = keys.text.size() - start;
            // Duplicate keys fail the reader, a key with NUL cannot be set.
            if (std::memchr(keys.text.data() + start, '\0', length))
                return false;
            for (const auto &[offset, size] : keys.spans) {
                if (size == length && std::memcmp(keys.text.data() + offset, keys.text.data() + start, length) == 0)
                    return false;
            }
            keys.spans.emplace_back(start, length);
            keys.text.push_back('\0');
            if (!take(':') || !parseValue(target, depth, keys, start))
                return false;
            bool closed = false;
            if (!separator('}', closed))
                return false;
            if (closed)
                return true;
        }
    }

    // At '['. Object elements go into array (when there is one), the rest is checked only.
    bool parseArray(obs_data_array_t *array, unsigned depth)
    {
        if (depth >= kMaxDepth)
            return false;
        ++m_p;
        if (take(']'))
            return true;
        for (;;) {
            skipSpace();
            if (m_p == m_end)
                return false;
            if (*m_p == '{') {
                obs_data_t *item = array ? obs_data_create() : nullptr;
                const bool parsed = parseObject(item, depth + 1);
                if (parsed && item)
                    obs_data_array_push_back(array, item);
                obs_data_release(item);
                if (!parsed)
                    return false;
            } else if (!parseValue(nullptr, depth, keysAt(depth), 0)) {
                return false;
            }
            bool closed = false;
            if (!separator(']', closed))
                return false;
            if (closed)
                return true;
        }
    }

    // One value, set under the key at keys.text[keyAt] of target when there is a target.
    bool parseValue(obs_data_t *target, unsigned depth, Keys &keys, size_t keyAt)
    {
        skipSpace();
        if (m_p == m_end)
            return false;
        const char *key = target ? keys.text.c_str() + keyAt : nullptr;
        switch (*m_p) {
        case '{': {
            obs_data_t *child = target ? obs_data_create() : nullptr;
            const bool parsed = parseObject(child, depth + 1);
            // The child's keys go to the next depth's list: this key stays where it is.
            if (parsed && child)
                obs_data_set_obj(target, keys.text.c_str() + keyAt, child);
            obs_data_release(child);
            return parsed;
        }
        case '[': {
            obs_data_array_t *array = target ? obs_data_array_create() : nullptr;
            const bool parsed = parseArray(array, depth + 1);
            if (parsed && array)
                obs_data_set_array(target, keys.text.c_str() + keyAt, array);
            obs_data_array_release(array);
            return parsed;
        }
        case '"': {
            ++m_p;
            m_string.clear();
            if (!parseString(m_string) || std::memchr(m_string.data(), '\0', m_string.size()))
                return false;
            if (target)
                obs_data_set_string(target, key, m_string.c_str());
            return true;
        }
        case 't':
        case 'f': {
            const bool value = *m_p == 't';
            if (!literal(value ? "true" : "false"))
                return false;
            if (target)
                obs_data_set_bool(target, key, value);
            return true;
        }
        case 'n':
            return literal("null");
        default:
            return parseNumber(target, key);
        }
    }

    bool literal(const char *word)
    {
        const size_t length = std::strlen(word);
        if (size_t(m_end - m_p) < length || std::memcmp(m_p, word, length) != 0)
            return false;
        m_p += length;
        return true;
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    bool digits()
    {
        if (m_p == m_end || !isDigit(*m_p))
            return false;
        while (m_p != m_end && isDigit(*m_p))
            ++m_p;
        return true;
    }

    // JSON's number grammar; an integer beyond 64 bits or a real beyond a double fails the reader.
    bool parseNumber(obs_data_t *target, const char *key)
    {
        const char *start = m_p;
        if (m_p != m_end && *m_p == '-')
            ++m_p;
        if (m_p == m_end)
            return false;
        if (*m_p == '0')
            ++m_p;
        else if (!digits())
            return false;
        bool real = false;
        if (m_p != m_end && *m_p == '.') {
            ++m_p;
            if (!digits())
                return false;
            real = true;
        }
        if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            if (m_p != m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (!digits())
                return false;
            real = true;
        }
        if (!real) {
            int64_t value = 0;
            const auto [end, error] = std::from_chars(start, m_p, value);
            if (error != std::errc() || end != m_p)
                return false;
            if (target)
                obs_data_set_int(target, key, value);
            return true;
        }
        double value = 0;
        const auto [end, error] = std::from_chars(start, m_p, value);
        if (error == std::errc::result_out_of_range) {
            // An underflow reads as the C library reads it; an overflow fails.
            if (!cReal(start, m_p, value))
                return false;
        } else if (error != std::errc() || end != m_p) {
            return false;
        }
        if (target)
            obs_data_set_double(target, key, value);
        return true;
    }

    // The real as strtod reads it in the C locale; false where it is beyond a double.
    static bool cReal(const char *start, const char *end, double &value)
    {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
        if (!c)
            return false;
        const std::string text(start, end);
        errno = 0;
        value = strtod_l(text.c_str(), nullptr, c);
        return std::isfinite(value) && !(errno == ERANGE && (value == HUGE_VAL || value == -HUGE_VAL));
    }

    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }
    bool hex4(uint32_t &value)
    {
        if (m_end - m_p < 4)
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexValue(m_p[i]);
            if (digit < 0)
                return false;
            value = value << 4 | uint32_t(digit);
        }
        m_p += 4;
        return true;
    }
    static void appendUtf8(std::string &out, uint32_t code)
    {
        if (code < 0x80) {
            out.push_back(char(code));
        } else if (code < 0x800) {
            out.push_back(char(0xC0 | code >> 6));
            out.push_back(char(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(char(0xE0 | code >> 12));
            out.push_back(char(0x80 | (code >> 6 & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        } else {
            out.push_back(char(0xF0 | code >> 18));
            out.push_back(char(0x80 | (code >> 12 & 0x3F)));
            out.push_back(char(0x80 | (code >> 6 & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        }
    }

    // The length of the well-formed UTF-8 sequence at p (its lead byte not ASCII), 0 if there is none.
    size_t utf8Length(const unsigned char *p) const
    {
        const size_t left = size_t(reinterpret_cast<const unsigned char *>(m_end) - p);
        const auto in = [](unsigned char c, unsigned char low, unsigned char high) { return c >= low && c <= high; };
        const unsigned char lead = p[0];
        if (in(lead, 0xC2, 0xDF))
            return left >= 2 && in(p[1], 0x80, 0xBF) ? 2 : 0;
        if (in(lead, 0xE0, 0xEF)) {
            const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
            const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
            return left >= 3 && in(p[1], low, high) && in(p[2], 0x80, 0xBF) ? 3 : 0;
        }
        if (in(lead, 0xF0, 0xF4)) {
            const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
            const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
            return left >= 4 && in(p[1], low, high) && in(p[2], 0x80, 0xBF) && in(p[3], 0x80, 0xBF) ? 4 : 0;
        }
        return 0;
    }

    // After the opening quote: appends the string's characters to out and steps past its end.
    bool parseString(std::string &out)
    {
        for (;;) {
            const char *run = m_p;
            while (m_p != m_end) {
                const auto c = static_cast<unsigned char>(*m_p);
                if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80)
                    break;
                ++m_p;
            }
            out.append(run, size_t(m_p - run));
            if (m_p == m_end)
                return false;
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                ++m_p;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c >= 0x80) {
                const size_t length = utf8Length(reinterpret_cast<const unsigned char *>(m_p));
                if (!length)
                    return false;
                out.append(m_p, length);
                m_p += length;
                continue;
            }
            if (!escape(out))
                return false;
        }
    }

    // At a backslash.
    bool escape(std::string &out)
    {
        if (++m_p == m_end)
            return false;
        const char c = *m_p++;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            out.push_back(c);
            return true;
        case 'b':
            out.push_back('\b');
            return true;
        case 'f':
            out.push_back('\f');
            return true;
        case 'n':
            out.push_back('\n');
            return true;
        case 'r':
            out.push_back('\r');
            return true;
        case 't':
            out.push_back('\t');
            return true;
        case 'u':
            break;
        default:
            return false;
        }
        uint32_t code = 0;
        if (!hex4(code))
            return false;
        if (code >= 0xDC00 && code <= 0xDFFF)
            return false;
        if (code >= 0xD800 && code <= 0xDBFF) {
            // A high surrogate needs its low one.
            uint32_t low = 0;
            if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u')
                return false;
            m_p += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF)
                return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(out, code);
        return true;
    }

    std::deque<Keys> m_keys;
    std::string m_string;
};

obs_data_t *parseText(const char *text, size_t size, unsigned depth = 0)
{
    try {
        return DataParser(text, size).parse(depth);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

// Where the top-level "sources" array and its elements lie, found by matching brackets outside
// strings without checking anything else: the parts are parsed on their own, which checks them.
// False where the text cannot be cut so (no such array written plainly, an element that is not an
// object, fewer than two elements).
class SourcesScan : private TextCursor {
public:
    SourcesScan(const char *text, size_t size) : TextCursor(text, size), m_text(text) {}

    size_t arrayBegin = 0;
    size_t arrayEnd = 0;
    std::vector<std::pair<size_t, size_t>> elements;

    bool scan()
    {
        if (!take('{'))
            return false;
        for (;;) {
            skipSpace();
            const char *key = m_p;
            if (!skipString())
                return false;
            const bool sources = m_p - key == 9 && std::memcmp(key, "\"sources\"", 9) == 0;
            if (!take(':'))
                return false;
            skipSpace();
            if (sources)
                return *m_p == '[' && scanArray();
            if (!skipValue())
                return false;
            skipSpace();
            if (m_p == m_end || *m_p != ',')
                return false;
            ++m_p;
        }
    }

private:
    // At '"': past the closing quote.
    bool skipString()
    {
        if (m_p == m_end || *m_p != '"')
            return false;
        for (++m_p; m_p != m_end; ++m_p) {
            if (*m_p == '\\') {
                if (++m_p == m_end)
                    return false;
            } else if (*m_p == '"') {
                ++m_p;
                return true;
            }
        }
        return false;
    }
    // A string, an object or array by its brackets, or a word up to its delimiter.
    bool skipValue()
    {
        if (m_p == m_end)
            return false;
        if (*m_p == '"')
            return skipString();
        if (*m_p != '{' && *m_p != '[') {
            while (m_p != m_end && !isSpace(*m_p) && *m_p != ',' && *m_p != '}' && *m_p != ']')
                ++m_p;
            return true;
        }
        size_t open = 0;
        while (m_p != m_end) {
            const char c = *m_p;
            if (c == '"') {
                if (!skipString())
                    return false;
                continue;
            }
            ++m_p;
            if (c == '{' || c == '[')
                ++open;
            else if ((c == '}' || c == ']') && --open == 0)
                return true;
        }
        return false;
    }
    // At the array's '['.
    bool scanArray()
    {
        arrayBegin = size_t(m_p - m_text);
        ++m_p;
        for (;;) {
            skipSpace();
            if (m_p == m_end || *m_p != '{')
                return false;
            const size_t begin = size_t(m_p - m_text);
            if (!skipValue())
                return false;
            elements.emplace_back(begin, size_t(m_p - m_text));
            skipSpace();
            if (m_p == m_end)
                return false;
            if (*m_p == ']') {
                arrayEnd = size_t(m_p - m_text) + 1;
                return elements.size() >= 2;
            }
            if (*m_p++ != ',')
                return false;
        }
    }

    const char *m_text;
};

// One file's read, shared by the worker that reads it and the thread that takes it: the worker
// reads the text and cuts the "sources" array into its elements, then both parse elements until
// none is left, so that the taking thread does not wait idle for a large collection.
struct SharedRead {
    std::string path;
    std::mutex mutex;
    std::condition_variable cut;
    bool ready = false;
    char *text = nullptr;
    SourcesScan *scan = nullptr;
    std::vector<obs_data_t *> parsed;
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    // Further threads on a large collection; set by the worker before it ends.
    std::vector<std::future<void>> helpers;
    // For a streamed take (under mutex): each element's parse done, the data without its
    // elements (a reference of its own) once the worker has parsed it, and who waits for them.
    std::vector<char> done;
    bool rootDone = false;
    obs_data_t *root = nullptr;
    int waiting = 0;
    std::condition_variable progress;

    ~SharedRead()
    {
        joinHelpers();
        for (obs_data_t *element : parsed)
            obs_data_release(element);
        obs_data_release(root);
        delete scan;
        bfree(text);
    }

    void parseElement(size_t i)
    {
        const auto &[begin, end] = scan->elements[i];
        parsed[i] = parseText(text + begin, end - begin, 2);
        // The load then finds room for its defaults in the items parsed here.
        obs_ext_prepare_source_data(parsed[i]);
        std::lock_guard<std::mutex> lock(mutex);
        done[i] = 1;
        if (!parsed[i])
            failed = true;
        if (waiting > 0)
            progress.notify_all();
    }

    // Parses elements until none is left; false once any has failed.
    void parseElements()
    {
        const size_t count = scan->elements.size();
        for (size_t i = next++; i < count && !failed; i = next++)
            parseElement(i);
    }

    void publishRoot(obs_data_t *data)
    {
        std::lock_guard<std::mutex> lock(mutex);
        obs_data_addref(data);
        root = data;
        rootDone = true;
        if (waiting > 0)
            progress.notify_all();
    }

    // Marks the data without its elements as done where the worker ended before parsing it.
    void endRoot()
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (rootDone)
            return;
        rootDone = true;
        if (waiting > 0)
            progress.notify_all();
    }

    // Waits under the lock until isDone() holds.
    template <class Done>
    void waitFor(std::unique_lock<std::mutex> &lock, Done isDone)
    {
        ++waiting;
        progress.wait(lock, isDone);
        --waiting;
    }

    void joinHelpers()
    {
        for (std::future<void> &helper : helpers)
            helper.wait();
        helpers.clear();
    }

    void publish()
    {
        std::lock_guard<std::mutex> lock(mutex);
        ready = true;
        cut.notify_all();
    }
};

// Elements per further thread, and at most so many threads, beside the worker and the taking thread.
constexpr size_t kElementsPerHelper = 32;
constexpr size_t kMaxHelpers = 4;

// The cores the process may run on: a process bound to fewer than the machine has gains nothing
// from threads beyond them.
size_t usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return size_t(CPU_COUNT(&set));
    return std::thread::hardware_concurrency();
}

// The helpers hold the read by pointer: it joins them before it goes.
void startHelpers(SharedRead *read)
{
    // Two cores are the worker's and the taking thread's.
    const size_t cores = usableCores();
    const size_t count = std::min({kMaxHelpers, read->scan->elements.size() / kElementsPerHelper,
                                   cores > 2 ? cores - 2 : size_t(0)});
    for (size_t i = 0; i < count; ++i) {
        try {
            read->helpers.push_back(std::async(std::launch::async, [read] { read->parseElements(); }));
        } catch (const std::system_error &) {
            return;
        }
    }
}

// The worker's part: the whole file's data when it is not cut, else its data with an empty
// "sources" array (null when that part fails).
obs_data_t *readShared(const std::shared_ptr<SharedRead> &read)
{
    // However the worker ends (a failure for memory among the ways), no taker waits for good.
    struct PublishOnExit {
        SharedRead &read;
        ~PublishOnExit()
        {
            read.publish();
            read.endRoot();
        }
    } publishOnExit{*read};
    read->text = os_quick_read_utf8_file(read->path.c_str());
    if (!read->text)
        return obs_data_create_from_json_file_safe(read->path.c_str(), "bak");
    const size_t size = std::strlen(read->text);
    try {
        auto scan = std::make_unique<SourcesScan>(read->text, size);
        // A byte-order mark fails the scan's first step, so parse() refuses such a text below.
        if (scan->scan()) {
            read->parsed.assign(scan->elements.size(), nullptr);
            read->done.assign(scan->elements.size(), 0);
            read->scan = scan.release();
            read->publish();
            startHelpers(read.get());
            std::string rest(read->text, read->scan->arrayBegin);
            rest.append("[]").append(read->text + read->scan->arrayEnd, size - read->scan->arrayEnd);
            obs_data_t *root = parseText(rest.data(), rest.size());
            if (!root)
                read->failed = true;
            read->publishRoot(root);
            read->parseElements();
            return root;
        }
    } catch (const std::bad_alloc &) {
        if (read->scan) {
            read->failed = true;
            return nullptr;
        }
    }
    obs_data_t *data = CollectionFileReader::parse(read->text, size);
    if (!data)
        return obs_data_create_from_json_file_safe(read->path.c_str(), "bak");
    // As the elements cut out above.
    obs_data_array_t *sources = obs_data_get_array(data, "sources");
    for (size_t i = 0, count = obs_data_array_count(sources); i < count; ++i) {
        obs_data_t *element = obs_data_array_item(sources, i);
        obs_ext_prepare_source_data(element);
        obs_data_release(element);
    }
    obs_data_array_release(sources);
    return data;
}

struct PendingRead {
    std::shared_ptr<SharedRead> shared;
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
    read.shared.reset();
}

// The taking thread's part: the elements left, then the whole.
obs_data_t *finish(PendingRead &read)
{
    const std::shared_ptr<SharedRead> shared = std::move(read.shared);
    {
        std::unique_lock<std::mutex> lock(shared->mutex);
        shared->cut.wait(lock, [&shared] { return shared->ready; });
    }
    if (shared->scan)
        shared->parseElements();
    obs_data_t *root = read.result.get();
    shared->joinHelpers();
    if (!shared->scan)
        return root;
    if (shared->failed) {
        obs_data_release(root);
        return obs_data_create_from_json_file_safe(shared->path.c_str(), "bak");
    }
    obs_data_array_t *sources = obs_data_array_create();
    for (obs_data_t *element : shared->parsed)
        obs_data_array_push_back(sources, element);
    obs_data_set_array(root, "sources", sources);
    obs_data_array_release(sources);
    return root;
}

} // namespace

namespace CollectionFileReader {

struct StreamedRead::Pending {
    std::shared_ptr<SharedRead> shared;
    std::future<obs_data_t *> result;
};

StreamedRead::StreamedRead(obs_data_t *data) : m_data(data) {}

StreamedRead::StreamedRead(StreamedRead &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_pending(std::move(other.m_pending))
{
}

StreamedRead::~StreamedRead()
{
    // The worker's own reference to the data goes once it has ended.
    if (m_pending && m_pending->result.valid())
        obs_data_release(m_pending->result.get());
    obs_data_release(m_data);
}

obs_data_t *StreamedRead::data() const
{
    obs_data_addref(m_data);
    return m_data;
}

size_t StreamedRead::elements() const
{
    return m_pending ? m_pending->shared->scan->elements.size() : 0;
}

obs_data_t *StreamedRead::element(size_t index)
{
    SharedRead &shared = *m_pending->shared;
    const size_t count = shared.scan->elements.size();
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(shared.mutex);
            if (shared.failed)
                return nullptr;
            if (shared.done[index]) {
                obs_data_addref(shared.parsed[index]);
                return shared.parsed[index];
            }
        }
        // Not there yet: a later element is parsed here meanwhile rather than waiting idle.
        const size_t other = shared.next++;
        if (other < count) {
            shared.parseElement(other);
            continue;
        }
        std::unique_lock<std::mutex> lock(shared.mutex);
        shared.waitFor(lock, [&] { return shared.failed || shared.done[index]; });
    }
}

obs_data_t *StreamedRead::fallback() const
{
    return obs_data_create_from_json_file_safe(m_pending->shared->path.c_str(), "bak");
}

StreamedRead takeStreamed(const std::string &path)
{
    PendingRead &read = pending();
    if (!read.result.valid() || !read.shared || read.shared->path != path)
        return StreamedRead(take(path));
    const std::shared_ptr<SharedRead> shared = read.shared;
    bool streams = false;
    {
        std::unique_lock<std::mutex> lock(shared->mutex);
        shared->cut.wait(lock, [&shared] { return shared->ready; });
        if (shared->scan) {
            shared->waitFor(lock, [&shared] { return shared->rootDone; });
            // An element's failure shows in element() (a file whose rest failed is taken whole).
            streams = shared->root != nullptr;
        }
    }
    // A file that is not cut, or whose rest failed, is taken whole.
    if (!streams)
        return StreamedRead(take(path));
    obs_data_addref(shared->root);
    StreamedRead streamed(shared->root);
    streamed.m_pending = std::make_unique<StreamedRead::Pending>();
    streamed.m_pending->shared = std::move(read.shared);
    streamed.m_pending->result = std::move(read.result);
    return streamed;
}

obs_data_t *parse(const char *text, size_t size)
{
    // The reader takes one byte-order mark off the file, and no second one.
    if (!text || (size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0))
        return nullptr;
    return parseText(text, size);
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
    if (read.result.valid() && read.shared && read.shared->path == path)
        return;
    drop(read);
    try {
        auto shared = std::make_shared<SharedRead>();
        shared->path = path;
        read.result = std::async(std::launch::async, readShared, shared);
        read.shared = std::move(shared);
    } catch (const std::system_error &) {
        // No thread: take() reads on the caller's.
        read.shared.reset();
    }
}

obs_data_t *take(const std::string &path)
{
    PendingRead &read = pending();
    if (read.result.valid() && read.shared && read.shared->path == path)
        return finish(read);
    drop(read);
    return CollectionFileReader::read(path);
}

} // namespace CollectionFileReader
