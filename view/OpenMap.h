// A small hash map by open addressing, shared by the memos and tables of the
// engine, the run and the writers: the function memo, the corner memo, the
// pixel memo, the weld and the GIF colour tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// A map's slots. Plain ones (keys and values of trivially copyable types)
// come from calloc as zero bytes, which are an empty slot: for a large
// table the system maps zeroed pages only as they are first written, so a
// table of hundreds of megabytes (a fine grid's corners) costs nothing up
// front, where filling every slot would hold up the run (and a stop) first.
template <class T>
class TZeroedSlots {
public:
    void Fresh(std::size_t N) {
        T* const p = static_cast<T*>(std::calloc(N, sizeof(T)));
        if (!p) throw std::bad_alloc();
        Items.reset(p);
        Count = N;
    }
    std::size_t size() const { return Count; }
    T& operator[](std::size_t i) { return Items.get()[i]; }
    T* begin() { return Items.get(); }
    T* end() { return Items.get() + Count; }
    const T* begin() const { return Items.get(); }
    const T* end() const { return Items.get() + Count; }

private:
    struct TFree {
        void operator()(T* p) const { std::free(p); }
    };
    std::unique_ptr<T, TFree> Items;
    std::size_t Count = 0;
};

// Other slots are constructed, each empty.
template <class T>
class TFilledSlots : public std::vector<T> {
public:
    void Fresh(std::size_t N) { this->assign(N, T{}); }
};

// Keys are plain values compared with ==. Hash gives 64 bits whose high
// bits are well mixed: a key's first slot is taken from the top bits, and
// the following slots are probed in turn. The table is a power of two and
// at most half full (it doubles before that), so probes stay short. Clear
// takes constant time: each slot keeps the generation it was written in, and
// a clear starts a new one.
template <class Key, class Value, class Hash>
class TOpenMap {
public:
    // Room for Expected keys before the table first grows.
    explicit TOpenMap(std::size_t Expected = 0) {
        int bits = 4;
        while ((std::size_t{1} << bits) < 2 * Expected) ++bits;
        Reset(bits);
    }

    Value* Find(const Key& K) {
        for (std::size_t i = First(K);; i = (i + 1) & Mask) {
            TSlot& s = Slots[i];
            if (s.Generation != Generation) return nullptr;
            if (s.K == K) return &s.V;
        }
    }
    const Value* Find(const Key& K) const { return const_cast<TOpenMap*>(this)->Find(K); }

    // The value of K, a new key's value-initialised; second: whether K is new.
    std::pair<Value*, bool> Insert(const Key& K) {
        for (std::size_t i = First(K);; i = (i + 1) & Mask) {
            TSlot& s = Slots[i];
            if (s.Generation == Generation) {
                if (s.K == K) return {&s.V, false};
                continue;
            }
            if (Full()) {
                Grow();
                return Insert(K);
            }
            s = TSlot{K, Value{}, Generation};
            ++Count;
            return {&s.V, true};
        }
    }
    Value& operator[](const Key& K) { return *Insert(K).first; }

    std::size_t Size() const { return Count; }
    // Whether one more key would make the table grow.
    bool Full() const { return 2 * (Count + 1) > Slots.size(); }

    // Forgets every key; the table keeps its size.
    void Clear() {
        Count = 0;
        if (++Generation != 0) return;
        for (TSlot& s : Slots) s.Generation = 0;  // the generations wrapped around
        Generation = 1;
    }

    // Visit(key, value) for each key, in the order of the slots.
    template <class Visit>
    void ForEach(Visit&& visit) const {
        for (const TSlot& s : Slots)
            if (s.Generation == Generation) visit(s.K, s.V);
    }

private:
    struct TSlot {
        Key K{};
        Value V{};
        std::uint32_t Generation = 0;  // never the map's: empty
    };

    std::size_t First(const Key& K) const { return static_cast<std::size_t>(Hash{}(K) >> Shift); }

    void Reset(int Bits) {
        Slots.Fresh(std::size_t{1} << Bits);
        Mask = Slots.size() - 1;
        Shift = 64 - Bits;
        Count = 0;
        Generation = 1;
    }

    // Twice the slots, the keys inserted again in slot order.
    void Grow() {
        TSlots old = std::move(Slots);
        const std::uint32_t generation = Generation;
        Reset(64 - Shift + 1);
        for (TSlot& s : old)
            if (s.Generation == generation) *Insert(s.K).first = std::move(s.V);
    }

    // Zero bytes are an empty slot of plain keys and values: Generation 0.
    using TSlots = std::conditional_t<std::is_trivially_copyable_v<TSlot>, TZeroedSlots<TSlot>, TFilledSlots<TSlot>>;
    TSlots Slots;
    std::size_t Mask = 0;
    int Shift = 64;
    std::size_t Count = 0;
    std::uint32_t Generation = 1;
};
