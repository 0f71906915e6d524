// The monitor as a Windows critical section and condition variable; the processor count from
// the system information.
#include <windows.h>

#include <new>  // placement new, launder

#include "support/sync.h"

namespace {

struct State {
    CRITICAL_SECTION section;
    CONDITION_VARIABLE condition;
};
static_assert(sizeof(State) <= Monitor::kStorageBytes, "the monitor's storage is too small");

State& StateOf(unsigned char* storage) {
    return *std::launder(reinterpret_cast<State*>(storage));
}

}  // namespace

Monitor::Monitor() {
    State* s = new (storage) State;
    InitializeCriticalSection(&s->section);
    InitializeConditionVariable(&s->condition);
}

Monitor::~Monitor() {
    DeleteCriticalSection(&StateOf(storage).section);  // a condition variable needs no release
}

void Monitor::Enter() {
    EnterCriticalSection(&StateOf(storage).section);
}

void Monitor::Leave() {
    LeaveCriticalSection(&StateOf(storage).section);
}

void Monitor::Wait() {
    SleepConditionVariableCS(&StateOf(storage).condition, &StateOf(storage).section, INFINITE);
}

void Monitor::Notify() {
    WakeAllConditionVariable(&StateOf(storage).condition);
}

int my_ProcessorCount() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}
