// The one-at-a-time guard: its name, taking it, finding it taken, and a
// name another program made first.
#include "package/instance_lock_win.h"

#include <gtest/gtest.h>
#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <thread>

#include "win/handles.h"

namespace {

using setup::InstanceLock;
using setup::InstanceLockState;

setup::SetupConfig Product(const char* vendor, const char* folder) {
  setup::SetupConfig c;
  c.SetText(setup::field::kVendorName, vendor);
  c.SetText(setup::field::kFolderName, folder);
  return c;
}

// What another thread (as another program would) finds.
InstanceLockState TakenElsewhere(const setup::SetupConfig& product) {
  InstanceLockState state = InstanceLockState::kUnguarded;
  std::thread([&] { state = InstanceLock::Take(product).state(); }).join();
  return state;
}

TEST(InstanceLock, ItsNameIsTheProductsWhateverTheLetterCase) {
  const std::wstring name = setup::InstanceLockName(Product("Zentak", "TAVRO-X"));
  EXPECT_EQ(name.substr(0, 13), L"Global\\setup-");
  EXPECT_EQ(name.size(), 13u + 64u);
  EXPECT_EQ(name.find_first_not_of(L"0123456789abcdef", 13), std::wstring::npos);
  EXPECT_EQ(setup::InstanceLockName(Product("ZENTAK", "tavro-x")), name);
  EXPECT_NE(setup::InstanceLockName(Product("Zentak", "TAVRO-Y")), name);
  EXPECT_NE(setup::InstanceLockName(Product("青岚", "星")), setup::InstanceLockName(Product("青", "岚星")));
}

TEST(InstanceLock, OneHoldsItUntilItGoes) {
  const setup::SetupConfig product = Product("TestVendor", "TAVRO-X");
  {
    const InstanceLock lock = InstanceLock::Take(product);
    EXPECT_EQ(lock.state(), InstanceLockState::kTaken);
    EXPECT_TRUE(lock.held());
    EXPECT_EQ(TakenElsewhere(product), InstanceLockState::kBusy);
    // Another product is not held up.
    EXPECT_EQ(TakenElsewhere(Product("TestVendor", "TAVRO-Y")), InstanceLockState::kTaken);
  }
  EXPECT_EQ(TakenElsewhere(product), InstanceLockState::kTaken);
}

// A program that ended while holding it (a crash) leaves it to the next.
TEST(InstanceLock, ALockLeftByAProgramThatEndedIsTaken) {
  const setup::SetupConfig product = Product("TestVendor", "Abandoned");
  std::unique_ptr<InstanceLock> left;
  std::thread([&] { left = std::make_unique<InstanceLock>(InstanceLock::Take(product)); }).join();
  ASSERT_EQ(left->state(), InstanceLockState::kTaken);  // and its thread has ended owning it
  EXPECT_EQ(TakenElsewhere(product), InstanceLockState::kTaken);
}

// A name that a program of a user made first, with an owner of its own:
// passed over, so that no user can hold up every installation.
TEST(InstanceLock, ANameSquattedByAnotherOwnerLeavesTheRunUnguarded) {
  const setup::SetupConfig product = Product("TestVendor", "Squatted");
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // Owned by Users, as no program of ours makes it.
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:BUD:(A;;GA;;;WD)", SDDL_REVISION_1,
                                                                   &descriptor, nullptr));
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
  const win::UniqueHandle squatter(CreateMutexW(&attributes, TRUE, setup::InstanceLockName(product).c_str()));
  LocalFree(descriptor);
  ASSERT_TRUE(squatter);
  const InstanceLock lock = InstanceLock::Take(product);
  EXPECT_EQ(lock.state(), InstanceLockState::kUnguarded);
  EXPECT_FALSE(lock.held());
}

}  // namespace
