// Work split in two halves, the second on a thread of its own: for the
// stages of a run whose parts need not wait for each other.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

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

// Items 0..Count - 1 made a chunk at a time, by this thread and with Two a
// second one at once, and used in order on this thread as each chunk is
// made: Make(From, To, Here) makes items From..To - 1 (Here: on this
// thread) and gives the item it stopped at for good (To where it made them
// all); Use(From, To) uses them. Past a stop nothing more is made or used;
// the number of items used comes back. While the chunk to use next is
// being made on the other thread, this one makes the next chunk free, or
// calls Idle() every few milliseconds. A throw from Make, Use or Idle on
// this thread comes out once the other has stopped; one on the other
// thread comes out here.
template <class Make, class Use, class Idle>
std::size_t MadeAhead(bool Two, std::size_t Count, std::size_t Chunk, Make&& make, Use&& use, Idle&& idle) {
    constexpr std::size_t NotYet = static_cast<std::size_t>(-1);
    const std::size_t chunks = (Count + Chunk - 1) / Chunk;
    std::vector<std::size_t> made(chunks, NotYet);  // where each chunk's making ended
    std::size_t next = 0, end = chunks;             // the next chunk to make; none from end on
    std::mutex mutex;
    std::condition_variable changed;
    bool stop = false;
    std::exception_ptr failed;
    const auto claim = [&]() -> std::optional<std::size_t> {
        if (stop || next >= end) return std::nullopt;
        return next++;
    };
    const auto makeChunk = [&](std::size_t c, bool Here) {
        const std::size_t from = c * Chunk, to = std::min(Count, from + Chunk);
        const std::size_t stopped = make(from, to, Here);
        {
            const std::lock_guard lock(mutex);
            made[c] = stopped;
            if (stopped < to) end = std::min(end, c + 1);
        }
        changed.notify_all();
    };
    std::thread second;
    if (Two && chunks > 1) {
        try {
            second = std::thread([&] {
                ClearFaults();
                for (;;) {
                    std::optional<std::size_t> c;
                    {
                        const std::lock_guard lock(mutex);
                        c = claim();
                    }
                    if (!c) return;
                    try {
                        makeChunk(*c, false);
                    } catch (...) {
                        const std::lock_guard lock(mutex);
                        failed = std::current_exception();
                        stop = true;
                        changed.notify_all();
                        return;
                    }
                }
            });
        } catch (const std::system_error&) {
        }
    }
    // The second thread stops and is joined however this one leaves.
    struct TJoin {
        std::thread& Thread;
        std::mutex& Mutex;
        bool& Stop;
        ~TJoin() {
            {
                const std::lock_guard lock(Mutex);
                Stop = true;
            }
            if (Thread.joinable()) Thread.join();
        }
    } join{second, mutex, stop};
    for (std::size_t c = 0; c < chunks; ++c) {
        for (;;) {
            std::optional<std::size_t> mine;
            {
                std::unique_lock lock(mutex);
                if (failed) std::rethrow_exception(failed);
                if (c >= end) return c * Chunk;
                if (made[c] != NotYet) break;
                mine = claim();
                if (!mine) changed.wait_for(lock, std::chrono::milliseconds(5));
            }
            if (mine) makeChunk(*mine, true);
            else idle();
        }
        const std::size_t from = c * Chunk, to = made[c];
        use(from, to);
        if (to < std::min(Count, from + Chunk)) return to;
    }
    return Count;
}
