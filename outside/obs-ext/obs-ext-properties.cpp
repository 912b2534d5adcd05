/*
 * Extends libobs property lists with the program's own property kinds and attributes, and adds
 * calls on sources. An extended property is an ordinary libobs property, its carrier, plus a
 * Record with kind, items, limits and callbacks. A Holder in the list's stock param slot owns the
 * Records, and a table finds them by property pointer. Setters that are given the list may create
 * a Record; getters and click calls only look one up. The table's mutex covers the lookup, not a
 * Record's contents, so building and reading a list must not overlap. Source calls go to the
 * type's extension slots or to named procedures.
 */
#include "obs-ext-properties.h"

#include "obs-ext-records_p.h"
#include "obs-ext-media.h"

#include <util/bmem.h>
#include <util/platform.h>

#include <dlfcn.h>

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// One entry of an item-based kind. The fields are shared between the kinds, so an item can only be
// read correctly together with the kind of the Record that holds it, which itemAt checks.
struct Item {
    std::string text;
    std::string second; // tooltip, producer, url, id, description or sub-description by kind
    std::string third;  // checkbox-group tool tip, custom-group suffix
    bool enabled = true;
    bool highlight = false;
    // Set where a null string must stay apart from an empty one: a tooltip given as an empty
    // string reads back empty, one given as null reads back as null.
    bool hasSecond = false;
    bool hasThird = false;
    int type = 0;
    // Filled by the int cells of a custom group and by int-group items; other items keep the
    // zeros.
    int min = 0, max = 0, step = 0;
    // ---- a button group item's own name and click, a song's address and durations
    std::string name;
    // Tried before the group's callback. It stays null for items added by the overload that takes
    // the list.
    obs_property_clicked_t clicked = nullptr;
    std::string music;
    int duration = 0, durationType = 0;
};

// What the extension stores about one property. Records are held through unique_ptr, so their
// addresses stay the same while the list gains more of them; the lookup table relies on that
// because it keeps bare pointers.
struct Record {
    // The click calls hand this list to the callbacks, so their callers need only the property.
    obs_properties_t *owner = nullptr;
    obs_property_t *property = nullptr;
    // Name and carrier are taken when the record is made. sameProperty compares them to tell the
    // recorded property from another one that later got the same address.
    std::string name;
    obs_property_type carrier = OBS_PROPERTY_INVALID;
    int kind = 0; // 0: a stock property with attributes only
    uint32_t flags = 0;
    // Minus one means no override, here and in editableListType. Zero cannot mean that, since it
    // is itself a stock type value.
    int textType = -1;
    int editableListType = -1;
    int lengthLimit = 0;
    std::string placeholder;
    bool readonly = false;
    // Keyed by position, not tied to the item: the tips do not move when stock list items are
    // inserted or removed.
    std::map<size_t, std::string> itemTips;
    std::vector<Item> items;
    int rows = 0, columns = 0, style = 0;
    std::string buttonText;
    // Minimum, maximum and step, in that order, by control number.
    std::map<int, std::array<int, 3>> limits;
    obs_property_bool_group_clicked_t boolGroupClicked = nullptr;
    obs_property_button_group_clicked_t buttonGroupClicked = nullptr;
    obs_property_image_group_clicked_t imageGroupClicked = nullptr;
    obs_property_text_button_clicked_t textButtonClicked = nullptr;
    obs_property_checkbox_group_clicked_t checkboxGroupClicked = nullptr;
    bool ignoreRefresh = false;
};

// The records of one list, in its stock param slot; destroyed with the list.
struct Holder {
    obs_properties_t *props = nullptr;
    std::vector<std::unique_ptr<Record>> records;
    // The Holder occupies the stock param slot, so the caller's own param and its destructor are
    // kept here instead.
    void *userParam = nullptr;
    void (*userDestroy)(void *) = nullptr;
};

// Leads from a property pointer alone to its record, which is all that the getters are given. The
// table owns nothing; destroyHolder takes the entries out before the records are freed.
struct Table {
    std::mutex mutex;
    std::unordered_map<obs_property_t *, Record *> byProperty;
};

Table &table()
{
    // Built on first use; C++ runs this initialisation once even when several threads arrive
    // together.
    static Table t;
    return t;
}

// Runs when libobs destroys the list or replaces its param. Table entries go first, then the
// caller's param, then the records, so the table keeps no pointer to a freed record.
void destroyHolder(void *param)
{
    auto *holder = static_cast<Holder *>(param);
    {
        // This inner scope releases the mutex before the caller's destructor runs. That destructor
        // may destroy another list, which would lock the same non-recursive mutex again.
        Table &t = table();
        std::lock_guard<std::mutex> lock(t.mutex);
        for (auto &record : holder->records) {
            auto it = t.byProperty.find(record->property);
            // A newer property may have got this address and put its own record in the table; that
            // entry has to stay.
            if (it != t.byProperty.end() && it->second == record.get())
                t.byProperty.erase(it);
        }
    }
    if (holder->userDestroy)
        holder->userDestroy(holder->userParam);
    delete holder;
}

// Casts whatever the stock param slot contains, so on each list that comes here the slot must hold
// a Holder or nothing. Without create, a list that has none gives null and is left unchanged.
Holder *holderOf(obs_properties_t *props, bool create)
{
    if (!props)
        return nullptr;
    auto *holder = static_cast<Holder *>(obs_properties_get_param(props));
    if (holder || !create)
        return holder;
    holder = new Holder;
    holder->props = props;
    // From here on the list owns the Holder and frees it through destroyHolder.
    obs_properties_set_param(props, holder, destroyHolder);
    return holder;
}

// True while p is the property that the record was made for. An address can be reused after a
// property is freed, so name, type and the owner's lookup must all agree: a record of an int
// called size does not fit a bool called size at the same address. The name is read through p, so
// p must be a live property.
bool sameProperty(const Record &record, obs_property_t *p)
{
    const char *name = obs_property_name(p);
    return name && record.name == name && obs_property_get_type(p) == record.carrier &&
           obs_properties_get(record.owner, name) == p;
}

// The record of p, checked against the list that owns it; null when p has none.
Record *find(obs_property_t *p)
{
    if (!p)
        return nullptr;
    Record *record = nullptr;
    {
        Table &t = table();
        std::lock_guard<std::mutex> lock(t.mutex);
        auto it = t.byProperty.find(p);
        if (it == t.byProperty.end())
            return nullptr;
        record = it->second;
    }
    // A record left by an earlier property at this address counts as none, which lets ensure make
    // a fresh one.
    return sameProperty(*record, p) ? record : nullptr;
}

// The record of p in props, made when p has none yet; null when p is not in props.
Record *ensure(obs_properties_t *props, obs_property_t *p)
{
    if (!props || !p)
        return nullptr;
    const char *name = obs_property_name(p);
    // p must be what props returns for its name. Otherwise the record would be tied to the
    // lifetime of the wrong list.
    if (!name || obs_properties_get(props, name) != p)
        return nullptr;
    // Repeated calls reach the same record, so separate setters build up one set of attributes.
    if (Record *record = find(p))
        return record;
    Holder *holder = holderOf(props, true);
    auto record = std::make_unique<Record>();
    record->owner = props;
    record->property = p;
    record->name = name;
    record->carrier = obs_property_get_type(p);
    // Taken before the move below leaves the unique_ptr empty.
    Record *raw = record.get();
    holder->records.push_back(std::move(record));
    Table &t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Assigns instead of inserting, because a stale entry for a reused address has to be replaced
    // and an insert would keep it.
    t.byProperty[p] = raw;
    return raw;
}

// Common guard of the item getters: null when p has no record, is of another kind or idx is past
// the end. The result points into the items vector, so it holds only until an item is added or the
// items are cleared or destroyed. The strings that the getters return are bound by the same limit.
const Item *itemAt(obs_property_t *p, int kind, size_t idx)
{
    Record *record = find(p);
    if (!record || record->kind != kind || idx >= record->items.size())
        return nullptr;
    return &record->items[idx];
}

// Common guard of the setters that belong to one kind: on a property of another kind they do
// nothing. A stock property still gets a record of kind 0 from ensure, and null comes back because
// the kind differs.
Record *kindRecord(obs_properties_t *props, obs_property_t *p, int kind)
{
    Record *record = ensure(props, p);
    return record && record->kind == kind ? record : nullptr;
}

// Picks the stock type that carries a kind, and so the form in which libobs stores its value: a
// switch rides on a bool, an image group on an int, a music list on a list of strings.
obs_property_type carrierOf(int kind)
{
    switch (kind) {
    case TVC_PROPERTY_BOOL_GROUP:
    case TVC_PROPERTY_CHAT_FONT_SIZE:
    case TVC_PROPERTY_TM_TEXT_COUNT:
    case TVC_PROPERTY_TM_TAB_FRAME:
    case TVC_PROPERTY_TM_TEMPLATE_BUTTONS:
    case TVC_PROPERTY_IMAGE_GROUP:
    case TVC_PROPERTY_CUSTOM_GROUP:
    case TVC_PROPERTY_CHECKBOX_GROUP:
    case TVC_PROPERTY_INT_GROUP:
        return OBS_PROPERTY_INT;
    case TVC_PROPERTY_BOOL_LEFT:
    case TVC_PROPERTY_SWITCH:
    case TVC_PROPERTY_OBJECT_CHECKBOX:
        return OBS_PROPERTY_BOOL;
    case TVC_PROPERTY_BUTTON_GROUP:
    case TVC_PROPERTY_REGION_CAPTURE:
    case TVC_PROPERTY_MOBILE_HELP:
    case TVC_PROPERTY_TEXT_BUTTON:
        return OBS_PROPERTY_BUTTON;
    case TVC_PROPERTY_MUSIC_LIST:
    case TVC_PROPERTY_CHAT_TEMPLATE_LIST:
    case TVC_PROPERTY_TM_TEMPLATE_LIST:
    case TVC_PROPERTY_LIST_LISTEN:
        return OBS_PROPERTY_LIST;
    default:
        // Kinds in this range that have no case above get a text carrier. Outside it there is no
        // carrier, and tvc_properties_add_kind returns null.
        if (kind >= TVC_PROPERTY_BUTTON_GROUP && kind <= TVC_PROPERTY_AUDIO_METER)
            return OBS_PROPERTY_TEXT;
        return OBS_PROPERTY_INVALID;
    }
}

// Callback of the button carriers; false asks for no refresh of the properties. Button groups and
// text buttons keep their real callbacks in the Record, and their own click calls run those.
bool noClick(obs_properties_t *, obs_property_t *, void *)
{
    return false;
}

// Turns the empty string stored for a null argument back into null; has is the item's hasSecond or
// hasThird.
const char *nullIfNone(const Item *item, bool has, const std::string &text)
{
    return item && has ? text.c_str() : nullptr;
}

// The source's procedure of that name with the pointer "data"; false when it has none.
bool callWithData(obs_source_t *source, const char *procedure, void *data)
{
    calldata_t cd;
    calldata_init(&cd);
    // The procedure receives the object's address, so what it writes there is visible to the
    // caller afterwards. calldata_free releases the parameter buffer, not the object.
    calldata_set_ptr(&cd, "data", data);
    const bool handled = proc_handler_call(obs_source_get_proc_handler(source), procedure, &cd);
    calldata_free(&cd);
    return handled;
}

// Counts the open property edits of each source. An entry stays at 0 after the last edit has
// ended, because its presence also tells that the destroy signal is connected.
struct EditTable {
    std::mutex mutex;
    std::unordered_map<obs_source_t *, int> depth;
};

EditTable &editTable()
{
    static EditTable t;
    return t;
}

// Drops the count together with the source, so a later source at the same address starts from
// nothing and gets its own signal connection.
void onEditedSourceDestroy(void *, calldata_t *cd)
{
    auto *source = static_cast<obs_source_t *>(calldata_ptr(cd, "source"));
    EditTable &t = editTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.depth.erase(source);
}

} // namespace

// The record's kind is asked first because the stock type shows only the carrier: a checkbox group
// would read as a plain int. A property whose record has kind 0 is mapped from its stock type like
// one without a record.
int tvc_property_get_type(obs_property_t *p)
{
    if (!p)
        return TVC_PROPERTY_INVALID;
    if (Record *record = find(p); record && record->kind)
        return record->kind;
    switch (obs_property_get_type(p)) {
    case OBS_PROPERTY_BOOL: return TVC_PROPERTY_BOOL;
    case OBS_PROPERTY_INT: return TVC_PROPERTY_INT;
    case OBS_PROPERTY_FLOAT: return TVC_PROPERTY_FLOAT;
    case OBS_PROPERTY_TEXT:
        // libobs has no separate type for an info text, only this subtype of a text property, so
        // it is split off here.
        return obs_property_text_type(p) == OBS_TEXT_INFO ? TVC_PROPERTY_TIP_LABEL : TVC_PROPERTY_TEXT;
    case OBS_PROPERTY_PATH: return TVC_PROPERTY_PATH;
    case OBS_PROPERTY_LIST: return TVC_PROPERTY_LIST;
    // Both colour types give one value; a caller that needs to know about alpha has to ask the
    // stock type.
    case OBS_PROPERTY_COLOR:
    case OBS_PROPERTY_COLOR_ALPHA: return TVC_PROPERTY_COLOR;
    case OBS_PROPERTY_BUTTON: return TVC_PROPERTY_BUTTON;
    case OBS_PROPERTY_FONT: return TVC_PROPERTY_FONT;
    case OBS_PROPERTY_EDITABLE_LIST: return TVC_PROPERTY_EDITABLE_LIST;
    case OBS_PROPERTY_FRAME_RATE: return TVC_PROPERTY_FRAME_RATE;
    case OBS_PROPERTY_GROUP: return TVC_PROPERTY_GROUP;
    default: return TVC_PROPERTY_INVALID;
    }
}

// Takes the place of obs_properties_set_param on lists used here. The stock call would destroy the
// Holder and with it the list's records.
void tvc_properties_set_param(obs_properties_t *props, void *param, void (*destroy)(void *param))
{
    Holder *holder = holderOf(props, true);
    if (!holder)
        return;
    // The old param is destroyed unless the same one is passed again. Setting A and then B
    // destroys A at once and B with the list; setting A twice keeps A and only exchanges the
    // destructor.
    if (holder->userDestroy && holder->userParam != param)
        holder->userDestroy(holder->userParam);
    holder->userParam = param;
    // destroyHolder runs this even for a null param, so a destructor set together with null must
    // accept null.
    holder->userDestroy = destroy;
}

// Does not create a Holder, so asking leaves a stock list as it was.
void *tvc_properties_get_param(obs_properties_t *props)
{
    Holder *holder = holderOf(props, false);
    return holder ? holder->userParam : nullptr;
}

// Adds the carrier, attaches a record and then marks it with the kind. The kind's own setters work
// only after that, since they compare it. Null comes back when props or name is null, the kind has
// no carrier or libobs refuses the property, for example because the name is already in the list.
obs_property_t *tvc_properties_add_kind(obs_properties_t *props, const char *name, const char *description, int kind)
{
    if (!props || !name)
        return nullptr;
    obs_property_t *p = nullptr;
    switch (carrierOf(kind)) {
    // The full int range keeps the carrier from narrowing the value; the limits meant for the user
    // are kept in the record.
    case OBS_PROPERTY_INT: p = obs_properties_add_int(props, name, description, INT32_MIN, INT32_MAX, 1); break;
    case OBS_PROPERTY_BOOL: p = obs_properties_add_bool(props, name, description); break;
    case OBS_PROPERTY_BUTTON: p = obs_properties_add_button2(props, name, description, noClick, nullptr); break;
    case OBS_PROPERTY_LIST:
        p = obs_properties_add_list(props, name, description, OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_STRING);
        break;
    case OBS_PROPERTY_TEXT: p = obs_properties_add_text(props, name, description, OBS_TEXT_DEFAULT); break;
    default: return nullptr;
    }
    // A refused add leaves p null, which ensure turns into a null record.
    Record *record = ensure(props, p);
    if (!record)
        return nullptr;
    record->kind = kind;
    return p;
}

// Also works on stock properties: the record made for them keeps kind 0, so tvc_property_get_type
// goes on giving the stock type.
void obs_property_set_flags(obs_properties_t *props, obs_property_t *p, uint32_t flags)
{
    if (Record *record = ensure(props, p))
        record->flags = flags;
}

uint32_t obs_property_get_flags(obs_property_t *p)
{
    Record *record = find(p);
    return record ? record->flags : 0;
}

static const char kDataFlagsKey[] = "tvc.data_flags";

void obs_data_set_flags(obs_data_t *data, uint32_t flags)
{
    // Stored as a default, so the flags do not count as a value set by the user. The getter must
    // read the default too, because a normal read would prefer a user value under the same key.
    if (data)
        obs_data_set_default_int(data, kDataFlagsKey, flags);
}

uint32_t obs_data_get_flags(obs_data_t *data)
{
    return data ? static_cast<uint32_t>(obs_data_get_default_int(data, kDataFlagsKey)) : 0;
}

// Adds a stock text property without a kind; only the text type and the limit in its record set it
// apart. The limit is stored for callers to read and is not enforced here.
obs_property_t *tvc_properties_add_text_limited(obs_properties_t *props, const char *name, const char *description,
                                                int limit)
{
    obs_property_t *p = obs_properties_add_text(props, name, description, OBS_TEXT_DEFAULT);
    Record *record = ensure(props, p);
    if (!record)
        return p;
    record->textType = TVC_TEXT_LIMITED;
    record->lengthLimit = limit;
    return p;
}

int tvc_property_text_type(obs_property_t *p)
{
    Record *record = find(p);
    // An override wins over the stock type. Without a record the stock type is returned, and a
    // null property gives 0.
    if (record && record->textType >= 0)
        return record->textType;
    return p ? static_cast<int>(obs_property_text_type(p)) : 0;
}

void obs_property_set_length_limit(obs_properties_t *props, obs_property_t *p, int limit)
{
    if (Record *record = ensure(props, p))
        record->lengthLimit = limit;
}

// 0 stands both for a limit never set and for a property without a record.
int obs_property_get_length_limit(obs_property_t *p)
{
    Record *record = find(p);
    return record ? record->lengthLimit : 0;
}

// Null and an empty text are stored alike. The getter returns an empty string instead of null, so
// its result needs no null check.
void obs_property_set_placeholder(obs_properties_t *props, obs_property_t *p, const char *text)
{
    if (Record *record = ensure(props, p))
        record->placeholder = text ? text : "";
}

const char *obs_property_placeholder(obs_property_t *p)
{
    Record *record = find(p);
    return record ? record->placeholder.c_str() : "";
}

void obs_property_list_set_readonly(obs_properties_t *props, obs_property_t *p, bool readonly)
{
    if (Record *record = ensure(props, p))
        record->readonly = readonly;
}

bool obs_property_list_readonly(obs_property_t *p)
{
    Record *record = find(p);
    return record && record->readonly;
}

// idx is not compared with the number of list items, so a tip may be set before its item is added.
// A null tip removes the entry, and the getter then returns null.
void obs_property_list_item_set_tips(obs_properties_t *props, obs_property_t *p, size_t idx, const char *tips)
{
    Record *record = ensure(props, p);
    if (!record)
        return;
    if (tips)
        record->itemTips[idx] = tips;
    else
        record->itemTips.erase(idx);
}

const char *obs_property_list_item_get_tips(obs_property_t *p, size_t idx)
{
    Record *record = find(p);
    if (!record)
        return nullptr;
    auto it = record->itemTips.find(idx);
    return it == record->itemTips.end() ? nullptr : it->second.c_str();
}

// The carrier is a stock list of strings. Only the override in the record, read by
// tvc_property_editable_list_type, marks its contents as source entries.
obs_property_t *tvc_properties_add_editable_list_entries(obs_properties_t *props, const char *name,
                                                         const char *description)
{
    obs_property_t *p =
        obs_properties_add_editable_list(props, name, description, OBS_EDITABLE_LIST_TYPE_STRINGS, nullptr, nullptr);
    if (Record *record = ensure(props, p))
        record->editableListType = TVC_EDITABLE_LIST_TYPE_SOURCE_ENTRIES;
    return p;
}

int tvc_property_editable_list_type(obs_property_t *p)
{
    Record *record = find(p);
    if (record && record->editableListType >= 0)
        return record->editableListType;
    return p ? static_cast<int>(obs_property_editable_list_type(p)) : 0;
}

// ---- kind 2
obs_property_t *obs_properties_add_bool_group(obs_properties_t *props, const char *name, const char *description)
{
    return tvc_properties_add_kind(props, name, description, TVC_PROPERTY_BOOL_GROUP);
}

// The order of these calls gives the items their indexes, counted from 0; the getters and the
// click callback use the same numbers.
void obs_property_bool_group_add_item(obs_properties_t *props, obs_property_t *p, const char *text,
                                      const char *tooltip, bool enabled)
{
    if (Record *record = kindRecord(props, p, TVC_PROPERTY_BOOL_GROUP)) {
        Item item;
        item.text = text ? text : "";
        item.hasSecond = tooltip != nullptr;
        item.second = tooltip ? tooltip : "";
        item.enabled = enabled;
        record->items.push_back(item);
    }
}

// One callback serves the whole group and is told the index; a later call replaces it.
void obs_property_bool_group_set_clicked_callback(obs_properties_t *props, obs_property_t *p,
                                                  obs_property_bool_group_clicked_t cb)
{
    if (Record *record = kindRecord(props, p, TVC_PROPERTY_BOOL_GROUP))
        record->boolGroupClicked = cb;
}

size_t obs_property_bool_group_item_count(obs_property_t *p)
{
    Record *record = find(p);
    return record && record->kind == TVC_PROPERTY_BOOL_GROUP ? record->items.size() : 0;
}

const char *obs_property_bool_group_item_text(obs_property_t *p, size_t idx)
{
    const Item *item = itemAt(p, TVC_PROPERTY_BOOL_GROUP, idx);
    return item ? item->text.c_str() : nullptr;
}

bool obs_property_bool_group_item_enabled(obs_property_t *p, size_t idx)
{
    const Item *item = itemAt(p, TVC_PROPERTY_BOOL_GROUP, idx);
    return item && item->enabled;
}

const char *obs_property_bool_group_item_tooltip(obs_property_t *p, size_t idx)
{
    const Item *item = itemAt(p, TVC_PROPERTY_BOOL_GROUP, idx);
    return item ? nullIfNone(item, item->hasSecond, item->second) : nullptr;
}

// False when there is no callback to run, otherwise the callback's own result. The index is passed
// on unchecked, so the callback has to test its range.
bool obs_property_bool_group_clicked(obs_property_t *p, void *data, int idx)
{
    Record *record = find(p);
    if (!record || record->kind != TVC_PROPERTY_BOOL_GROUP || !record->boolGroupClicked)
        return false;
    return record->boolGroupClicked(record->owner, p, data, idx);
}

// ---- kind 5001
obs_property_t *obs_properties_add_button_group(obs_properties_t *props, const char *name, const char *description)
{
    return tvc_properties_add_kind(props, name, description, TVC_PROPERTY_BUTTON_GROUP);
}

// Items added here have neither a name nor a click of their own; a click on them reaches the
// group's callback.
void obs_property_button_group_add_item(obs_properties_t *props, obs_property_t *p, const char *text, bool enabled,
                                        bool highlight)
{
    if (Record *record = kindRecord(props, p, TVC_PROPERTY_BUTTON_GROUP)) {
        Item item;
        item.text = text ? text : "";
        item.enabled = enabled;
        item.highlight = highlight;
        record->items.push_back(item);
    }
}

void obs_property_button_group_set_clicked_callback(obs_properties_t *props, obs_property_t *p,
                                                    obs_property_button_group_clicked_t cb)
{
    if (Record *record = kindRecord(props, p, TVC_PROPERTY_BUTTON_GROUP))
        record->buttonGroupClicked = cb;
}

size_t obs_property_button_group_item_count(obs_property_t *p)
{
    Record *record = find(p);
    return record && record->kind == TVC_PROPERTY_BUTTON_GROUP ? record->items.size() : 0;
}

const char *obs_property_button_group_item_text(obs_property_t *p, size_t idx)
{
    const Item *item = itemAt(p, TVC_PROPERTY_BUTTON_GROUP, idx);
    return item ? item->text.c_str() : nullptr;
}

bool obs_property_button_group_item_enable(obs_property_t *p, size_t idx)
{
    const Item *item = itemAt(p, TVC_PROPERTY_BUTTON_GROUP, idx);
    return item && item->enabled;
}

// An index past the end is ignored, so a highlight can be set only after its item has been added.
void obs_property_button_group_set_item_highlight(obs_properties_t *props, obs_property_t *p, size_t idx,
                                                  bool highlight)
{
    Record *record = kindRecord(props, p, TVC_PROPERTY_BUTTON_GROUP);
    if (record && idx < record->items.size())
        record->items[idx].highlight = highlight;
}

bool obs_property_button_group_get_item_highlight(obs_property_t *p, size_t idx)
{
    const Item *item = itemAt(p, TVC_PROPERTY_BUTTON_GROUP, idx);
    return item && item->highlight;
}

// With three items of which only item 1 has its own click, index 1 runs that click while 0 and 2
// run the group's. An item's own click is not told the index; the group's is.
bool obs_property_button_group_clicked(obs_property_t *p, void *data, size_t idx)
{
    Record *record = find(p);
    if (!record || record->kind != TVC_PROPERTY_BUTTON_GROUP)
        return false;
    // An item's own click goes first; the group's click serves the others.
    if (idx < record->items.size() && record->items[idx].clicked)
        return record->items[idx].clicked(record->owner, p, data);
    if (!record->buttonGroupClicked)
        return false;
    // An index past the end also arrives here and is passed on as it is.
    return record->buttonGroupClicked(record->owner, p, data, idx);
}

// Gives the callback the source's type data, the same pointer that libobs hands to the callbacks
// of the source's type. Without a source the callback gets null.
bool tvc_property_button_group_click(obs_property_t *p, obs_source_t *source, size_t idx)
{
    return obs_property_button_group_clicked(p, source ? obs_obj_get_data(source) : nullptr, idx);
}

// ---- kind 5002
void obs_property_music_group_add_item(obs_properties_t *props, obs_property_t *p, const char *name,
                                       const char *producer)
{
    // The address and durations of the song stay empty and 0 here; the overload without the list
    // fills them.
    if (Record *record = kindRecord(props, p, TVC_PROPERTY_MUSIC_LIST)) {
        Item item;
        item.text = name ? name : "";
        item.second = producer ? producer : "";
        record->items.push_back(item);
    }
}

size_t obs_property_music_group_item_count(obs_property_t *p)
{
    Record *record = find(p);
    return record && record->kind == TVC_PROPERTY_MUSIC_LIST ? record->items.size() : 0;
}

const char *obs_property_music_group_item_name(obs_property_t *p, size_t idx)
{
    const Item *item = itemAt(p, TVC_PROPERTY_MUSIC_LIST, idx);
    return item ? item->text.c_str() : nullptr;
}

// A producer given as null reads back as an empty string, so null from this getter means that
// there is no such item.
const char *obs_property_music_group_item_producer(obs_property_t *p, size_t idx)
{
    const Item *item = itemAt(p, TVC_PROPERTY_MUSIC_LIST, idx);
    return item ? item->second.c_str() : nullptr;
}

// ---- kind 5005
void obs_property_chat_font_size_set_limits(obs_properties_t *props, obs_property_t *p, int min, int max, int step)
{
    // This kind has a single control, kept as number 0, which lets it share the limits map and
    // limitOf with the kinds that have several.
    if (Record *record = kindRecord(props, p, TVC_PROPERTY_CHAT_FONT_SIZE))
        record->limits[0] = {min, max, step};
}

// Reads one of the three numbers kept for a control. which is 0 for the minimum, 1 for the maximum
// and 2 for the step, and must not be larger. With limits 8, 72 and 2 set for control 0, which 1
// gives 72; a control never set gives 0.
static int limitOf(obs_property_t *p, int control, size_t which)
{
    Record *record = find(p);
    if (!record)
        return 0;
    auto it = record->limits.find(control);
    return it == record->limits.end() ? 0 : it->second[which];
}

int obs_property_chat_font_size_min(obs_property_t *p)
{
    return limitOf(p, 0, 0);
}

int obs_property_chat_font_size_max(obs_property_t *p)
{
    return limitOf(p, 0, 1);
}

int obs_property_chat_font_size_step(obs_property_t *p)
{
    return limitOf(p, 0, 2);
}

// ---- kinds 5010 to 5012
void obs_property_tm_text_set_limits(obs_properties_t *props, obs_property_t *p, int control, int min, int max,
                                     int step)
{
    // Uses ensure instead of kindRecord because several kinds share this call, so the kind of p is
    // not checked. Setting a control again replaces its three numbers.
    if (Record *record = ensure(props, p))
        record->limits[control] = {min, max, step};
}

int obs_property_tm_text_min(obs_property_t *p, int control)
{
    return limitOf(p, control, 0);
}

int obs_property_tm_text_max(obs_property_t *p, int control)
{
    return limitOf(p, control, 1);
}

int obs_property_tm_text_step(obs_property_t *p, int control)
{
    return limitOf(p, control, 2);
}

// ---- kind 5014
void obs_property_image_group_set_params(obs_properties_t *props, obs_property_t *p, int rows, int columns, int style)
{
    // Stored as given; nothing here ties rows and columns to the number of items.
    if (Record *record = kindRecord(props, p, TVC_PROPERTY_IMAGE_GROUP)) {
        record->rows = rows;
        record->columns = columns;
        record->style = style;
    }
}

// On another kind the outputs are left untouched, so callers should give them a value beforehand.
// A null pointer skips that output.
void obs_property_image_group_params(obs_property_t *p, int *rows, int *columns, int *style)
{
    Record *record = find(p);
    if (!record || record->kind != TVC_PROPERTY_IMAGE_GROUP)
        return;
    if (rows)
        *rows = record->rows;
    if (columns)
        *columns = record->columns;
    if (style)
        *style = record->style;
}

void obs_property_image_group_add_item(obs_properties_t *props, obs_property_t *p, const char *name, const char *url)
{
    if (Record *record = kindRecord(props, p, TVC_PROPERTY_IMAGE_GROUP)) {
        Item item;
        item.text = name ? name : "";
        item.second = url ? url : "";
        record->items.push_back(item);
    }
}

void obs_property_image_group_set_clicked_callback(obs_properties_t *props, obs_property_t *p,
                                                   obs_property_image_group_clicked_t cb)
{
    if (Record *record = kindRecord(props, p, TVC_PROPERTY_IMAGE_GROUP))
        record->imageGroupClicked = cb;
}

size_t obs_property_image_group_item_count(obs_property_t *p)
{
    Record *record = find(p);
    return record && record->kind == TVC_PROPERTY_IMAGE_GROUP ? record->items.size() : 0;
}

const char *obs_property_image_group_item_url(obs_property_t *p, size_t idx)
{
    const Item *item = itemAt(p, TVC_PROPERTY_IMAGE_GROUP, idx);
    return item ? item->second.c_str() : nullptr;
}

const char *obs_property_image_group_item_name(obs_property_t *p, size_t idx)
{
    const Item *item = itemAt(p, TVC_PROPERTY_IMAGE_GROUP, idx);
    return item ? item->text.c_str() : nullptr;
}

// id goes to the callback unchecked and is not compared with the number of items.
bool obs_property_image_group_clicked(obs_property_t *p, void *data, int id)
{
    Record *record = find(p);
    if (!record || record->kind != TVC_PROPERTY_IMAGE_GROUP || !record->imageGroupClicked)
        return false;
    return record->imageGroupClicked(record->owner, p, data, id);
}

// ---- kind 5015
void obs_property_custom_group_set_row_column(obs_properties_t *props, obs_property_t *p, int rows, int columns)
{
    if (Record *record = kindRecord(props, p, TVC_PROPERTY_CUSTOM_GROUP)) {
        record->rows = rows;
        record->columns = columns;
    }
}

// Follows the same rule as the image group's getter: nothing is written for another kind, and null
// pointers are skipped.
void obs_property_custom_group_row_column(obs_property_t *p, int *rows, int *columns)
{
    Record *record = find(p);
    if (!record || record->kind != TVC_PROPERTY_CUSTOM_GROUP)
        return;
    if (rows)
        *rows = record->rows;
    if (columns)
        *columns = record->columns;
}

void obs_property_custom_group_add_int(obs_properties_t *props, obs_property_t *p, const char *name, const char *desc,
                                       int min, int max, int step, const char *suffix)
{
    if (Record *record = kindRecord(props, p, TVC_PROPERTY_CUSTOM_GROUP)) {
        Item item;
        item.text = name ? name : "";
        item.second = desc ? desc : "";
        item.type = 1; // an int cell: the view shows a spin box
        item.min = min;
        item.max = max;
        item.step = step;
        // Remembers whether a suffix was given, so that the getter can return null for none and an
        // empty string for an empty one.
        item.hasThird = suffix != nullptr;
        item.third = suffix ? suffix : "";
        record->items.push_back(item);
    }
}

// Stores no numbers. With type 1 the cell would read as an int cell whose limits and step are all
// 0, so int cells belong in obs_property_custom_group_add_int.
void obs_property_custom_group_add_item(obs_properties_t *props, obs_property_t *p, const char *name,
                                        const char *desc, int type)
{
    if (Record *record = kindRecord(props, p, TVC_PROPERTY_CUSTOM_GROUP)) {
        Item item;
        item.text = name ? name : "";
        item.second = desc ? desc : "";
        item.type = type;
        record->items.push_back(item);
    }
}

size_t obs_property_custom_group_item_count(obs_property_t *p)
{
    Record *record = find(p);
    return record && record->kind == TVC_PROPERTY_CUSTOM_GROUP ? record->items.size() : 0;
}

const char *obs_property_custom_group_item_name(obs_property_t *p, size_t idx)
{
    const Item *item = itemAt(p, TVC_PROPERTY_CUSTOM_GROUP, idx);
    return item ? item->text.c_str() : nullptr;
}

const char *obs_property_custom_group_item_desc(obs_property_t *p, size_t idx)
{
    const Item *item = itemAt(p, TVC_PROPERTY_CUSTOM_GROUP, idx);
    return item ? item->second.c_str() : nullptr;
}

int obs_property_custom_group_item_type(obs_property_t *p, size_t idx)
{
    const Item *item = itemAt(p, TVC_PROPERTY_CUSTOM_GROUP, idx);
    return item ? item->type : 0;
}

// The cell's type is not tested: a cell that is not an int gives three zeros. An index past the
// end leaves the outputs as they were.
void obs_properties_custom_group_int_params(obs_property_t *p, int *min, int *max, int *step, size_t idx)
{
    const Item *item = itemAt(p, TVC_PROPERTY_CUSTOM_GROUP, idx);
    if (!item)
        return;
    if (min)
        *min = item->min;
    if (max)
        *max = item->max;
    if (step)
        *step = item->step;
}

const char *obs_property_custom_group_int_suffix(obs_property_t *p, size_t idx)
{
    const Item *item = itemAt(p, TVC_PROPERTY_CUSTOM_GROUP, idx);
    return item ? nullIfNone(item, item->hasThird, item->third) : nullptr;
}

// ---- kind 5023
void obs_property_text_button_set(obs_properties_t *props, obs_property_t *p, const char *button_text,
                                  obs_property_text_button_clicked_t cb)
{
    // Label and callback are set together, so changing one means passing the other again; a null
    // callback switches the click off.
    if (Record *record = kindRecord(props, p, TVC_PROPERTY_TEXT_BUTTON)) {
        record->buttonText = button_text ? button_text : "";
        record->textButtonClicked = cb;
    }
}

// Gives an empty string, not null, for another kind or a property without a record.
const char *obs_property_text_button_text(obs_property_t *p)
{
    Record *record = find(p);
    return record && record->kind == TVC_PROPERTY_TEXT_BUTTON ? record->buttonText.c_str() : "";
}

bool obs_property_text_button_clicked(obs_property_t *p, void *data)
{
    Record *record = find(p);
    if (!record || record->kind != TVC_PROPERTY_TEXT_BUTTON || !record->textButtonClicked)
        return false;
    return record->textButtonClicked(record->owner, p, data);
}

// ---- kind 5026
void obs_property_checkbox_group_add_item(obs_properties_t *props, obs_property_t *p, const char *text,
                                          const char *id, bool enabled, const char *tooltip)
{
    if (Record *record = kindRecord(props, p, TVC_PROPERTY_CHECKBOX_GROUP)) {
        Item item;
        item.text = text ? text : "";
        item.second = id ? id : "";
        item.enabled = enabled;
        // Only the tooltip keeps null apart from empty; an id given as null reads back as an empty
        // string.
        item.hasThird = tooltip != nullptr;
        item.third = tooltip ? tooltip : "";
        record->items.push_back(item);
    }
}

void obs_property_checkbox_group_set_clicked_callback(obs_properties_t *props, obs_property_t *p,
                                                      obs_property_checkbox_group_clicked_t cb)
{
    if (Record *record = kindRecord(props, p, TVC_PROPERTY_CHECKBOX_GROUP))
        record->checkboxGroupClicked = cb;
}

size_t obs_property_checkbox_group_item_count(obs_property_t *p)
{
    Record *record = find(p);
    return record && record->kind == TVC_PROPERTY_CHECKBOX_GROUP ? record->items.size() : 0;
}

const char *obs_property_checkbox_group_item_text(obs_property_t *p, size_t idx)
{
    const Item *item = itemAt(p, TVC_PROPERTY_CHECKBOX_GROUP, idx);
    return item ? item->text.c_str() : nullptr;
}

bool obs_property_checkbox_group_item_enabled(obs_property_t *p, size_t idx)
{
    const Item *item = itemAt(p, TVC_PROPERTY_CHECKBOX_GROUP, idx);
    return item && item->enabled;
}

const char *obs_property_checkbox_group_item_id(obs_property_t *p, size_t idx)
{
    const Item *item = itemAt(p, TVC_PROPERTY_CHECKBOX_GROUP, idx);
    return item ? item->second.c_str() : nullptr;
}

const char *obs_property_checkbox_group_item_tooltip(obs_property_t *p, size_t idx)
{
    const Item *item = itemAt(p, TVC_PROPERTY_CHECKBOX_GROUP, idx);
    return item ? nullIfNone(item, item->hasThird, item->third) : nullptr;
}

// The checked state comes from the caller and goes straight to the callback. The record keeps
// none, so it cannot be asked which boxes are ticked.
bool obs_property_checkbox_group_clicked(obs_property_t *p, void *data, size_t idx, bool checked)
{
    Record *record = find(p);
    if (!record || record->kind != TVC_PROPERTY_CHECKBOX_GROUP || !record->checkboxGroupClicked)
        return false;
    return record->checkboxGroupClicked(record->owner, p, data, idx, checked);
}

// ---- kind 5027
void obs_property_int_group_add_item(obs_properties_t *props, obs_property_t *p, const char *name,
                                     const char *sub_desc, int min, int max, int step)
{
    // Each item has its own range, kept in the item itself and not in the limits map of the
    // record.
    if (Record *record = kindRecord(props, p, TVC_PROPERTY_INT_GROUP)) {
        Item item;
        item.text = name ? name : "";
        item.second = sub_desc ? sub_desc : "";
        item.min = min;
        item.max = max;
        item.step = step;
        record->items.push_back(item);
    }
}

size_t obs_property_int_group_item_count(obs_property_t *p)
{
    Record *record = find(p);
    return record && record->kind == TVC_PROPERTY_INT_GROUP ? record->items.size() : 0;
}

// Reads a whole item in one call. The two strings point into the record and last no longer than
// the item does. On a bad index nothing is written, so callers should set the outputs first.
void obs_property_int_group_item_params(obs_property_t *p, const char **name, const char **sub_desc, int *min,
                                        int *max, int *step, size_t idx)
{
    const Item *item = itemAt(p, TVC_PROPERTY_INT_GROUP, idx);
    if (!item)
        return;
    if (name)
        *name = item->text.c_str();
    if (sub_desc)
        *sub_desc = item->second.c_str();
    if (min)
        *min = item->min;
    if (max)
        *max = item->max;
    if (step)
        *step = item->step;
}

// ---- source calls
void obs_source_get_private_data(obs_source_t *source, obs_data_t *data)
{
    // data is both question and answer: its method string names the question, and an answer made
    // here is stored under the key of that same name. Extension slots come first, then the
    // built-in answers, then the source's procedure; the first that applies ends the call.
    if (!source || !data)
        return;
    tvc_source_ext_info slots;
    // A type with slots ends here even when this slot is empty, so the answers below serve only
    // types without slots.
    if (tvc_source_ext_slots(source, &slots)) {
        void *typeData = obs_obj_get_data(source);
        // A source can exist without type data, for instance when its type failed to create it;
        // the slot is not called then.
        if (typeData && slots.get_private_data)
            slots.get_private_data(typeData, data);
        return;
    }
    const char *id = obs_source_get_id(source);
    // libobs gives an empty string for a missing key, so the comparisons below do not meet null.
    const char *method = obs_data_get_string(data, "method");
    // The stock media source is answered from its media state. Opening and buffering both count as
    // loading, while media_opening below is true for opening alone.
    if (id && strcmp(id, "ffmpeg_source") == 0 && strcmp(method, "media_load") == 0) {
        const obs_media_state state = tvc_source_media_get_state(source);
        obs_data_set_bool(data, "media_load", state == OBS_MEDIA_STATE_OPENING || state == OBS_MEDIA_STATE_BUFFERING);
        return;
    }
    if (id && strcmp(id, "ffmpeg_source") == 0 && strcmp(method, "media_opening") == 0) {
        obs_data_set_bool(data, "media_opening", tvc_source_media_get_state(source) == OBS_MEDIA_STATE_OPENING);
        return;
    }
    if (id && strcmp(id, "ffmpeg_source") == 0 && strcmp(method, "invalid_duration_local_file") == 0) {
        // A local file that has opened yet tells no duration; a live input is not local.
        obs_data_t *settings = obs_source_get_settings(source);
        const bool local = obs_data_get_bool(settings, "is_local_file");
        obs_data_release(settings);
        const obs_media_state state = tvc_source_media_get_state(source);
        // In the other states a missing duration proves nothing, as the file may not be open yet.
        const bool opened = state == OBS_MEDIA_STATE_PLAYING || state == OBS_MEDIA_STATE_PAUSED ||
                            state == OBS_MEDIA_STATE_ENDED || state == OBS_MEDIA_STATE_STOPPED;
        // A local file that is playing with duration 0 gives true. The same file while still
        // opening gives false, and so does an input that is not local.
        obs_data_set_bool(data, "invalid_duration_local_file",
                          local && opened && obs_source_media_get_duration(source) <= 0);
        return;
    }
    // Answered for a source of any type without slots, not just for ffmpeg_source.
    if (strcmp(method, "network_off") == 0) {
        obs_data_set_bool(data, "network_off", obs_source_get_network_off(source));
        return;
    }
    // The result is dropped, so when the source has no such procedure data goes back without an
    // answer.
    callWithData(source, "get_private_data", data);
}

obs_properties_t *obs_source_private_properties(obs_source_t *source)
{
    if (!source)
        return nullptr;
    calldata_t cd;
    calldata_init(&cd);
    obs_properties_t *props = nullptr;
    // Null comes back when the source has no such procedure or the procedure sets no list. The
    // pointer has to be read before calldata_free releases the buffer that holds it.
    if (proc_handler_call(obs_source_get_proc_handler(source), "private_properties", &cd))
        props = static_cast<obs_properties_t *>(calldata_ptr(&cd, "properties"));
    calldata_free(&cd);
    return props;
}

void obs_source_private_update(obs_source_t *source, obs_data_t *settings)
{
    if (!source)
        return;
    tvc_source_ext_info slots;
    if (tvc_source_ext_slots(source, &slots)) {
        // The slot reads the stored private settings, which take the object first.
        if (settings) {
            obs_data_t *priv = obs_source_get_private_settings(source);
            // Applying merges: keys that settings lacks keep their stored values. It is skipped
            // when the caller passes the stored object itself. The getter added a reference, so
            // the release is needed either way.
            if (priv != settings)
                obs_data_apply(priv, settings);
            obs_data_release(priv);
        }
        void *typeData = obs_obj_get_data(source);
        // settings is passed on even when it is null, so the slot has to accept that.
        if (typeData && slots.private_update)
            slots.private_update(typeData, settings);
        return;
    }
    calldata_t cd;
    calldata_init(&cd);
    calldata_set_ptr(&cd, "settings", settings);
    const bool handled = proc_handler_call(obs_source_get_proc_handler(source), "private_update", &cd);
    calldata_free(&cd);
    // A procedure that took the update is left to store it; the merge below is only for sources
    // without one.
    if (handled || !settings)
        return;
    obs_data_t *priv = obs_source_get_private_settings(source);
    if (priv != settings)
        obs_data_apply(priv, settings);
    obs_data_release(priv);
}

void obs_source_private_reset(obs_source_t *source)
{
    if (!source)
        return;
    calldata_t cd;
    calldata_init(&cd);
    // Extension slots are not asked here. A source with this procedure resets itself; for the
    // others the stored private settings are emptied.
    const bool handled = proc_handler_call(obs_source_get_proc_handler(source), "private_reset", &cd);
    calldata_free(&cd);
    if (handled)
        return;
    obs_data_t *priv = obs_source_get_private_settings(source);
    obs_data_clear(priv);
    obs_data_release(priv);
}

// The pixels pass to the caller, who frees them with bfree. Without the procedure the result is
// null and width and height are not written, so test the result before using them.
uint8_t *obs_source_get_qr_image(obs_source_t *source, uint32_t *width, uint32_t *height)
{
    if (!source)
        return nullptr;
    calldata_t cd;
    calldata_init(&cd);
    uint8_t *rgba = nullptr;
    if (proc_handler_call(obs_source_get_proc_handler(source), "get_qr_image", &cd)) {
        rgba = static_cast<uint8_t *>(calldata_ptr(&cd, "rgba"));
        const uint32_t w = static_cast<uint32_t>(calldata_int(&cd, "width"));
        const uint32_t h = static_cast<uint32_t>(calldata_int(&cd, "height"));
        // An image with a side of 0 counts as none: 200 by 0 is freed here and comes back as null
        // with both sizes 0.
        if (rgba && (!w || !h)) {
            bfree(rgba);
            rgba = nullptr;
        }
        if (width)
            *width = rgba ? w : 0;
        if (height)
            *height = rgba ? h : 0;
    }
    calldata_free(&cd);
    return rgba;
}

// Edits of one source may nest, and each start needs its own obs_source_properties_edit_end. The
// source is told of each start, not only of the first.
void obs_source_properties_edit_start(obs_source_t *source)
{
    if (!source)
        return;
    int depth = 0;
    bool first = false;
    {
        EditTable &t = editTable();
        std::lock_guard<std::mutex> lock(t.mutex);
        auto it = t.depth.find(source);
        // Must be read before the increment below creates the entry. Entries stay at 0 after the
        // last end, so a later edit of the same source finds one and connects no second handler.
        first = it == t.depth.end();
        depth = ++t.depth[source];
    }
    // Connected after the mutex is released. libobs holds the signal's lock while its callbacks
    // run, and onEditedSourceDestroy takes the table's mutex inside it; connecting under that
    // mutex would take the two locks in the opposite order and could deadlock.
    if (first)
        signal_handler_connect(obs_source_get_signal_handler(source), "destroy", onEditedSourceDestroy, nullptr);
    blog(LOG_INFO, "properties edit of '%s' starts (%d open)", obs_source_get_name(source), depth);
    tvc_source_ext_info slots;
    if (tvc_source_ext_slots(source, &slots)) {
        void *typeData = obs_obj_get_data(source);
        if (typeData && slots.properties_edit_start)
            slots.properties_edit_start(typeData);
        return;
    }
    calldata_t cd;
    calldata_init(&cd);
    proc_handler_call(obs_source_get_proc_handler(source), "properties_edit_start", &cd);
    calldata_free(&cd);
}

void obs_source_properties_edit_end(obs_source_t *source, bool changed)
{
    if (!source)
        return;
    int depth = 0;
    {
        EditTable &t = editTable();
        std::lock_guard<std::mutex> lock(t.mutex);
        auto it = t.depth.find(source);
        // An end without a start stops here, so the count does not fall below 0 and the source is
        // not told. After two starts, two ends bring the count from 2 to 1 and 0; a third is only
        // logged.
        if (it == t.depth.end() || it->second == 0) {
            blog(LOG_WARNING, "properties edit of '%s' ends without a start", obs_source_get_name(source));
            return;
        }
        depth = --it->second;
    }
    blog(LOG_INFO, "properties edit of '%s' ends, %s (%d open)", obs_source_get_name(source),
         changed ? "changed" : "unchanged", depth);
    tvc_source_ext_info slots;
    if (tvc_source_ext_slots(source, &slots)) {
        void *typeData = obs_obj_get_data(source);
        // The slot gets null as its second argument and must not rely on it.
        if (typeData && slots.properties_edit_end)
            slots.properties_edit_end(typeData, nullptr, changed);
        return;
    }
    calldata_t cd;
    calldata_init(&cd);
    calldata_set_bool(&cd, "changed", changed);
    proc_handler_call(obs_source_get_proc_handler(source), "properties_edit_end", &cd);
    calldata_free(&cd);
}

// Compares the pointer without reading through it; null and a source never edited both give 0.
int obs_source_properties_edit_depth(obs_source_t *source)
{
    EditTable &t = editTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.depth.find(source);
    return it == t.depth.end() ? 0 : it->second;
}

int gs_texture_get_max_size(void)
{
    // The OpenGL module is loaded by libobs; its GL_MAX_TEXTURE_SIZE (0x0D33) is the answer.
    using GetIntegerv = void (*)(unsigned int, int *);
    // Looked up on the first call and kept, a null result included, so the first call must come
    // after libobs has loaded its OpenGL module.
    static const auto getIntegerv = reinterpret_cast<GetIntegerv>(dlsym(RTLD_DEFAULT, "glGetIntegerv"));
    if (!getIntegerv || !obs_initialized())
        return 0;
    int size = 0;
    // Enters the graphics context itself, whereas gs_ext_get_max_texture_size expects its caller
    // to be inside already. Without a context size stays 0.
    obs_enter_graphics();
    if (gs_get_context())
        getIntegerv(0x0D33, &size);
    obs_leave_graphics();
    return size;
}

// ---- the plug-ins' declarers that name a property without its list
obs_properties_t *tvc_property_owner(obs_property_t *p)
{
    // The owner is known through the record alone, so a stock property without one gives null even
    // though it sits in a list.
    Record *record = find(p);
    return record ? record->owner : nullptr;
}

// For callers that have only the property. It uses find, which makes no record, so p must already
// have been added as a button group. A click given here takes precedence over the group's
// callback.
void obs_property_button_group_add_item(obs_property_t *p, const char *item_name, const char *text, bool enabled,
                                        obs_property_clicked_t clicked)
{
    Record *record = find(p);
    if (!record || record->kind != TVC_PROPERTY_BUTTON_GROUP)
        return;
    Item item;
    item.text = text ? text : "";
    item.name = item_name ? item_name : "";
    item.enabled = enabled;
    item.clicked = clicked;
    record->items.push_back(item);
}

// Items added by the overload that takes the list have an empty name, not null.
const char *obs_property_button_group_item_name(obs_property_t *p, size_t idx)
{
    const Item *item = itemAt(p, TVC_PROPERTY_BUTTON_GROUP, idx);
    return item ? item->name.c_str() : nullptr;
}

// Overwrites the stored string, so text read earlier from this item must not be used afterwards.
void obs_property_button_group_set_item_text(obs_property_t *p, size_t idx, const char *text)
{
    Record *record = find(p);
    if (record && record->kind == TVC_PROPERTY_BUTTON_GROUP && idx < record->items.size())
        record->items[idx].text = text ? text : "";
}

void obs_property_button_group_set_item_enable(obs_property_t *p, size_t idx, bool enabled)
{
    Record *record = find(p);
    if (record && record->kind == TVC_PROPERTY_BUTTON_GROUP && idx < record->items.size())
        record->items[idx].enabled = enabled;
}

// Ends the life of strings read from the old items. Items added afterwards count from 0 again.
void obs_property_music_group_clear(obs_property_t *p)
{
    Record *record = find(p);
    if (record && record->kind == TVC_PROPERTY_MUSIC_LIST)
        record->items.clear();
}

// The unnamed last argument is accepted and ignored.
void obs_property_music_group_add_item(obs_property_t *p, const char *title, const char *producer, const char *music,
                                       int duration, int duration_type, int)
{
    Record *record = find(p);
    if (!record || record->kind != TVC_PROPERTY_MUSIC_LIST)
        return;
    Item item;
    item.text = title ? title : "";
    item.second = producer ? producer : "";
    item.music = music ? music : "";
    item.duration = duration;
    item.durationType = duration_type;
    record->items.push_back(item);
}

const char *obs_property_music_group_item_music(obs_property_t *p, size_t idx)
{
    const Item *item = itemAt(p, TVC_PROPERTY_MUSIC_LIST, idx);
    return item ? item->music.c_str() : nullptr;
}

// 0 may mean a duration of 0, an item added without one or no such item.
int obs_property_music_group_item_duration(obs_property_t *p, size_t idx)
{
    const Item *item = itemAt(p, TVC_PROPERTY_MUSIC_LIST, idx);
    return item ? item->duration : 0;
}

int obs_property_music_group_item_duration_type(obs_property_t *p, size_t idx)
{
    const Item *item = itemAt(p, TVC_PROPERTY_MUSIC_LIST, idx);
    return item ? item->durationType : 0;
}

// ---- modified callbacks of user changes only
namespace {
// Counts the user changes in progress on this thread. It is per thread because callbacks run on
// the thread that reports the change, so a refresh elsewhere is not mistaken for one. A count
// instead of a flag lets a callback report a further change without ending the outer one.
thread_local int t_userChanges = 0;
} // namespace

// Only stores the wish; a callback has to ask tvc_property_callback_is_refresh and act on the
// answer. A property without a record cannot be marked.
void obs_property_set_ignore_callback_when_refresh(obs_property_t *p, bool ignore)
{
    if (Record *record = find(p))
        record->ignoreRefresh = ignore;
}

bool obs_property_get_ignore_callback_when_refresh(obs_property_t *p)
{
    Record *record = find(p);
    return record && record->ignoreRefresh;
}

// A view must report the user's changes through this call. With a direct obs_property_modified the
// count stays 0, and a marked property's callback would take the change for a refresh. The result
// is libobs's own: true when the properties need a refresh.
bool tvc_property_modified_by_user(obs_property_t *p, obs_data_t *settings)
{
    ++t_userChanges;
    const bool changed = obs_property_modified(p, settings);
    --t_userChanges;
    return changed;
}

// To be asked from inside a modified callback. For a marked property, a change reported through
// tvc_property_modified_by_user makes the count 1 and gives false, while a plain
// obs_property_modified leaves it at 0 and gives true. An unmarked property gives false in both
// cases.
bool tvc_property_callback_is_refresh(obs_property_t *p)
{
    return t_userChanges == 0 && obs_property_get_ignore_callback_when_refresh(p);
}
