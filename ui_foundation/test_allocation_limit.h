// Makes large allocations fail on request, as they do under memory pressure,
// so tests can show that a reader reports the failure instead of letting
// std::bad_alloc escape.
//
// This header replaces the global operator new and delete: include it from
// exactly one .cc file of a test program.
#ifndef UI_FOUNDATION_TEST_ALLOCATION_LIMIT_H_
#define UI_FOUNDATION_TEST_ALLOCATION_LIMIT_H_

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>

namespace ui::test {

inline std::atomic<size_t> allocation_limit{std::numeric_limits<size_t>::max()};

// While alive, every single allocation through operator new of more than
// |bytes| throws std::bad_alloc.
class ScopedAllocationLimit {
 public:
  explicit ScopedAllocationLimit(size_t bytes) : previous_(allocation_limit.exchange(bytes)) {}
  ScopedAllocationLimit(const ScopedAllocationLimit&) = delete;
  ScopedAllocationLimit& operator=(const ScopedAllocationLimit&) = delete;
  ~ScopedAllocationLimit() { allocation_limit.store(previous_); }

 private:
  size_t previous_;
};

}  // namespace ui::test

void* operator new(size_t size) {
  if (size > ui::test::allocation_limit.load(std::memory_order_relaxed))
    throw std::bad_alloc();
  if (void* p = std::malloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

#endif  // UI_FOUNDATION_TEST_ALLOCATION_LIMIT_H_
