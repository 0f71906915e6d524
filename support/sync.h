// A lock with one condition, and the processor count: what a batch of several jobs needs from
// the platform. The standard library's own threads are not in every tool chain we build with.
#pragma once

class Monitor {
public:
    Monitor();
    ~Monitor();
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    void Enter();
    void Leave();
    // With the monitor entered: leaves it until Notify is called, and enters it again. A wait
    // may also end without a Notify, so callers wait in a loop on their own condition.
    void Wait();
    void Notify();  // wakes every waiter

    // Room for the platform's lock and condition, which each platform's file checks.
    static constexpr unsigned kStorageBytes = 96;

private:
    alignas(8) unsigned char storage[kStorageBytes];
};

// Enters a monitor for one scope.
class MonitorScope {
public:
    explicit MonitorScope(Monitor& m) : monitor(m) { monitor.Enter(); }
    ~MonitorScope() { monitor.Leave(); }
    MonitorScope(const MonitorScope&) = delete;
    MonitorScope& operator=(const MonitorScope&) = delete;

private:
    Monitor& monitor;
};

// The number of processors the program may run on; 1 when the system does not say.
int my_ProcessorCount();
