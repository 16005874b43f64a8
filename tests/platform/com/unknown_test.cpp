/*
 * Tests reference counting, interface lookup and module lock counting of COM objects built on
 * ComObject and held through ComPtr. CBoth implements two small interfaces and reports its
 * destruction through a flag that belongs to the test. Each test creates one object, takes and
 * drops references to it, and compares RefCount with the number of pointers then alive.
 */
#include <gtest/gtest.h>

#include "platform/com/unknown.h"

namespace {

using plat::com::ComObject;
using plat::com::ComPtr;

class IFirst : public IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{A0000000-0000-0000-0000-000000000001}");
  virtual int First() = 0;
};
class ISecond : public IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{A0000000-0000-0000-0000-000000000002}");
  virtual int Second() = 0;
};
constexpr IID kIidNeverImplemented = plat::com::Guid("{A0000000-0000-0000-0000-0000000000FF}");

class CBoth : public ComObject<CBoth, IFirst, ISecond> {
 public:
  explicit CBoth(bool* destroyed) : destroyed_(destroyed) {}
  ~CBoth() override { *destroyed_ = true; }
  int First() override { return 1; }
  int Second() override { return 2; }

 private:
  // Borrowed. The destructor writes through it, so the tests declare the flag before the pointers
  // that keep the object alive.
  bool* destroyed_;
};

TEST(ComObject, QueryInterfaceCountsReferencesAndKeepsIdentity) {
  bool destroyed = false;
  const LONG locksBefore = plat::com::ModuleLockCount();
  {
    ComPtr<CBoth> object = plat::com::MakeObject<CBoth>(&destroyed);
    EXPECT_EQ(object->RefCount(), 1u);
    EXPECT_EQ(plat::com::ModuleLockCount(), locksBefore + 1);

    ComPtr<ISecond> second = object.As<ISecond>();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Second(), 2);
    ComPtr<IFirst> first = second.As<IFirst>();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->First(), 1);
    EXPECT_EQ(object->RefCount(), 3u);

    // Identity: IUnknown from either interface is one pointer.
    ComPtr<IUnknown> fromFirst = first.As<IUnknown>();
    ComPtr<IUnknown> fromSecond = second.As<IUnknown>();
    EXPECT_EQ(fromFirst.Get(), fromSecond.Get());

    // Starts non-null so that the null check below proves the failed query cleared it.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(object->QueryInterface(kIidNeverImplemented, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(object->QueryInterface(IFirst::kIid, nullptr), E_POINTER);
    // object, second, first, fromFirst and fromSecond hold one reference each; the two failed
    // queries added none.
    EXPECT_EQ(object->RefCount(), 5u);
    EXPECT_FALSE(destroyed);
  }
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(plat::com::ModuleLockCount(), locksBefore);
}

TEST(ComObject, ComPtrMovesWithoutCountingAndAdoptsOutParameters) {
  bool destroyed = false;
  ComPtr<CBoth> a = plat::com::MakeObject<CBoth>(&destroyed);
  ComPtr<CBoth> b = std::move(a);
  EXPECT_FALSE(a);
  EXPECT_EQ(b->RefCount(), 1u);
  ComPtr<IFirst> first;
  ASSERT_EQ(b->QueryInterface(IFirst::kIid, first.ReceiveVoid()), S_OK);
  EXPECT_EQ(b->RefCount(), 2u);
  // Drops the count from 2 to 1, so the Reset below releases the last reference.
  first = nullptr;
  b.Reset();
  EXPECT_TRUE(destroyed);
}

}  // namespace
