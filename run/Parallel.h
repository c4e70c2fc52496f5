// Work shared out among threads: a range cut into parts, each part's work
// on a thread of its own (the first on the calling thread), all ended
// before the call returns; what a part's work throws is thrown again then.
// A thread that cannot be started leaves its part to the calling thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// How many parts to cut Count items into: one a processor (at most eight),
// each of at least Least items.
inline std::size_t PartsFor(std::size_t Count, std::size_t Least) {
    const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
    return std::max<std::size_t>(1, std::min<std::size_t>({processors, 8, Count / std::max<std::size_t>(Least, 1)}));
}

// Work(First, Last, Part) for the parts of [0, Count): part k from
// Count * k / Parts to Count * (k + 1) / Parts. Cut(Point), where given,
// moves a cut to where a part may start (the first item of a cell, say).
template <class Work, class Cut>
void InParts(std::size_t Count, std::size_t Parts, const Work& work, const Cut& cut) {
    std::vector<std::size_t> at(Parts + 1);
    for (std::size_t k = 0; k <= Parts; ++k) at[k] = k == Parts ? Count : std::min(Count, cut(Count * k / Parts));
    std::vector<std::exception_ptr> thrown(Parts);
    const auto part = [&](std::size_t k) {
        try {
            work(at[k], at[k + 1], k);
        } catch (...) {
            thrown[k] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    std::vector<std::size_t> left;  // parts the calling thread does after its own
    for (std::size_t k = 1; k < Parts; ++k) {
        try {
            threads.emplace_back(part, k);
        } catch (const std::system_error&) {
            left.push_back(k);
        }
    }
    part(0);
    for (const std::size_t k : left) part(k);
    for (std::thread& t : threads) t.join();
    for (const std::exception_ptr& e : thrown)
        if (e) std::rethrow_exception(e);
}

template <class Work>
void InParts(std::size_t Count, std::size_t Parts, const Work& work) {
    InParts(Count, Parts, work, [](std::size_t Point) { return Point; });
}

// Work done on a thread of its own beside the caller's own work, until
// Wait() (or the end of the scope); done at once where no thread can be
// started. For setting up large tables (their first touch of fresh
// pages) while the caller works out what goes into them. What the work
// throws is thrown again by Wait().
class TBeside {
public:
    template <class Work>
    explicit TBeside(Work work) {
        auto run = [this, work]() mutable {
            try {
                work();
            } catch (...) {
                Thrown = std::current_exception();
            }
        };
        try {
            Thread = std::thread(run);
        } catch (const std::system_error&) {
            run();
        }
    }
    TBeside(const TBeside&) = delete;
    TBeside& operator=(const TBeside&) = delete;
    ~TBeside() {
        if (Thread.joinable()) Thread.join();
    }
    void Wait() {
        if (Thread.joinable()) Thread.join();
        if (Thrown) std::rethrow_exception(std::exchange(Thrown, nullptr));
    }

private:
    std::thread Thread;
    std::exception_ptr Thrown;
};
