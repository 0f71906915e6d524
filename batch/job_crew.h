// The threads of a batch, made once: they look into its sources and then convert its units.
#pragma once

#include <cstdint>  // intptr_t
#include <vector>

#include "support/sync.h"  // Monitor

class JobCrew {
public:
    JobCrew() = default;
    // Lets the threads go, and returns once each has ended: the monitor they share goes only
    // after the last of them.
    ~JobCrew();
    JobCrew(const JobCrew&) = delete;
    JobCrew& operator=(const JobCrew&) = delete;

    // Runs work(shared) once on each of `count` threads at once, with the threads of the works
    // before and as many more as it needs. Returns how many run it: fewer when no more threads
    // can be made, 0 for none. Called once the last work is waited for; the work itself must
    // not Start or Wait on this crew.
    int Start(int count, void (*work)(void*), void* shared);
    // Returns once every thread of the last Start has returned from its work.
    void Wait();

private:
    static int Run(void* crew);

    // Every field under `monitor`.
    Monitor monitor;
    void (*work)(void*) = nullptr;
    void* shared = nullptr;
    int round = 0;   // counts the Starts, so that no thread runs one work twice
    int wanted = 0;  // threads still to take up the present work
    int busy = 0;    // threads in the present work
    bool closing = false;
    std::vector<intptr_t> threads;  // made, to be joined; only Start and the end touch it
};
