// The owning wrappers of win/handles.h where they do more than hold.
#include "win/handles.h"

#include <gtest/gtest.h>

namespace {

bool IsOpen(HANDLE h) {
  DWORD flags = 0;
  return GetHandleInformation(h, &flags) != 0;
}

TEST(UniqueResource, TakingTheHeldValueAgainKeepsItOpen) {
  win::UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(event);
  const HANDLE raw = event.get();
  event.reset(event.get());
  EXPECT_EQ(event.get(), raw);
  EXPECT_TRUE(IsOpen(raw));
  EXPECT_TRUE(SetEvent(raw));

  win::UniqueHandle other(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  const HANDLE second = other.get();
  event = std::move(other);  // the first goes, the second is kept
  EXPECT_FALSE(IsOpen(raw));
  EXPECT_TRUE(IsOpen(second));
  event.reset();
  EXPECT_FALSE(IsOpen(second));
}

}  // namespace
