// A fixed array whose elements start as all zero bytes, for the large tables
// of a fine grid. It comes from calloc, which for a large block maps pages
// the system zeroes only when first touched: a table of hundreds of
// megabytes costs nothing until it is used, where a vector would write
// every byte before the run could go on (or stop).
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>
#include <type_traits>

template <class T>
class TZeroedArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "an element must be what its zero bytes make it");

public:
    TZeroedArray() = default;
    explicit TZeroedArray(std::size_t Count)
        : items(Count ? static_cast<T*>(std::calloc(Count, sizeof(T))) : nullptr), count(Count) {
        if (Count && !items) throw std::bad_alloc();
    }

    std::size_t size() const { return count; }
    T& operator[](std::size_t i) { return items.get()[i]; }
    const T& operator[](std::size_t i) const { return items.get()[i]; }
    T* begin() { return items.get(); }
    T* end() { return items.get() + count; }
    const T* begin() const { return items.get(); }
    const T* end() const { return items.get() + count; }
    operator std::span<T>() { return {items.get(), count}; }
    void swap(TZeroedArray& Other) noexcept {
        items.swap(Other.items);
        std::swap(count, Other.count);
    }

private:
    struct TFree {
        void operator()(T* p) const { std::free(p); }
    };
    std::unique_ptr<T, TFree> items;
    std::size_t count = 0;
};
