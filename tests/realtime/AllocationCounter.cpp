// SPDX-License-Identifier: GPL-3.0-or-later
// Counting replacements of the allocation functions and of the blocking mutex lock.
//
// The C library exports its allocator under __libc_* names, so the replacements below forward
// to it and every block, whoever allocated it, is freed by the same allocator. The replacements
// count only on a thread whose scope is open, through initial-exec thread-locals of the program
// itself (reading them never allocates).

#include "realtime/AllocationCounter.h"

#include <pthread.h>

#include <cerrno>
#include <cstddef>
#include <new>

// Forwarding from the replacement malloc to malloc itself would call the replacement again, so
// every C allocation function below forwards to these __libc_* entry points, which reach the C
// library's allocator directly.
extern "C"
{
    void* __libc_malloc (size_t size);
    void __libc_free (void* p);
    void* __libc_calloc (size_t count, size_t size);
    void* __libc_realloc (void* p, size_t size);
    void* __libc_memalign (size_t alignment, size_t size);
    // The C library's own mutex functions, exported only as versioned aliases.
    int tavoRealMutexLock (pthread_mutex_t* mutex);
    // Each replacement lock function calls one of these two names, which the .symver lines below
    // bind to the library's own lock functions rather than to the replacements defined in this
    // file.
    int tavoRealMutexTryLock (pthread_mutex_t* mutex);
}
// Binds the local name to the library's versioned symbol, so the replacement pthread_mutex_lock
// forwards to the real lock instead of calling itself.
__asm__(".symver tavoRealMutexLock,__pthread_mutex_lock@GLIBC_2.2.5");
__asm__(".symver tavoRealMutexTryLock,__pthread_mutex_trylock@GLIBC_2.2.5");

namespace
{
// Every counter is per thread: a call on another thread increments that thread's copy, which stays
// untouched while its own counting flag is false.
#define TAVO_TLS __attribute__ ((tls_model ("initial-exec"))) thread_local

// False on every thread until an AllocationScope opens there, so allocations made during static
// initialisation and on other threads are never counted.
TAVO_TLS bool counting = false;
TAVO_TLS long long newCalls = 0;
TAVO_TLS long long deleteCalls = 0;
TAVO_TLS long long mallocCalls = 0;
TAVO_TLS long long freeCalls = 0;
TAVO_TLS long long mutexLocks = 0;
TAVO_TLS long long mutexTryLocks = 0;

// Increments the calling thread's counter only while that thread's scope is open.
inline void count (long long& counter) noexcept
{
    if (counting)
        ++counter;
}

// The call is counted before anything can fail, so a new that throws still counts once. A size of
// 0 becomes 1 so that the call returns a non-null block. The plain forms pass alignment 0 and
// always take __libc_malloc. The test's alignas (64) Wide asks for 64, and where alignof
// (std::max_align_t) is 16 that goes to __libc_memalign.
void* allocateForNew (std::size_t size, std::size_t alignment)
{
    count (newCalls);
    if (size == 0)
        size = 1;
    void* p = alignment > alignof (std::max_align_t) ? __libc_memalign (alignment, size) : __libc_malloc (size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

// The nothrow forms reuse the throwing path and turn its bad_alloc into nullptr. A failed nothrow
// new therefore still adds one to newCalls.
void* allocateForNewNoThrow (std::size_t size, std::size_t alignment) noexcept
{
    try
    {
        return allocateForNew (size, alignment);
    }
    catch (...)
    {
        return nullptr;
    }
}

// Every delete form ends here and ignores any size or alignment it was given, because __libc_free
// releases a block from either malloc or memalign.
void freeForDelete (void* p) noexcept
{
    count (deleteCalls);
    __libc_free (p);
}
} // namespace

namespace zoral::test
{
// Resets the calling thread's counters before opening the gate, so counts() covers only this
// scope. A second scope on the same thread would zero the first one's counts.
AllocationScope::AllocationScope() noexcept
{
    newCalls = deleteCalls = mallocCalls = freeCalls = mutexLocks = mutexTryLocks = 0;
    counting = true;
}

// Only closes the gate. The values stay until the next scope on this thread resets them.
AllocationScope::~AllocationScope()
{
    counting = false;
}

// Reads the counters of whichever thread calls it, not those of the thread that built the scope.
AllocationCounts AllocationScope::counts() const noexcept
{
    return {newCalls, deleteCalls, mallocCalls, freeCalls, mutexLocks, mutexTryLocks};
}
} // namespace zoral::test

//==================================================================================================
// C allocation functions

extern "C"
{
    void* malloc (size_t size)
    {
        count (mallocCalls);
        return __libc_malloc (size);
    }

    // A free (nullptr) counts too.
    void free (void* p)
    {
        count (freeCalls);
        __libc_free (p);
    }

    // Counted as one allocation, whatever its element count.
    void* calloc (size_t n, size_t size)
    {
        count (mallocCalls);
        return __libc_calloc (n, size);
    }

    // Each realloc counts once in mallocCalls, whether it grows, shrinks or moves the block. The
    // counter test expects malloc, calloc, realloc and posix_memalign to add up to 4.
    void* realloc (void* p, size_t size)
    {
        count (mallocCalls);
        return __libc_realloc (p, size);
    }

    void* memalign (size_t alignment, size_t size)
    {
        count (mallocCalls);
        return __libc_memalign (alignment, size);
    }

    // Forwarded to __libc_memalign with the caller's alignment as it is.
    void* aligned_alloc (size_t alignment, size_t size)
    {
        count (mallocCalls);
        return __libc_memalign (alignment, size);
    }

    void* valloc (size_t size)
    {
        count (mallocCalls);
        return __libc_memalign (4096, size);
    }

    // Counted before validation, so a rejected call still counts. The alignment must be a power of
    // two no smaller than a pointer. 64 passes because 64 & 63 == 0. 48 fails because 48 & 47 ==
    // 32, and then the call returns EINVAL with *out left untouched.
    int posix_memalign (void** out, size_t alignment, size_t size)
    {
        count (mallocCalls);
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        void* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *out = p;
        return 0;
    }

    // Counts every blocking lock on the thread, including those taken by std::mutex and other
    // library code.
    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        count (mutexLocks);
        return tavoRealMutexLock (mutex);
    }

    // Counted separately from mutexLocks, so a test can allow a lock that is only tried and still
    // forbid one that waits.
    int pthread_mutex_trylock (pthread_mutex_t* mutex)
    {
        count (mutexTryLocks);
        return tavoRealMutexTryLock (mutex);
    }
}

//==================================================================================================
// C++ allocation functions

void* operator new (std::size_t size)
{
    // The plain and array forms pass alignment 0, which keeps them on the malloc path.
    return allocateForNew (size, 0);
}
void* operator new[] (std::size_t size)
{
    return allocateForNew (size, 0);
}
// The aligned forms carry the requested alignment through to the memalign path when it exceeds
// max_align_t.
void* operator new (std::size_t size, std::align_val_t a)
{
    return allocateForNew (size, static_cast<std::size_t> (a));
}
void* operator new[] (std::size_t size, std::align_val_t a)
{
    return allocateForNew (size, static_cast<std::size_t> (a));
}
// Returns nullptr instead of throwing on failure.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateForNewNoThrow (size, 0);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateForNewNoThrow (size, 0);
}
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateForNewNoThrow (size, static_cast<std::size_t> (a));
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateForNewNoThrow (size, static_cast<std::size_t> (a));
}

// The sized and aligned deletes below forward to the same function, so each form adds one to
// deleteCalls.
void operator delete (void* p) noexcept
{
    freeForDelete (p);
}
void operator delete[] (void* p) noexcept
{
    freeForDelete (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    freeForDelete (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    freeForDelete (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    freeForDelete (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    freeForDelete (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    freeForDelete (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    freeForDelete (p);
}
// The runtime calls the nothrow deletes when a constructor throws inside a nothrow new-expression.
// Those calls are counted like any other delete.
void operator delete (void* p, const std::nothrow_t&) noexcept
{
    freeForDelete (p);
}
void operator delete[] (void* p, const std::nothrow_t&) noexcept
{
    freeForDelete (p);
}
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    freeForDelete (p);
}
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    freeForDelete (p);
}
