// The test points of the batch's own tests, in the test program itself: thread starts that
// fail, conversions that must meet in their passes, and a conversion held until a job waits.
#pragma once

#include <string>
#include <vector>

namespace job_points {

// Nothing fails and nothing is held, as in the programs' own builds.
void Reset();

// The next `made` threads are made; every one after them cannot be.
void FailThreadStartsAfter(int made);

// Each conversion that reaches its passes waits there until `count` conversions have reached
// them, for 20 seconds at most; AllMet says whether every one of them saw the others come.
void MeetInPasses(int count);
bool AllMet();

// The conversion of the source of that file name waits in its passes until a job waits for a
// unit that may not start yet, or until another conversion reaches its passes (a minute at
// most). Waited gives the file names of the units jobs waited for, in order.
void HoldUntilAJobWaits(const std::string& name);
std::vector<std::string> Waited();

}  // namespace job_points
