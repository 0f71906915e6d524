// The curve store: the finished curves of one conversion, by category, in ascending Top.
#pragma once

#include <cstdint>  // int32_t

#include "curves/curve_file.h"  // CurveFile, the CAT_ ids

struct CurveCategoryEntry {
    int32_t id;
    char label[20];
};
// Column order of the output table; ends at the entry with id CAT_END.
extern const CurveCategoryEntry CurveCategory[];

class CurveStore {
public:
    explicit CurveStore(const CurveCategoryEntry* table);
    ~CurveStore();
    CurveStore(const CurveStore&) = delete;
    CurveStore& operator=(const CurveStore&) = delete;

    int AddCurve(CurveFile* curve);
    // Takes `curve` in place of the curve at that index of its category, which is deleted. The
    // place stays, whatever the new curve's Top, so that its column keeps its name and order.
    // 0, nothing changed, when there is no such curve.
    int ReplaceCurve(int32_t category, int32_t index, CurveFile* curve);
    int CurveCount(int32_t category) const;
    int32_t Total() const { return total; }
    int FindSlot(int32_t category, const CurveFile* curve, int& found) const;
    // The curve at an index of a category, in ascending Top; null outside the held ones.
    CurveFile* CurveAt(int32_t category, int32_t index) const;
    // The categories in the table's column order, up to the entry with id CAT_END.
    const CurveCategoryEntry* Categories() const { return table; }

private:
    const CurveCategoryEntry* table;
    int32_t total;
    int32_t categoryCount;
    // The curves of one category, sorted by ascending Top; the array grows in steps of 5.
    struct CategoryCurves {
        CurveFile** sorted = nullptr;
        int32_t count = 0;
    };
    CategoryCurves* byCategory;  // one per category of the table
};
