// The curve store: the finished curves of one conversion, by category, in ascending Top.
#include "curves/curve_store.h"

#include "support/heap.h"             // my_GrowForOne, my_free: the curve arrays grow
#include "support/sorted_position.h"  // SortedPosition

namespace {

// Holds one array of curve pointers per category, indexed by category id, and owns what it
// accepts: its curves are deleted on replacement or with the store, while a curve refused with 0
// stays with the caller. AddCurve checks the category, has FindSlot give the place by Top, then
// opens a gap there.
constexpr int32_t kGrowth = 5;  // slots added to a category's array at a time

}  // namespace

// Each entry stands at the position equal to its id (CAT_ZLINE, 6, is the seventh), because the
// store sizes its arrays by counting entries but indexes them by id.
const CurveCategoryEntry CurveCategory[] = {
    {CAT_EXP, "EXP"}, {CAT_THE, "THE"},   {CAT_DIF, "DIF"},      {CAT_REF, "REF"},
    {CAT_AUX, "AUX"}, {CAT_PLOT, "PLOT"}, {CAT_ZLINE, "Z-LINE"}, {CAT_END, ""},
};

CurveStore::CurveStore(const CurveCategoryEntry* categories)
    : table(categories), total(0), categoryCount(0), byCategory(nullptr) {
    // The count stops only at CAT_END, so a table without that entry would be read past its end.
    while (table[categoryCount].id != CAT_END) {
        ++categoryCount;
    }
    byCategory = new CategoryCurves[categoryCount]();
}

CurveStore::~CurveStore() {
    for (int32_t c = 0; c < categoryCount; ++c) {
        for (int32_t i = 0; i < byCategory[c].count; ++i) {
            delete byCategory[c].sorted[i];  // deletes the curve's temporary file
        }
        my_free(byCategory[c].sorted);
    }
    delete[] byCategory;
}

int CurveStore::CurveCount(int32_t category) const {
    if (category < 0 || category >= categoryCount) {
        return 0;
    }
    return byCategory[category].count;
}

CurveFile* CurveStore::CurveAt(int32_t category, int32_t index) const {
    if (category < 0 || category >= categoryCount || index < 0 ||
        index >= byCategory[category].count) {
        return nullptr;
    }
    return byCategory[category].sorted[index];
}

int CurveStore::ReplaceCurve(int32_t category, int32_t index, CurveFile* curve) {
    if (CurveAt(category, index) == nullptr || curve->Category() != category) {
        return 0;
    }
    delete byCategory[category].sorted[index];
    // One curve goes for one, so count and total stay as they are.
    byCategory[category].sorted[index] = curve;
    return 1;
}

// The category is not checked here; the caller must pass a valid one.
int CurveStore::FindSlot(int32_t category, const CurveFile* curve, int& found) const {
    const CurveFile* const* held = byCategory[category].sorted;
    return SortedPosition(
        byCategory[category].count, curve->Top(), [held](int32_t i) { return held[i]->Top(); },
        found);
}

int CurveStore::AddCurve(CurveFile* curve) {
    const int32_t c = curve->Category();
    if (c < 0 || c >= categoryCount) {
        return 0;
    }
    int found = 0;
    const int32_t index = FindSlot(c, curve, found);
    if (found) {
        return 0;  // a curve of this category with exactly this Top is held already
    }
    CategoryCurves& held = byCategory[c];
    my_GrowForOne(held.sorted, held.count, kGrowth);
    // Runs from the end so that no pointer is overwritten before it is moved: with 3 curves and
    // index 1, slot 2 goes to 3, then 1 to 2.
    for (int32_t i = held.count; i > index; --i) {
        held.sorted[i] = held.sorted[i - 1];
    }
    held.sorted[index] = curve;
    ++held.count;
    ++total;
    return 1;
}
