// The terminal program's test build (zelk_held), which holds one conversion at a test point
// until the test lets it go: a test sends its signal while the conversion is sure to be there.
#pragma once

#include <string>
#include <vector>

extern const std::string kZelkHeld;  // the path of the test build

// One hold for one run: the pipes it is told and let go through, and its environment.
class HeldConversion {
public:
    // `point`: "passes", "table" or "begins"; `source`: the file name of the source to hold
    // (empty for "begins").
    HeldConversion(const std::string& point, const std::string& source);
    ~HeldConversion();
    HeldConversion(const HeldConversion&) = delete;
    HeldConversion& operator=(const HeldConversion&) = delete;

    // The variables the program is to be started with, "NAME=value" each.
    std::vector<std::string> Environment() const;
    // Makes every conversion of the program write a note when it reaches `point` ("ended").
    void NoteEach(const std::string& notedPoint) { noted = notedPoint; }
    // Waits until the program holds the conversion; false when the program ended (or two
    // minutes passed) without reaching it.
    bool WaitUntilHeld();
    // Waits until `count` notes have come in all, those read while waiting for the hold among
    // them; false as WaitUntilHeld.
    bool WaitForNotes(int count);
    // Lets the held conversion go on.
    void Release();

private:
    // Reads one byte the program writes: the hold's or a note; false when none comes.
    bool ReadSign(char& sign);

    std::string point, source, noted;
    int notes = 0;              // read so far
    int notify[2] = {-1, -1};   // the program writes, the test reads
    int release[2] = {-1, -1};  // the test writes, the program reads
};
