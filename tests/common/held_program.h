// The terminal program's test build (zelk_held), which holds one conversion at a test point
// until the test lets it go: a test sends its signal while the conversion is sure to be there.
#pragma once

#include <string>
#include <vector>

extern const std::string kZelkHeld;  // the path of the test build

// One hold for one run: the pipes it is told and let go through, and its environment.
class HeldConversion {
public:
    // `point`: "passes" or "table"; `source`: the file name of the source to hold.
    HeldConversion(const std::string& point, const std::string& source);
    ~HeldConversion();
    HeldConversion(const HeldConversion&) = delete;
    HeldConversion& operator=(const HeldConversion&) = delete;

    // The variables the program is to be started with, "NAME=value" each.
    std::vector<std::string> Environment() const;
    // Waits until the program holds the conversion; false when the program ended (or two
    // minutes passed) without reaching it.
    bool WaitUntilHeld();
    // Lets the held conversion go on.
    void Release();

private:
    std::string point, source;
    int notify[2] = {-1, -1};   // the program writes, the test reads
    int release[2] = {-1, -1};  // the test writes, the program reads
};
