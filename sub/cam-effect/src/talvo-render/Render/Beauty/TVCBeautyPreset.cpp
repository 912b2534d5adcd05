/*
 * Reads preset JSON into plain structs: a preset parses its models and a model its items, and an
 * item marked for mirroring is followed at once by its reflected twin. Missing or wrongly typed
 * values fall back to defaults, so Parse fails only on a wrong structure.
 */
#include "TVCBeautyPreset.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <memory>

namespace {

// cJSON's lookup ignores ASCII case and takes the first matching member.
std::string readString(const cJSON *object, const char *key)
{
    // A missing member gives null, and cJSON's type checks answer false for null, so one test
    // covers both a missing and a wrongly typed value.
    const cJSON *v = cJSON_GetObjectItem(object, key);
    return cJSON_IsString(v) && v->valuestring ? std::string(v->valuestring) : std::string();
}

float readNumber(const cJSON *object, const char *key, float fallback)
{
    const cJSON *v = cJSON_GetObjectItem(object, key);
    return cJSON_IsNumber(v) ? float(v->valuedouble) : fallback;
}

} // namespace

bool TVCBeautyItem::Parse(const cJSON *entry)
{
    if (!entry)
        return false;
    // The flag sits beside the "item" object, not inside it.
    shouldBeMirrored = cJSON_IsTrue(cJSON_GetObjectItem(entry, "shouldBeMirrored"));
    const cJSON *item = cJSON_GetObjectItem(entry, "item");
    if (!cJSON_IsObject(item))
        return false;
    bulgeGradient = readNumber(item, "bulgeGradient", 0);
    angleDegrees = readNumber(item, "angleDegrees", 0);
    centerOffsetY = readNumber(item, "centerOffsetY", 0);
    shiftY = readNumber(item, "shiftY", 0);
    bulgeScale = readNumber(item, "bulgeScale", 0);
    shiftX = readNumber(item, "shiftX", 0);
    type = readString(item, "type");
    diameterX = readNumber(item, "diameterX", 0);
    center = readString(item, "center");
    centerOffsetX = readNumber(item, "centerOffsetX", 0);
    diameterY = readNumber(item, "diameterY", 0);
    diameterType = readString(item, "diameterType");
    return true;
}

TVCBeautyItem TVCBeautyItem::Mirrored() const
{
    TVCBeautyItem twin = *this;
    twin.shouldBeMirrored = false;
    // The angle loses its fraction, is brought into 0 to 359 and then reflected: 30.7 becomes 30
    // and gives 150, while -30 becomes 330 and gives -150.
    long whole = long(std::trunc(double(angleDegrees))) % 360;
    if (whole < 0)
        whole += 360;
    twin.angleDegrees = float(180 - whole);
    // Only the first "left" is swapped, and "right" is tried only when there is no "left".
    // "leftEye" becomes "rightEye"; a centre such as "nose" stays as it is.
    const auto left = center.find("left");
    if (left != std::string::npos) {
        twin.center.replace(left, 4, "right");
    } else {
        const auto right = center.find("right");
        if (right != std::string::npos)
            twin.center.replace(right, 5, "left");
    }
    // Reflection changes only the horizontal signs; shiftY and centerOffsetY keep theirs.
    twin.shiftX = -shiftX;
    twin.centerOffsetX = -centerOffsetX;
    return twin;
}

bool TVCBeautyModel::Parse(const cJSON *object)
{
    // Cleared before any check, so a failed parse leaves no items from an earlier one.
    items.clear();
    if (!cJSON_IsObject(object))
        return false;
    id = readString(object, "ID");
    name = readString(object, "name");
    initialStrength = readNumber(object, "initialStrength", 1);
    const cJSON *list = cJSON_GetObjectItem(object, "items");
    if (!cJSON_IsArray(list))
        return false;
    const cJSON *entry = nullptr;
    cJSON_ArrayForEach(entry, list) {
        TVCBeautyItem item;
        // A malformed entry is skipped and the rest of the list still counts.
        if (!item.Parse(entry))
            continue;
        items.push_back(item);
        if (item.shouldBeMirrored)
            items.push_back(item.Mirrored());
    }
    return true;
}

bool TVCBeautyPreset::Parse(const std::string &text)
{
    if (text.empty())
        return false;
    // The tree is freed on every return path; strings are copied out of it, so nothing in the
    // preset points into it afterwards.
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> root(cJSON_ParseWithLength(text.data(), text.size()),
                                                         &cJSON_Delete);
    if (!cJSON_IsObject(root.get()))
        return false;
    id = readString(root.get(), "ID");
    name = readString(root.get(), "name");
    initialStrength = readNumber(root.get(), "initialStrength", 1);
    models.clear();
    const cJSON *list = cJSON_GetObjectItem(root.get(), "models");
    // A preset without a "models" array still parses; it just adds no entries.
    if (cJSON_IsArray(list)) {
        const cJSON *entry = nullptr;
        cJSON_ArrayForEach(entry, list) {
            TVCBeautyModel model;
            // Strengths are looked up by model id, so a model without one is left out.
            if (model.Parse(entry) && !model.id.empty())
                models.push_back(std::move(model));
        }
    }
    return true;
}
