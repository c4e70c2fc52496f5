// Work split in two halves, the second on a thread of its own: for the
// stages of a run whose parts need not wait for each other.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>

#include "Extended.h"

// Work(From, To, GoOn) for items 0..Half - 1 on this thread, and with Two
// for Half..Count - 1 at once on a second thread (where one can be
// started; else this thread takes them all). GoOn() tells the second half
// whether to go on: false once the first has ended by a throw, which comes
// out here once the second has stopped. The second half's throw comes out
// once the first is done. The second thread starts with clean fault flags.
template <class Work>
void InTwo(bool Two, std::size_t Count, Work&& work) {
    std::atomic<bool> stop{false};
    const auto goOn = [&] { return !stop.load(std::memory_order_relaxed); };
    std::exception_ptr failed;
    std::thread second;
    std::size_t half = Count;
    if (Two && Count > 1) {
        half = Count / 2;
        try {
            second = std::thread([&, half] {
                ClearFaults();
                try {
                    work(half, Count, goOn);
                } catch (...) {
                    failed = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            half = Count;
        }
    }
    try {
        work(std::size_t{0}, half, [] { return true; });
    } catch (...) {
        stop = true;
        if (second.joinable()) second.join();
        throw;
    }
    if (second.joinable()) second.join();
    if (failed) std::rethrow_exception(failed);
}
