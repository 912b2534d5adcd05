// A face-reshaping look as data: a preset holds models (one per adjustable feature), a model
// holds deformation items, each an ellipse anchored at a named point of a face.
#pragma once

#include <string>
#include <vector>

struct cJSON;

struct TVCBeautyItem {
    bool shouldBeMirrored = false;
    float bulgeGradient = 0;
    float angleDegrees = 0;
    float centerOffsetY = 0;
    float shiftY = 0;
    float bulgeScale = 0;
    float shiftX = 0;
    std::string type;
    float diameterX = 0;
    std::string center;
    float centerOffsetX = 0;
    float diameterY = 0;
    std::string diameterType;

    bool Parse(const cJSON *entry);
    // The item reflected left to right.
    TVCBeautyItem Mirrored() const;
};

struct TVCBeautyModel {
    std::string id;
    std::string name;
    float initialStrength = 1;
    std::vector<TVCBeautyItem> items;

    bool Parse(const cJSON *object);
};

struct TVCBeautyPreset {
    std::string id;
    std::string name;
    float initialStrength = 1;
    std::vector<TVCBeautyModel> models;

    bool Parse(const std::string &text);
};
