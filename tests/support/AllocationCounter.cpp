#include "tests/support/AllocationCounter.h"

#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
extern "C" void __sanitizer_print_stack_trace();
#endif

namespace gravik::test
{
namespace
{
thread_local int armedDepth = 0;
thread_local std::size_t allocations = 0;
thread_local std::size_t allocatedBytes = 0;
thread_local bool reporting = false;

/** GRAVIK_ALLOCATION_STACKS=1 prints the stack of every counted allocation (sanitizer builds), to
    find where an audio path allocates. */
bool stacksWanted()
{
    static const bool wanted = []
    {
        const char* value = std::getenv ("GRAVIK_ALLOCATION_STACKS");
        return value != nullptr && value[0] == '1';
    }();
    return wanted;
}
} // namespace

void noteAllocation (std::size_t bytes) noexcept
{
    if (armedDepth > 0)
    {
        ++allocations;
        allocatedBytes += bytes;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        if (!reporting && stacksWanted())
        {
            reporting = true;
            __sanitizer_print_stack_trace();
            reporting = false;
        }
#endif
    }
}

ScopedAllocationCounter::ScopedAllocationCounter() : startCount (allocations), startBytes (allocatedBytes)
{
    ++armedDepth;
}
ScopedAllocationCounter::~ScopedAllocationCounter() { --armedDepth; }
std::size_t ScopedAllocationCounter::count() const { return allocations - startCount; }
std::size_t ScopedAllocationCounter::bytes() const { return allocatedBytes - startBytes; }
} // namespace gravik::test

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Under AddressSanitizer or ThreadSanitizer the runtime owns malloc (one interposed here would run
// before the runtime is up); its hooks see every allocation, new included.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                          void (*) (const volatile void*));
namespace
{
void onMalloc (const volatile void*, std::size_t size) { gravik::test::noteAllocation (size); }
void onFree (const volatile void*) {}
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onMalloc, onFree);
} // namespace
#else
// Without a sanitizer we interpose glibc's allocator directly.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);

    void* malloc (std::size_t size)
    {
        gravik::test::noteAllocation (size);
        return __libc_malloc (size);
    }

    void* calloc (std::size_t n, std::size_t size)
    {
        gravik::test::noteAllocation (n * size);
        return __libc_calloc (n, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        gravik::test::noteAllocation (size);
        return __libc_realloc (p, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        gravik::test::noteAllocation (size);
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** out, std::size_t alignment, std::size_t size)
    {
        gravik::test::noteAllocation (size);
        *out = __libc_memalign (alignment, size);
        return *out != nullptr ? 0 : 12;
    }
}
#endif

// Referenced from main so that this object, and with it the hooks above, is always linked.
namespace gravik::test
{
int allocationHooksLinked = 1;
}
