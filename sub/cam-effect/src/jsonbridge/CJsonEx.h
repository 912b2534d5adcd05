#pragma once
// CJsonEx: a cursor over one JSON document kept by cJSON. A caller parses a text or builds a new
// document, moves the cursor through the tree, reads and adds members, and encodes the whole.
// Copies share one document and cursor; the last of them frees it.

#include "jsonbridge_global.h"

#include <cstdint>
#ifndef JSONBRIDGE_LEGACY
#include <string>
#endif

enum JSON_ITEM_TYPE : int32_t {
    JSON_ITEM_NONE = -1,
    JSON_ITEM_FALSE = 0,
    JSON_ITEM_TRUE = 1,
    JSON_ITEM_NULL = 2,
    JSON_ITEM_NUMBER = 3,
    JSON_ITEM_STRING = 4,
    JSON_ITEM_ARRAY = 5,
    JSON_ITEM_OBJECT = 6,
};

// The value under the cursor: a number (its integer field and its value), a boolean (the same
// integer) or a text that points into the tree.
union uVALUE {
    struct {
        int32_t int_value;
        double double_value;
    } number;
    int32_t bool_value;
    const char *string_value;
};
static_assert(sizeof(uVALUE) == 16, "uVALUE is 16 bytes");

class JSONBRIDGE_EXPORT CJsonEx {
public:
    CJsonEx();
    CJsonEx(const CJsonEx &other);
    ~CJsonEx();
    CJsonEx &operator=(const CJsonEx &other);

    CJsonEx &new_root();
    CJsonEx &new_object(const char *name);
    CJsonEx &new_array(const char *name);
    CJsonEx &attach_object();
    bool parse_stream(const char *text);
    // Formatted text of the whole document, released with json_mem_free; null without a root.
    char *encode();
    void json_mem_free(void *p);

    CJsonEx &get_root();
    CJsonEx &get_parent();
    CJsonEx &get_sub_item();
    CJsonEx &get_next_item();
    CJsonEx &get_prev_item();
    CJsonEx &get_item_from_name(const char *name);
    CJsonEx &get_array_item_from_pos(int pos);

    int get_array_size();
    const char *get_item_name();
    JSON_ITEM_TYPE get_item_type();
    bool is_valid(JSON_ITEM_TYPE type = JSON_ITEM_NONE);

    uVALUE get_item_value(JSON_ITEM_TYPE *type = nullptr);
    CJsonEx &get_item_value(int &out, int defaultValue);
    CJsonEx &get_item_value(double &out, double defaultValue);
#ifdef JSONBRIDGE_LEGACY
    // A copy of the text of a string item (released with json_mem_free), else null.
    CJsonEx &get_item_value(char *&out);
#else
    CJsonEx &get_item_value(std::string &out, const char *defaultValue);
#endif

    CJsonEx &set_bool(const char *name, bool value);
    CJsonEx &set_double(const char *name, double value);
    CJsonEx &set_int32(const char *name, int32_t value);
    CJsonEx &set_int64(const char *name, int64_t value);
    CJsonEx &set_string(const char *name, const char *text);
    CJsonEx &set_int_group(const char *name, const int *values, int count);
    CJsonEx &set_double_group(const char *name, const double *values, int count);
    CJsonEx &set_string_group(const char *name, const char *const *texts, int count);

    CJsonEx &delete_item_from_array(int index);
    CJsonEx &delete_item_from_object(const char *name);

private:
    struct State;
    State *m_state;
};
