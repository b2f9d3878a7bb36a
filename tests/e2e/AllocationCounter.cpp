/*
 * Replaces malloc, calloc, realloc, memalign, aligned_alloc and posix_memalign for the whole
 * process. Each counts a call while counting is on, then forwards to the C library's __libc_ entry
 * points; free forwards uncounted. startCounting zeroes the count before enabling; stopCounting
 * disables, then reads.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstddef>

extern "C"
{
    // Reaching these internal entry points lets the replacements allocate without calling
    // themselves.
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);
}

namespace
{

std::atomic<bool> counting{false};
std::atomic<long> count{0};

void noteAllocation()
{
    // Relaxed ordering suffices: only the total matters, read after counting is off.
    if (counting.load (std::memory_order_relaxed))
        count.fetch_add (1, std::memory_order_relaxed);
}

} // namespace

namespace shimbridge::test::allocations
{

void startCounting()
{
    // Zeroing before enabling keeps a previous run's calls out.
    count = 0;
    counting = true;
}

long stopCounting()
{
    counting = false;
    return count.load();
}

} // namespace shimbridge::test::allocations

extern "C"
{
    void* malloc (size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, size_t size)
    {
        // Counted for any size, including shrinks.
        noteAllocation();
        return __libc_realloc (pointer, size);
    }

    void* memalign (size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        noteAllocation();
        // aligned_alloc reuses memalign.
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        noteAllocation();
        *result = __libc_memalign (alignment, size);
        // A null result is success only for size zero.
        return *result != nullptr || size == 0 ? 0 : 12 /* ENOMEM */;
    }

    void free (void* pointer)
    {
        // Frees are not counted, so the result is allocation calls, not live blocks.
        __libc_free (pointer);
    }
}
