#pragma once
// StableList: the container the record model keeps its fields and subfields
// in (see record_model.h).
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

// An ordered list of objects that keep their address for their whole life
// (the fields of a record, the subfields of a field).  The objects are made
// in blocks owned by the list and the order is an array of pointers to them;
// a list given its size in advance (reserve on an empty list, a copy) holds
// both in one allocation.  The slot of a removed object is used again.  The
// order array keeps free entries at both ends, and an insertion or removal
// moves the shorter side of the list: adding at either end, or at one place
// again and again (fields arriving in descending tag order land right after
// the leader), moves almost nothing.
template <class T>
class StableList {
public:
    StableList() noexcept = default;
    StableList(const StableList& other);  // deep
    StableList(StableList&& other) noexcept { steal(other); }
    StableList& operator=(StableList&& other) noexcept;
    StableList& operator=(const StableList&) = delete;
    ~StableList() { reset(); }

    int size() const noexcept { return m_size; }
    T& at(int i) const noexcept { return *m_order[i]; }
    T* const* begin() const noexcept { return m_order; }
    T* const* end() const noexcept { return m_order + m_size; }

    // Makes a new object from args (braced initialisation) and puts it at
    // position `at` (0 to size()).
    template <class... Args>
    T* insert(int at, Args&&... args);
    // Removes and destroys the object at position `at`.
    void erase(int at) noexcept;
    // Room for n more objects without a further allocation.
    void reserve(int n);
    // Reorders the objects (a stable sort by `less` on them).
    template <class Less>
    void stableSort(Less less);

private:
    struct Block {
        Block* next;
        std::size_t capacity;
        std::size_t used;
    };
    static constexpr std::size_t kHeader = (sizeof(Block) + alignof(T) - 1) / alignof(T) * alignof(T);
    static T* slot(Block* b, std::size_t i) {
        return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(b) + kHeader) + i;
    }
    void steal(StableList& other) noexcept;
    void reset() noexcept;  // destroys every object and frees all memory
    void* takeSlot();
    void addBlock(std::size_t count, std::size_t orderEntries);
    void growOrder(std::size_t capacity, std::size_t front);
    void moveOrder(int front);
    T** orderBase() const noexcept { return m_order - m_front; }

    T** m_order = nullptr;       // the objects in order (m_front entries into the order array)
    int m_size = 0;
    int m_front = 0;             // free entries of the order array before m_order
    int m_capacity = 0;          // entries of the order array, free ones included
    bool m_orderOwned = false;   // the order array is an allocation of its own (not inside a block)
    Block* m_blocks = nullptr;   // newest first; only the newest can have unused slots
    void* m_free = nullptr;      // slots of removed objects, each holding the next one's address
    int m_freeCount = 0;
};

// ---------------------------------------------------------------------------
// Members

template <class T>
StableList<T>::StableList(const StableList& other) {
    if (other.m_size == 0) return;
    try {
        reserve(other.m_size);
        for (const T* object : other) insert(m_size, *object);
    } catch (...) {
        reset();
        throw;
    }
}

template <class T>
StableList<T>& StableList<T>::operator=(StableList&& other) noexcept {
    if (this != &other) {
        reset();
        steal(other);
    }
    return *this;
}

template <class T>
void StableList<T>::steal(StableList& other) noexcept {
    m_order = other.m_order;
    m_size = other.m_size;
    m_front = other.m_front;
    m_capacity = other.m_capacity;
    m_orderOwned = other.m_orderOwned;
    m_blocks = other.m_blocks;
    m_free = other.m_free;
    m_freeCount = other.m_freeCount;
    other.m_order = nullptr;
    other.m_size = other.m_front = other.m_capacity = other.m_freeCount = 0;
    other.m_orderOwned = false;
    other.m_blocks = nullptr;
    other.m_free = nullptr;
}

template <class T>
void StableList<T>::reset() noexcept {
    for (int i = 0; i < m_size; ++i) m_order[i]->~T();
    if (m_orderOwned) ::operator delete(orderBase());
    while (m_blocks) {
        Block* next = m_blocks->next;
        ::operator delete(m_blocks);
        m_blocks = next;
    }
    m_order = nullptr;
    m_size = m_front = m_capacity = m_freeCount = 0;
    m_orderOwned = false;
    m_free = nullptr;
}

// A block of `count` objects; with orderEntries, the order array of the list
// follows the slots in the same allocation.
template <class T>
void StableList<T>::addBlock(std::size_t count, std::size_t orderEntries) {
    static_assert(sizeof(T) >= sizeof(void*) && alignof(T) <= alignof(std::max_align_t) &&
                  alignof(T) % alignof(T*) == 0 && sizeof(T) % alignof(T*) == 0);
    auto* b = static_cast<Block*>(::operator new(kHeader + count * sizeof(T) + orderEntries * sizeof(T*)));
    b->next = m_blocks;
    b->capacity = count;
    b->used = 0;
    m_blocks = b;
    if (orderEntries) {
        T** order = reinterpret_cast<T**>(slot(b, count));
        if (m_size) std::memcpy(order, m_order, size_t(m_size) * sizeof(T*));
        if (m_orderOwned) ::operator delete(orderBase());
        m_order = order;
        m_front = 0;
        m_capacity = int(orderEntries);
        m_orderOwned = false;
    }
}

// A new order array of `capacity` entries with the objects `front` entries in.
template <class T>
void StableList<T>::growOrder(std::size_t capacity, std::size_t front) {
    auto** base = static_cast<T**>(::operator new(capacity * sizeof(T*)));
    if (m_size) std::memcpy(base + front, m_order, size_t(m_size) * sizeof(T*));
    if (m_orderOwned) ::operator delete(orderBase());
    m_order = base + front;
    m_front = int(front);
    m_capacity = int(capacity);
    m_orderOwned = true;
}

// Moves the objects inside the order array so that `front` entries are free
// before them.
template <class T>
void StableList<T>::moveOrder(int front) {
    T** to = orderBase() + front;
    if (m_size) std::memmove(to, m_order, size_t(m_size) * sizeof(T*));
    m_order = to;
    m_front = front;
}

template <class T>
void* StableList<T>::takeSlot() {
    if (m_free) {
        void* p = m_free;
        m_free = *static_cast<void**>(p);
        --m_freeCount;
        return p;
    }
    if (!m_blocks || m_blocks->used == m_blocks->capacity)
        addBlock(m_blocks ? std::min<std::size_t>(m_blocks->capacity * 2, 256) : 4, 0);
    return slot(m_blocks, m_blocks->used++);
}

template <class T>
void StableList<T>::reserve(int n) {
    if (n <= 0) return;
    if (!m_blocks && !m_order) {
        addBlock(size_t(n), size_t(n));  // objects and order together
        return;
    }
    if (m_size + n > m_capacity) growOrder(size_t(std::max(m_size + n, m_capacity * 2)), 0);
    const std::size_t room = (m_blocks ? m_blocks->capacity - m_blocks->used : 0) + size_t(m_freeCount);
    if (room < size_t(n)) addBlock(size_t(n) - room, 0);
}

template <class T>
template <class... Args>
T* StableList<T>::insert(int at, Args&&... args) {
    // The objects before `at` move one entry towards the front, or those from
    // `at` on one entry towards the back: whichever are fewer.  When that
    // side has no free entry, the free entries are shared out between the two
    // sides again (half each), or the array grows with all of them on that
    // side; either way a long run of insertions on one side moves each
    // object a few times only.
    const bool toFront = at < m_size - at;
    const int free = m_capacity - m_size;
    if (free == 0) {
        const int capacity = std::max(4, m_capacity * 2);
        growOrder(size_t(capacity), toFront ? size_t(capacity - m_size) : 0);
    } else if (toFront ? m_front == 0 : m_front == free) {
        moveOrder(toFront ? (free + 1) / 2 : free / 2);
    }
    void* p = takeSlot();
    T* object;
    try {
        object = new (p) T{std::forward<Args>(args)...};
    } catch (...) {
        *static_cast<void**>(p) = m_free;
        m_free = p;
        ++m_freeCount;
        throw;
    }
    if (toFront) {
        std::memmove(m_order - 1, m_order, size_t(at) * sizeof(T*));
        --m_order;
        --m_front;
    } else if (at < m_size) {
        std::memmove(m_order + at + 1, m_order + at, size_t(m_size - at) * sizeof(T*));
    }
    m_order[at] = object;
    ++m_size;
    return object;
}

template <class T>
void StableList<T>::erase(int at) noexcept {
    T* object = m_order[at];
    if (at < m_size - 1 - at) {
        std::memmove(m_order + 1, m_order, size_t(at) * sizeof(T*));
        ++m_order;
        ++m_front;
    } else {
        std::memmove(m_order + at, m_order + at + 1, size_t(m_size - at - 1) * sizeof(T*));
    }
    --m_size;
    object->~T();
    *reinterpret_cast<void**>(object) = m_free;
    m_free = object;
    ++m_freeCount;
}

template <class T>
template <class Less>
void StableList<T>::stableSort(Less less) {
    std::stable_sort(m_order, m_order + m_size, [&](const T* a, const T* b) { return less(*a, *b); });
}
