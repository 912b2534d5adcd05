/*
 * Copies libobs settings item by item and finds the user values that differ between two objects.
 * The public functions walk the items and hand them to setValue() or setDefault(), which go by the
 * item's type. Nested objects and arrays pass through copyObject() and copyArray(); copyObject()
 * calls the public copy functions again, so the copy reaches every depth.
 * tvc_data_changed_values() joins comparing and copying: an item goes into the result only if
 * sameValue() finds a difference.
 */
#include "SettingsCopy.h"

#include <cstring>

namespace {

OBSData copyObject(obs_data_t *from)
{
    OBSData made(obs_data_create());
    // OBSData holds a reference of its own, so the one from obs_data_create() is given back;
    // otherwise the object would never be freed.
    obs_data_release(made);
    if (from) {
        // Defaults go first: setDefault() erases an existing item before it sets an object or
        // array default, and would take an already copied user value with it.
        tvc_data_copy_defaults(made, from);
        tvc_data_copy_values(made, from);
    }
    return made;
}

// Keeps the order of the elements and copies each one deeply; a null array gives an empty one.
OBSDataArray copyArray(obs_data_array_t *from)
{
    OBSDataArray made(obs_data_array_create());
    obs_data_array_release(made);
    const size_t count = from ? obs_data_array_count(from) : 0;
    for (size_t i = 0; i < count; ++i) {
        OBSDataAutoRelease element = obs_data_array_item(from, i);
        obs_data_array_push_back(made, copyObject(element));
    }
    return made;
}

// A null object equals only another null. Otherwise the JSON texts are compared, which takes in
// nested content in one step.
bool sameObject(obs_data_t *a, obs_data_t *b)
{
    if (!a || !b)
        return a == b;
    const char *ja = obs_data_get_json(a);
    const char *jb = obs_data_get_json(b);
    return std::strcmp(ja ? ja : "", jb ? jb : "") == 0;
}

// A null array counts as empty. Elements are compared by position, so the same elements in another
// order are a difference.
bool sameArray(obs_data_array_t *a, obs_data_array_t *b)
{
    const size_t count = a ? obs_data_array_count(a) : 0;
    if (count != (b ? obs_data_array_count(b) : 0))
        return false;
    for (size_t i = 0; i < count; ++i) {
        OBSDataAutoRelease left = obs_data_array_item(a, i);
        OBSDataAutoRelease right = obs_data_array_item(b, i);
        if (!sameObject(left, right))
            return false;
    }
    return true;
}

void setValue(obs_data_t *to, obs_data_item_t *item)
{
    const char *name = obs_data_item_get_name(item);
    switch (obs_data_item_gettype(item)) {
    case OBS_DATA_STRING:
        obs_data_set_string(to, name, obs_data_item_get_string(item));
        break;
    case OBS_DATA_NUMBER:
        // The kind of number is kept, because sameValue() treats an integer 1 and a double 1.0 as
        // different.
        if (obs_data_item_numtype(item) == OBS_DATA_NUM_DOUBLE)
            obs_data_set_double(to, name, obs_data_item_get_double(item));
        else
            obs_data_set_int(to, name, obs_data_item_get_int(item));
        break;
    case OBS_DATA_BOOLEAN:
        obs_data_set_bool(to, name, obs_data_item_get_bool(item));
        break;
    case OBS_DATA_OBJECT: {
        OBSDataAutoRelease value = obs_data_item_get_obj(item);
        obs_data_set_obj(to, name, copyObject(value));
        break;
    }
    case OBS_DATA_ARRAY: {
        OBSDataArrayAutoRelease value = obs_data_item_get_array(item);
        obs_data_set_array(to, name, copyArray(value));
        break;
    }
    case OBS_DATA_NULL:
        break;
    }
}

void setDefault(obs_data_t *to, obs_data_item_t *item)
{
    const char *name = obs_data_item_get_name(item);
    const enum obs_data_type type = obs_data_item_gettype(item);
    if (type == OBS_DATA_OBJECT || type == OBS_DATA_ARRAY) {
        // libobs 29 frees a replaced default object or array twice: the item goes first.
        obs_data_item_t *old = obs_data_item_byname(to, name);
        if (old) {
            // obs_data_item_byname() added a reference, which has to be given back; the erase then
            // finds the item by its name.
            obs_data_item_release(&old);
            obs_data_erase(to, name);
        }
    }
    switch (type) {
    case OBS_DATA_STRING:
        obs_data_set_default_string(to, name, obs_data_item_get_default_string(item));
        break;
    case OBS_DATA_NUMBER:
        if (obs_data_item_numtype(item) == OBS_DATA_NUM_DOUBLE)
            obs_data_set_default_double(to, name, obs_data_item_get_default_double(item));
        else
            obs_data_set_default_int(to, name, obs_data_item_get_default_int(item));
        break;
    case OBS_DATA_BOOLEAN:
        obs_data_set_default_bool(to, name, obs_data_item_get_default_bool(item));
        break;
    case OBS_DATA_OBJECT: {
        OBSDataAutoRelease value = obs_data_item_get_default_obj(item);
        obs_data_set_default_obj(to, name, copyObject(value));
        break;
    }
    case OBS_DATA_ARRAY: {
        OBSDataArrayAutoRelease value = obs_data_item_get_default_array(item);
        obs_data_set_default_array(to, name, copyArray(value));
        break;
    }
    case OBS_DATA_NULL:
        break;
    }
}

// `a` must not be null, but `b` may be, for a name that was not found. An item that holds just a
// default counts as different too.
bool sameValue(obs_data_item_t *a, obs_data_item_t *b)
{
    const enum obs_data_type type = obs_data_item_gettype(a);
    if (!b || !obs_data_item_has_user_value(b) || obs_data_item_gettype(b) != type)
        return false;
    switch (type) {
    case OBS_DATA_STRING: {
        const char *sa = obs_data_item_get_string(a);
        const char *sb = obs_data_item_get_string(b);
        return std::strcmp(sa ? sa : "", sb ? sb : "") == 0;
    }
    case OBS_DATA_NUMBER:
        if (obs_data_item_numtype(a) != obs_data_item_numtype(b))
            return false;
        if (obs_data_item_numtype(a) == OBS_DATA_NUM_DOUBLE)
            return obs_data_item_get_double(a) == obs_data_item_get_double(b);
        return obs_data_item_get_int(a) == obs_data_item_get_int(b);
    case OBS_DATA_BOOLEAN:
        return obs_data_item_get_bool(a) == obs_data_item_get_bool(b);
    case OBS_DATA_OBJECT: {
        OBSDataAutoRelease oa = obs_data_item_get_obj(a);
        OBSDataAutoRelease ob = obs_data_item_get_obj(b);
        return sameObject(oa, ob);
    }
    case OBS_DATA_ARRAY: {
        OBSDataArrayAutoRelease aa = obs_data_item_get_array(a);
        OBSDataArrayAutoRelease ab = obs_data_item_get_array(b);
        return sameArray(aa, ab);
    }
    case OBS_DATA_NULL:
        return true;
    }
    return false;
}

} // namespace

void tvc_data_copy_values(obs_data_t *to, obs_data_t *from)
{
    // Copying an object onto itself would change the items while the loop walks them.
    if (!to || !from || to == from)
        return;
    // obs_data_item_next() releases the current item as it moves on, so a loop that runs to its
    // end leaves no reference. Leaving it early would need a release.
    for (obs_data_item_t *item = obs_data_first(from); item; obs_data_item_next(&item)) {
        if (obs_data_item_has_user_value(item))
            setValue(to, item);
    }
}

void tvc_data_copy_defaults(obs_data_t *to, obs_data_t *from)
{
    if (!to || !from || to == from)
        return;
    for (obs_data_item_t *item = obs_data_first(from); item; obs_data_item_next(&item)) {
        if (obs_data_item_has_default_value(item))
            setDefault(to, item);
    }
}

// Names found only in `before` are not reported: {a:1, b:2} against {a:1, c:3} gives {b:2}. A null
// `before` gives all user values of `now`, and a null `now` gives an empty object.
OBSData tvc_data_changed_values(obs_data_t *now, obs_data_t *before)
{
    OBSData changed(obs_data_create());
    obs_data_release(changed);
    if (!now)
        return changed;
    for (obs_data_item_t *item = obs_data_first(now); item; obs_data_item_next(&item)) {
        if (!obs_data_item_has_user_value(item))
            continue;
        obs_data_item_t *old = before ? obs_data_item_byname(before, obs_data_item_get_name(item)) : nullptr;
        const bool same = sameValue(item, old);
        obs_data_item_release(&old);
        if (!same)
            setValue(changed, item);
    }
    return changed;
}
