/*
 * Builds, reads and edits a JSON tree through one movable cursor. Each object points to a counted
 * State that its copies share, so a move or edit through one copy shows in all, and the last owner
 * frees the trees. A document starts fresh and becomes either built or parsed, which decides what
 * the calls that create a root, object or array may do. Moves down save the position they leave on
 * a stack, from which get_parent returns. A move that finds nothing leaves a null cursor; reads
 * then give defaults and adds do nothing.
 */
#include "CJsonEx.h"

#include <cjson/cJSON.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// A document leaves Fresh once, through new_root, new_array or parse_stream, and nothing sets it
// back.
enum Mode : int32_t { Fresh = 0, Building = 1, Parsed = 2 };

// cJSON's hooks are global to the process, so they are set once even when several threads
// construct their first objects together.
void InstallHooks()
{
    static std::once_flag once;
    std::call_once(once, [] {
        cJSON_Hooks hooks{&malloc, &free};
        cJSON_InitHooks(&hooks);
    });
}

// cJSON keeps its types as bit flags; the interface numbers them 0 to 6.
JSON_ITEM_TYPE TypeOf(const cJSON *item)
{
    if (!item)
        return JSON_ITEM_NONE;
    // The low byte is the type; higher bits are flags, such as 512 for a constant name. A string
    // (16) with that flag is 528, and the mask brings back 16.
    switch (item->type & 0xFF) {
    case cJSON_False:
        return JSON_ITEM_FALSE;
    case cJSON_True:
        return JSON_ITEM_TRUE;
    case cJSON_NULL:
        return JSON_ITEM_NULL;
    case cJSON_Number:
        return JSON_ITEM_NUMBER;
    case cJSON_String:
        return JSON_ITEM_STRING;
    case cJSON_Array:
        return JSON_ITEM_ARRAY;
    case cJSON_Object:
        return JSON_ITEM_OBJECT;
    default:
        return JSON_ITEM_NONE;
    }
}

// Arrays count as well: adding a named member to one appends an element, and its name is not
// printed.
bool IsContainer(const cJSON *item)
{
    return item && (cJSON_IsObject(item) || cJSON_IsArray(item));
}

} // namespace

struct CJsonEx::State {
    // Trees the document owns: the first root, and any later array made without a cursor item.
    std::vector<cJSON *> owned;
    // root, cursor and parents only point into the owned trees. A null cursor means that the last
    // move found nothing, and parents may hold null entries after lookups made from there.
    Mode mode = Fresh;
    cJSON *root = nullptr;
    cJSON *cursor = nullptr;
    std::vector<cJSON *> parents;
    // Only this count is atomic; copies used on several threads still share an unguarded cursor
    // and tree.
    std::atomic<int> owners{1};

    ~State()
    {
        for (cJSON *tree : owned)
            cJSON_Delete(tree);
    }

    // Adds item to the cursor under name; deletes it when the cursor cannot take it.
    bool Add(const char *name, cJSON *item)
    {
        if (!item)
            return false;
        // On success the tree takes the item over and copies the name. A name already present is
        // not replaced: the new member goes in beside the old one.
        if (!name || !IsContainer(cursor) || !cJSON_AddItemToObject(cursor, name, item)) {
            cJSON_Delete(item);
            return false;
        }
        return true;
    }

    void Own(cJSON *tree)
    {
        if (!tree)
            return;
        // Growing the vector can throw, and at that moment nothing else holds the tree, so it is
        // freed before the exception goes on.
        try {
            owned.push_back(tree);
        } catch (...) {
            cJSON_Delete(tree);
            throw;
        }
    }
};

CJsonEx::CJsonEx() : m_state(new State)
{
    InstallHooks();
}

CJsonEx::CJsonEx(const CJsonEx &other) : m_state(other.m_state)
{
    ++m_state->owners;
}

CJsonEx::~CJsonEx()
{
    if (--m_state->owners == 0)
        delete m_state;
}

CJsonEx &CJsonEx::operator=(const CJsonEx &other)
{
    // Equal states cover self-assignment as well as two copies of one document. Otherwise this
    // object gives up its old document, which is freed if no copy is left.
    if (m_state != other.m_state) {
        ++other.m_state->owners;
        if (--m_state->owners == 0)
            delete m_state;
        m_state = other.m_state;
    }
    return *this;
}

CJsonEx &CJsonEx::new_root()
{
    State &s = *m_state;
    if (s.mode != Fresh)
        return *this;
    s.mode = Building;
    if (!s.root) {
        cJSON *object = cJSON_CreateObject();
        if (object) {
            s.Own(object);
            s.root = s.cursor = object;
        }
    }
    return *this;
}

CJsonEx &CJsonEx::new_object(const char *name)
{
    State &s = *m_state;
    if (s.mode != Building)
        return *this;
    cJSON *object = cJSON_CreateObject();
    cJSON *parent = s.cursor;
    // Add has already deleted the object when it fails, so the stack and the cursor change only on
    // success.
    if (s.Add(name, object)) {
        s.parents.push_back(parent);
        s.cursor = object;
    }
    return *this;
}

// Without a cursor item, in a fresh document or after a failed lookup, the name is dropped and the
// array becomes the new root. The former root stays in owned until the document is freed.
CJsonEx &CJsonEx::new_array(const char *name)
{
    State &s = *m_state;
    if (s.mode == Parsed)
        return *this;
    s.mode = Building;
    if (!s.cursor) {
        cJSON *array = cJSON_CreateArray();
        if (array) {
            s.Own(array);
            s.root = s.cursor = array;
        }
        return *this;
    }
    cJSON *array = cJSON_CreateArray();
    // Unlike new_object, this does not save the position it leaves: get_parent from the array goes
    // to the position saved before, or stays when there is none. get_root leads back to the top.
    if (s.Add(name, array))
        s.cursor = array;
    return *this;
}

CJsonEx &CJsonEx::attach_object()
{
    State &s = *m_state;
    // The mode is not asked, so objects can be appended to arrays of a parsed document too.
    if (!cJSON_IsArray(s.cursor))
        return *this;
    cJSON *object = cJSON_CreateObject();
    if (object && cJSON_AddItemToArray(s.cursor, object)) {
        s.parents.push_back(s.cursor);
        s.cursor = object;
    } else {
        cJSON_Delete(object);
    }
    return *this;
}

bool CJsonEx::parse_stream(const char *text)
{
    State &s = *m_state;
    if (s.mode != Fresh)
        return false;
    // Set before parsing, so a text that fails also uses the document up: later parse, new_root
    // and new_array calls do nothing.
    s.mode = Parsed;
    cJSON *tree = text ? cJSON_Parse(text) : nullptr;
    if (!tree)
        return false;
    s.Own(tree);
    s.root = s.cursor = tree;
    return true;
}

char *CJsonEx::encode()
{
    return m_state->root ? cJSON_Print(m_state->root) : nullptr;
}

void CJsonEx::json_mem_free(void *p)
{
    if (p)
        cJSON_free(p);
}

CJsonEx &CJsonEx::get_root()
{
    m_state->cursor = m_state->root;
    m_state->parents.clear();
    return *this;
}

// Undoes the last saved move down. Moves between siblings save nothing, so sub, next, next, parent
// ends on the container again.
CJsonEx &CJsonEx::get_parent()
{
    State &s = *m_state;
    if (!s.parents.empty()) {
        s.cursor = s.parents.back();
        s.parents.pop_back();
    }
    return *this;
}

CJsonEx &CJsonEx::get_sub_item()
{
    State &s = *m_state;
    if (s.cursor) {
        s.parents.push_back(s.cursor);
        s.cursor = s.cursor->child;
    }
    return *this;
}

CJsonEx &CJsonEx::get_next_item()
{
    State &s = *m_state;
    s.cursor = s.cursor ? s.cursor->next : nullptr;
    return *this;
}

CJsonEx &CJsonEx::get_prev_item()
{
    State &s = *m_state;
    // cJSON links the first child's prev to the last child: that is no previous sibling.
    cJSON *prev = s.cursor ? s.cursor->prev : nullptr;
    // In [1,2,3] the first child's prev is 3, whose next is null, so the move finds nothing. From
    // 2, prev is 1 and its next is 2, so the move is real.
    s.cursor = prev && prev->next == s.cursor ? prev : nullptr;
    return *this;
}

// The position is saved even when the lookup fails, so one get_parent undoes one lookup either
// way. cJSON ignores case here and returns the first match.
CJsonEx &CJsonEx::get_item_from_name(const char *name)
{
    State &s = *m_state;
    s.parents.push_back(s.cursor);
    s.cursor = s.cursor && name ? cJSON_GetObjectItem(s.cursor, name) : nullptr;
    return *this;
}

CJsonEx &CJsonEx::get_array_item_from_pos(int pos)
{
    State &s = *m_state;
    s.parents.push_back(s.cursor);
    s.cursor = s.cursor && pos >= 0 ? cJSON_GetArrayItem(s.cursor, pos) : nullptr;
    return *this;
}

int CJsonEx::get_array_size()
{
    return m_state->cursor ? cJSON_GetArraySize(m_state->cursor) : 0;
}

const char *CJsonEx::get_item_name()
{
    return m_state->cursor ? m_state->cursor->string : nullptr;
}

JSON_ITEM_TYPE CJsonEx::get_item_type()
{
    return TypeOf(m_state->cursor);
}

// JSON_ITEM_NONE as the argument asks for any type. With nothing under the cursor the answer is
// false whatever is asked.
bool CJsonEx::is_valid(JSON_ITEM_TYPE type)
{
    const JSON_ITEM_TYPE actual = TypeOf(m_state->cursor);
    return actual != JSON_ITEM_NONE && (type == JSON_ITEM_NONE || type == actual);
}

uVALUE CJsonEx::get_item_value(JSON_ITEM_TYPE *type)
{
    uVALUE value;
    // Clears all 16 bytes, so fields that the item's type does not fill read as zero. Null, arrays
    // and objects leave the value cleared and report JSON_ITEM_NONE.
    std::memset(&value, 0, sizeof value);
    JSON_ITEM_TYPE kind = JSON_ITEM_NONE;
    const cJSON *item = m_state->cursor;
    switch (TypeOf(item)) {
    case JSON_ITEM_FALSE:
    case JSON_ITEM_TRUE:
        value.bool_value = item->valueint;
        kind = TypeOf(item);
        break;
    case JSON_ITEM_NUMBER:
        value.number.int_value = item->valueint;
        value.number.double_value = item->valuedouble;
        kind = JSON_ITEM_NUMBER;
        break;
    case JSON_ITEM_STRING:
        value.string_value = item->valuestring;
        kind = JSON_ITEM_STRING;
        break;
    default:
        break;
    }
    if (type)
        *type = kind;
    return value;
}

CJsonEx &CJsonEx::get_item_value(int &out, int defaultValue)
{
    JSON_ITEM_TYPE type = JSON_ITEM_NONE;
    const uVALUE value = get_item_value(&type);
    // A string's first bytes are its text pointer, not a number: it reads as the default.
    if (type == JSON_ITEM_NONE || type == JSON_ITEM_STRING)
        out = defaultValue;
    else if (type == JSON_ITEM_NUMBER)
        out = value.number.int_value;
    else
        out = value.bool_value;
    return *this;
}

// The default stands in for a missing item, a null or a container; a boolean or a string reads as
// 0 instead.
CJsonEx &CJsonEx::get_item_value(double &out, double defaultValue)
{
    JSON_ITEM_TYPE type = JSON_ITEM_NONE;
    const uVALUE value = get_item_value(&type);
    if (type == JSON_ITEM_NONE)
        out = defaultValue;
    else if (type == JSON_ITEM_NUMBER)
        out = value.number.double_value;
    else
        out = 0;
    return *this;
}

#ifdef JSONBRIDGE_LEGACY
CJsonEx &CJsonEx::get_item_value(char *&out)
{
    out = nullptr;
    const cJSON *item = m_state->cursor;
    if (cJSON_IsString(item) && item->valuestring) {
        // The copy includes the terminating zero and comes from cJSON's allocator, to match
        // json_mem_free.
        const size_t size = std::strlen(item->valuestring) + 1;
        out = static_cast<char *>(cJSON_malloc(size));
        if (out)
            std::memcpy(out, item->valuestring, size);
    }
    return *this;
}
#else
CJsonEx &CJsonEx::get_item_value(std::string &out, const char *defaultValue)
{
    const cJSON *item = m_state->cursor;
    if (cJSON_IsString(item) && item->valuestring)
        out = item->valuestring;
    else
        out = defaultValue ? defaultValue : "";
    return *this;
}
#endif

CJsonEx &CJsonEx::set_bool(const char *name, bool value)
{
    m_state->Add(name, cJSON_CreateBool(value));
    return *this;
}

CJsonEx &CJsonEx::set_double(const char *name, double value)
{
    m_state->Add(name, cJSON_CreateNumber(value));
    return *this;
}

CJsonEx &CJsonEx::set_int32(const char *name, int32_t value)
{
    return set_double(name, double(value));
}

// Numbers are stored as double, so integers are exact up to 2^53; 2^53 + 1 would be kept as 2^53.
CJsonEx &CJsonEx::set_int64(const char *name, int64_t value)
{
    return set_double(name, double(value));
}

CJsonEx &CJsonEx::set_string(const char *name, const char *text)
{
    if (text)
        m_state->Add(name, cJSON_CreateString(text));
    return *this;
}

CJsonEx &CJsonEx::set_int_group(const char *name, const int *values, int count)
{
    // An empty group needs no values, so a null pointer is accepted with count 0. A negative count
    // creates nothing, and Add then ignores the null item.
    m_state->Add(name, count == 0 ? cJSON_CreateArray() : cJSON_CreateIntArray(values, count));
    return *this;
}

CJsonEx &CJsonEx::set_double_group(const char *name, const double *values, int count)
{
    m_state->Add(name, count == 0 ? cJSON_CreateArray() : cJSON_CreateDoubleArray(values, count));
    return *this;
}

CJsonEx &CJsonEx::set_string_group(const char *name, const char *const *texts, int count)
{
    m_state->Add(name, count == 0 ? cJSON_CreateArray() : cJSON_CreateStringArray(texts, count));
    return *this;
}

CJsonEx &CJsonEx::delete_item_from_array(int index)
{
    cJSON *array = m_state->cursor;
    // An index below 0 means the first element, and one past the end does nothing. Text pointers
    // read from a deleted element are no longer valid.
    if (cJSON_IsArray(array) && index < cJSON_GetArraySize(array))
        cJSON_DeleteItemFromArray(array, index < 0 ? 0 : index);
    return *this;
}

CJsonEx &CJsonEx::delete_item_from_object(const char *name)
{
    cJSON *object = m_state->cursor;
    if (cJSON_IsObject(object) && name)
        cJSON_DeleteItemFromObject(object, name);
    return *this;
}
