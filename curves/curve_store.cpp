// The curve store: the finished curves of one conversion, by category, in ascending Top.
#include "curves/curve_store.h"

#include "support/heap.h"             // my_GrowForOne, my_free: the curve arrays grow
#include "support/sorted_position.h"  // SortedPosition

namespace {

constexpr int32_t kGrowth = 5;  // slots added to a category's array at a time

}  // namespace

const CurveCategoryEntry CurveCategory[] = {
    {CAT_EXP, "EXP"}, {CAT_THE, "THE"},   {CAT_DIF, "DIF"},      {CAT_REF, "REF"},
    {CAT_AUX, "AUX"}, {CAT_PLOT, "PLOT"}, {CAT_ZLINE, "Z-LINE"}, {CAT_END, ""},
};

IFileCamp::IFileCamp(const CurveCategoryEntry* categories)
    : table(categories), total(0), categoryCount(0), curves(nullptr), counts(nullptr) {
    while (table[categoryCount].id != CAT_END) {
        ++categoryCount;
    }
    curves = new CurveFile**[categoryCount]();
    counts = new int32_t[categoryCount]();
}

IFileCamp::~IFileCamp() {
    for (int32_t c = 0; c < categoryCount; ++c) {
        for (int32_t i = 0; i < counts[c]; ++i) {
            delete curves[c][i];  // deletes the curve's temporary file
        }
        my_free(curves[c]);
    }
    delete[] curves;
    delete[] counts;
}

int IFileCamp::CurveCount(int32_t category) const {
    if (category < 0 || category >= categoryCount) {
        return 0;
    }
    return counts[category];
}

CurveFile* IFileCamp::CurveAt(int32_t category, int32_t index) const {
    if (category < 0 || category >= categoryCount || index < 0 || index >= counts[category]) {
        return nullptr;
    }
    return curves[category][index];
}

int IFileCamp::ReplaceCurve(int32_t category, int32_t index, CurveFile* curve) {
    if (CurveAt(category, index) == nullptr || curve->Category() != category) {
        return 0;
    }
    delete curves[category][index];
    curves[category][index] = curve;
    return 1;
}

int IFileCamp::FindSlot(int32_t category, const CurveFile* curve, int& found) const {
    const CurveFile* const* held = curves[category];
    return SortedPosition(
        counts[category], curve->Top(), [held](int32_t i) { return held[i]->Top(); }, found);
}

int IFileCamp::AddCurve(CurveFile* curve) {
    const int32_t c = curve->Category();
    if (c < 0 || c >= categoryCount) {
        return 0;
    }
    int found = 0;
    const int32_t index = FindSlot(c, curve, found);
    if (found) {
        return 0;  // a curve of this category with exactly this Top is held already
    }
    const int32_t count = counts[c];
    my_GrowForOne(curves[c], count, kGrowth);
    for (int32_t i = count; i > index; --i) {
        curves[c][i] = curves[c][i - 1];
    }
    curves[c][index] = curve;
    ++counts[c];
    ++total;
    return 1;
}
