// The points of a batch where a test build of a program may step in.
//
// The programs' own builds link support/test_points.cpp, where nothing happens at any point. A
// test build links its own my_TestPoint instead (chosen at link time, as the platform seams
// are): it may hold a conversion at a point until the test has sent its signal, or make the
// step that follows fail, so that no test has to race the machine's speed.
#pragma once

enum TestPoint {
    TEST_POINT_PASSES,        // the source's calibration stands and its passes are about to begin
    TEST_POINT_TABLE,         // the table's temporary file is open and its rows are about to follow
    TEST_POINT_SOURCE_READ,   // a file's reader is about to read its next bytes (not its first)
    TEST_POINT_UNIT_ENDED,    // a unit's conversion has ended and the batch holds its results
    TEST_POINT_THREAD_START,  // a thread is about to be made (`path` is empty)
    TEST_POINT_UNIT_WAITS,    // a free job waits until an earlier unit of its next unit's table
                              // is done (`path`: that next unit's source)
    TEST_POINT_BATCH_BEGINS,  // a batch is about to start: no abort request cleared yet, no
                              // worker made (`path` is empty)
};

// `path`: the source being converted; at a read, the file being read. Returns 1 when the test
// build makes the step that follows fail, which only a thread's start heeds; else 0.
int my_TestPoint(TestPoint point, const char* path);
