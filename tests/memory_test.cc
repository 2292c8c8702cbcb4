// Memory that runs out, with the program's own allocation functions linked
// in, provoked by an allocation no system can grant.

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>

#include "app/run.h"
#include "failure/exceptions.h"
#include "fake/platform-fake.h"

// The C library's malloc, answering as C allows it to: a request for no
// bytes gives no memory. Here, unlike on the system, the program's own
// allocation functions must make something of such a request themselves.
// The sanitizers' run-time brings an allocator of its own, which must not
// be mixed with the C library's.
#if !defined(__SANITIZE_ADDRESS__)
#define MATICE_ZERO_SIZE_MALLOC_GIVES_NOTHING 1
extern "C" void* __libc_malloc(std::size_t size);  // NOLINT(bugprone-reserved-identifier)
extern "C" void* malloc(std::size_t size) { return size == 0 ? nullptr : __libc_malloc(size); }
#endif

namespace {

using fake::Fake;

// More than half of any address space, which no C library grants on a
// 32-bit machine or a 64-bit one (no object may be larger than PTRDIFF_MAX):
// read at run time, so that no compiler sees the request is impossible.
volatile std::size_t Impossible = SIZE_MAX / 2 + 1;

void* volatile Kept = nullptr;

class MemoryTest : public testing::Test {
 protected:
  void SetUp() override { fake::Reset(); }
};

TEST_F(MemoryTest, OrdinaryAllocationsSucceed) {
#ifndef MATICE_ZERO_SIZE_MALLOC_GIVES_NOTHING
  GTEST_SKIP() << "under the sanitizers every malloc gives memory, so a request for none "
                  "cannot show what the allocation functions do";
#endif
  SetUpExceptionRoute();
  const auto allocations = [] {
    void* single = ::operator new(64);
    void* empty = ::operator new[](0);  // a request for nothing still gives a place of its own
    EXPECT_NE(single, nullptr);
    EXPECT_NE(empty, nullptr);
    EXPECT_NE(single, empty);
    ::operator delete(single);
    ::operator delete[](empty);
  };
  EXPECT_EQ(fake::ExitCodeOf(allocations), std::nullopt);
  EXPECT_TRUE(Fake.calls.empty());
}

TEST_F(MemoryTest, FailedAllocationIsReportedAsTheOneOutOfMemory) {
  SetUpExceptionRoute();
  const EOutOfMemory* instance = OutOfMemory();
  EXPECT_EQ(fake::ExitCodeOf([] { Kept = ::operator new(Impossible); }), 1);
  EXPECT_EQ(fake::ReportedMessage(), "Out of memory");
  EXPECT_TRUE(Fake.WrittenTo(fake::ErrorHandle).starts_with("Exception EOutOfMemory in module "));
  ASSERT_EQ(Fake.positionsAsked.size(), 1u);
  EXPECT_NE(Fake.positionsAsked[0], nullptr);
  EXPECT_EQ(Fake.positionsAsked[0], instance->Position());
}

TEST_F(MemoryTest, StartUpSetsUpTheRoute) {
  // Reset leaves the route removed, as before the run: only StartUp sets it.
  StartUp();
  EXPECT_EQ(fake::ExitCodeOf([] { Kept = ::operator new(Impossible); }), 1);
  EXPECT_EQ(fake::ReportedMessage(), "Out of memory");
}

TEST_F(MemoryTest, FailedArrayAllocationDuringStartUpIsRunError203) {
  EXPECT_EQ(fake::ExitCodeOf([] { Kept = ::operator new[](Impossible); }), 203);
  const std::string written = Fake.WrittenTo(fake::OutputHandle);
  // The 29 characters of the report (its address as eight digits), then CR LF.
  const std::string start = "Runtime error 203 at ";
  EXPECT_EQ(written.substr(0, start.size()), start);
  EXPECT_EQ(written.size(), start.size() + 8 + 2);
  EXPECT_TRUE(Fake.WrittenTo(fake::ErrorHandle).empty());
}

}  // namespace
