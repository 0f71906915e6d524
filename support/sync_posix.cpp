// The monitor as a POSIX mutex and condition variable; the processor count from sysconf.
#include <pthread.h>
#include <unistd.h>  // sysconf

#include <new>  // placement new, launder

#include "support/sync.h"

namespace {

// The mutex and condition live inside the Monitor's own byte array: the constructor builds them
// there and the other methods reach them through StateOf, so the header needs no pthread type.
// Wait must be called between Enter and Leave.
struct State {
    pthread_mutex_t mutex;
    pthread_cond_t condition;
};
static_assert(sizeof(State) <= Monitor::kStorageBytes, "the monitor's storage is too small");

State& StateOf(unsigned char* storage) {
    return *std::launder(reinterpret_cast<State*>(storage));
}

}  // namespace

Monitor::Monitor() {
    State* s = new (storage) State;
    pthread_mutex_init(&s->mutex, nullptr);
    pthread_cond_init(&s->condition, nullptr);
}

Monitor::~Monitor() {
    pthread_cond_destroy(&StateOf(storage).condition);
    pthread_mutex_destroy(&StateOf(storage).mutex);
}

void Monitor::Enter() {
    pthread_mutex_lock(&StateOf(storage).mutex);
}

void Monitor::Leave() {
    pthread_mutex_unlock(&StateOf(storage).mutex);
}

// Releasing the mutex and starting to wait are one step, so a Notify from a thread that enters
// afterwards is not missed.
void Monitor::Wait() {
    pthread_cond_wait(&StateOf(storage).condition, &StateOf(storage).mutex);
}

void Monitor::Notify() {
    pthread_cond_broadcast(&StateOf(storage).condition);
}

int my_ProcessorCount() {
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}
