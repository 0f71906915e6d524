// The batch's kept threads: each waits for the next work, runs it once, and waits again.
#include "batch/job_crew.h"

#include "support/files.h"     // my_StartThread
#include "support/messages.h"  // my_FatalError

JobCrew::~JobCrew() {
    MonitorScope scope(monitor);
    closing = true;
    monitor.Notify();
    while (threads > 0) {
        monitor.Wait();
    }
}

int JobCrew::Start(int count, void (*what)(void*), void* on) {
    if (count <= 0) {
        return 0;
    }
    int made;
    {
        MonitorScope scope(monitor);
        work = what;
        shared = on;
        ++round;
        wanted = count;
        made = threads < count ? threads : count;
        monitor.Notify();
    }
    // The monitor is not held while a thread is made, so the threads already there work
    // meanwhile.
    for (; made < count; ++made) {
        {
            MonitorScope scope(monitor);
            ++threads;
        }
        if (my_StartThread(Run, this) == 0) {
            MonitorScope scope(monitor);
            --threads;
            wanted -= count - made;  // never taken up
            monitor.Notify();
            break;
        }
    }
    return made;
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
            my_FatalError("Exception in BatchWorker.");
        }
        c.monitor.Enter();
        --c.busy;
        c.monitor.Notify();
    }
    --c.threads;
    c.monitor.Notify();
    c.monitor.Leave();  // the thread's last touch of the crew
    return 1;
}
