// The batch's kept threads: each waits for the next work, runs it once, and waits again.
#include "batch/job_crew.h"

#include "support/files.h"     // my_StartJoinableThread, my_JoinThread
#include "support/messages.h"  // my_FatalError

JobCrew::~JobCrew() {
    {
        MonitorScope scope(monitor);
        closing = true;
        monitor.Notify();
    }
    for (const intptr_t thread : threads) {
        my_JoinThread(thread);
    }
}

int JobCrew::Start(int count, void (*what)(void*), void* on) {
    if (count <= 0) {
        return 0;
    }
    int made = static_cast<int>(threads.size());
    {
        MonitorScope scope(monitor);
        work = what;
        shared = on;
        ++round;
        wanted = count;
        monitor.Notify();
    }
    // The monitor is not held while a thread is made, so the threads already there work
    // meanwhile. The room is made first, so that every thread made is joined.
    threads.reserve(static_cast<std::size_t>(count));
    for (; made < count; ++made) {
        const intptr_t thread = my_StartJoinableThread(Run, this);
        if (thread == 0) {
            MonitorScope scope(monitor);
            wanted -= count - made;  // never taken up
            monitor.Notify();
            break;
        }
        threads.push_back(thread);
    }
    return made < count ? made : count;
}

void JobCrew::Wait() {
    MonitorScope scope(monitor);
    while (wanted > 0 || busy > 0) {
        monitor.Wait();
    }
}

int JobCrew::Run(void* crew) {
    JobCrew& c = *static_cast<JobCrew*>(crew);
    int done = 0;  // the last round this thread ran
    c.monitor.Enter();
    for (;;) {
        while (!c.closing && (c.wanted == 0 || c.round == done)) {
            c.monitor.Wait();
        }
        if (c.closing) {
            break;
        }
        done = c.round;
        --c.wanted;
        ++c.busy;
        void (*what)(void*) = c.work;
        void* on = c.shared;
        c.monitor.Leave();
        // Nothing may unwind out of a thread's entry: only memory exhaustion can throw here,
        // and it ends the program.
        try {
            what(on);
        } catch (...) {
            my_FatalError("Exception in a job of the batch (JobCrew).");
        }
        c.monitor.Enter();
        --c.busy;
        c.monitor.Notify();
    }
    c.monitor.Leave();
    return 1;
}
