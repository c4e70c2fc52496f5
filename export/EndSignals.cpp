#include "EndSignals.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace {

std::atomic<int> Arrived{0};
int Pipe[2] = {-1, -1};

static_assert(std::atomic<int>::is_always_lock_free, "read and written by a signal handler");

// Only what a handler may do: an atomic store, a write to a pipe, and for a
// second signal the usual end.
extern "C" void OnEndSignal(int Signal) {
    int expected = 0;
    if (!Arrived.compare_exchange_strong(expected, Signal)) {
        std::signal(Signal, SIG_DFL);
        ::raise(Signal);
        return;
    }
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(Pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

void CancelOnEndSignals() {
    if (Pipe[0] >= 0) return;
    if (::pipe2(Pipe, O_CLOEXEC | O_NONBLOCK) != 0) Pipe[0] = Pipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a write blocked on a pipe returns, to be cancelled.
    action.sa_flags = 0;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal ignored when the program started (nohup) stays ignored.
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
    }
}

int EndSignal() { return Arrived.load(); }

void EndBySignal(int Signal) {
    std::signal(Signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, Signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(Signal);
    ::_exit(128 + Signal);  // where the signal does not end the process
}

int EndSignalNotifier() { return Pipe[0]; }

void ForgetEndSignal() {
    Arrived = 0;
    char drained[16];
    while (Pipe[0] >= 0 && ::read(Pipe[0], drained, sizeof drained) > 0) {
    }
}
