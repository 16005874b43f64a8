#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/dispatch_table.h"

namespace {

using plat::com::ComPtr;
using plat::com::DispatchImpl;
using plat::com::DispatchTable;
using plat::com::InvokeByName;
using plat::com::Variant;

// Two dual interfaces of one object, the second repeating members of the first.
class IMonitor : public IDispatch {
 public:
  static constexpr IID kIid = plat::com::Guid("{C0000000-0000-0000-0000-000000000001}");
  virtual HRESULT get_Stretch(int32_t* value) = 0;
  virtual HRESULT put_Stretch(int32_t value) = 0;
  virtual HRESULT SaveImage(BSTR path) = 0;
};
class IMonitor2 : public IDispatch {
 public:
  static constexpr IID kIid = plat::com::Guid("{C0000000-0000-0000-0000-000000000002}");
  virtual HRESULT get_Stretch(int32_t* value) = 0;
  virtual HRESULT put_Stretch(int32_t value) = 0;
  virtual HRESULT SaveImage(BSTR path) = 0;
  virtual HRESULT SaveImageEx2(int32_t key, BSTR path, VARIANT_BOOL name, int32_t* seconds, int16_t* millis) = 0;
  virtual HRESULT get_FrameRate(int32_t key, int16_t* fps) = 0;
  virtual HRESULT put_FrameRate(int32_t key, int16_t fps) = 0;
  virtual HRESULT Describe(double value, uint64_t address, BSTR* text) = 0;
  virtual HRESULT GetPeer(IDispatch** peer) = 0;
};

class CMonitor : public plat::com::ComObject<CMonitor, DispatchImpl<CMonitor, IMonitor>, DispatchImpl<CMonitor, IMonitor2>> {
 public:
  HRESULT get_Stretch(int32_t* value) override { *value = stretch; return S_OK; }
  HRESULT put_Stretch(int32_t value) override {
    if (value < 0) return S_FALSE;  // a refusal travels back as the call's result
    stretch = value;
    return S_OK;
  }
  HRESULT SaveImage(BSTR path) override {
    savedPath.assign(path, SysStringLen(path));
    return S_OK;
  }
  HRESULT SaveImageEx2(int32_t key, BSTR, VARIANT_BOOL name, int32_t* seconds, int16_t* millis) override {
    *seconds = key * 10 + (name == VARIANT_TRUE);
    *millis = 250;
    return S_OK;
  }
  HRESULT get_FrameRate(int32_t key, int16_t* fps) override { *fps = int16_t(key == 7 ? rate : 0); return S_OK; }
  HRESULT put_FrameRate(int32_t key, int16_t fps) override { if (key == 7) rate = fps; return S_OK; }
  HRESULT Describe(double value, uint64_t address, BSTR* text) override {
    const std::string s = std::to_string(int(value)) + "@" + std::to_string(address);
    const std::u16string w(s.begin(), s.end());
    *text = SysAllocString(w.c_str());
    return S_OK;
  }
  HRESULT GetPeer(IDispatch** peer) override {
    *peer = static_cast<IMonitor*>(this);
    AddRef();
    return S_OK;
  }

  static std::span<const plat::com::InterfaceEntry<CMonitor>> InterfaceTable();
  static const DispatchTable<CMonitor>& DispatchTableFor(std::type_identity<IMonitor>);
  static const DispatchTable<CMonitor>& DispatchTableFor(std::type_identity<IMonitor2>);

  int32_t stretch = 0;
  int16_t rate = 0;
  std::u16string savedPath;
};

using T = DispatchTable<CMonitor>;
const T kMonitorTable{"IMonitor", IMonitor::kIid, {
    T::Get<&CMonitor::get_Stretch>("Stretch", 0x10),
    T::Put<&CMonitor::put_Stretch>("Stretch", 0x10, "newVal"),
    T::Method<&CMonitor::SaveImage>("SaveImage", 0x4F, "bstrFullPath"),
}};
const T kMonitor2Table{"IMonitor2", IMonitor2::kIid, {
    T::Get<&CMonitor::get_Stretch>("Stretch", 0x10),
    T::Put<&CMonitor::put_Stretch>("Stretch", 0x10, "newVal"),
    T::Method<&CMonitor::SaveImage>("SaveImage", 0x4F, "bstrFullPath"),
    T::Method<&CMonitor::SaveImageEx2>("SaveImageEx2", 0x8A, "lKey,bstrFullPath,bName,pSecTime,pSecMiliTime"),
    T::Get<&CMonitor::get_FrameRate>("FrameRate", 0x57, "lKey,pVal"),
    T::Put<&CMonitor::put_FrameRate>("FrameRate", 0x57, "lKey,newVal"),
    T::Function<&CMonitor::Describe>("Describe", 0x90),
    T::Function<&CMonitor::GetPeer>("GetPeer", 0x91),
}};

std::span<const plat::com::InterfaceEntry<CMonitor>> CMonitor::InterfaceTable() {
  static const plat::com::InterfaceEntry<CMonitor> table[] = {
      plat::com::Entry<CMonitor, IMonitor>(),
      plat::com::Entry<CMonitor, IMonitor2>(),
      plat::com::Entry<CMonitor, IDispatch, IMonitor>(),
  };
  return table;
}
const DispatchTable<CMonitor>& CMonitor::DispatchTableFor(std::type_identity<IMonitor>) { return kMonitorTable; }
const DispatchTable<CMonitor>& CMonitor::DispatchTableFor(std::type_identity<IMonitor2>) { return kMonitor2Table; }

class DispatchTest : public ::testing::Test {
 protected:
  ComPtr<CMonitor> object = plat::com::MakeObject<CMonitor>();
  ComPtr<IMonitor2> second = object.As<IMonitor2>();
  IDispatch* first = object.As<IDispatch>().Get();  // kept alive by `object`
};

TEST_F(DispatchTest, BothInterfacesReachTheSameBodiesByName) {
  ASSERT_TRUE(second);
  EXPECT_EQ(plat::com::PutProperty(second.Get(), u"stretch", Variant(int32_t(3))), S_OK);
  Variant value;
  ASSERT_EQ(plat::com::GetProperty(first, u"STRETCH", &value), S_OK);
  EXPECT_EQ(value.vt, VT_I4);
  EXPECT_EQ(value.lVal, 3);
  // The default IDispatch is the first interface: it has no FrameRate.
  Variant args[] = {int32_t(7)};
  EXPECT_EQ(InvokeByName(first, u"FrameRate", DISPATCH_PROPERTYGET, args, &value), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(object->stretch, 3);
}

TEST_F(DispatchTest, ArgumentsAreCoercedToTheDeclaredTypes) {
  // Text to numbers, numbers to text, as a script host passes them.
  Variant put[] = {Variant(u"7"), Variant(u" 30 ")};
  ASSERT_EQ(InvokeByName(second.Get(), u"FrameRate", DISPATCH_PROPERTYPUT, put), S_OK);
  EXPECT_EQ(object->rate, 30);
  Variant path[] = {int32_t(42)};
  ASSERT_EQ(InvokeByName(second.Get(), u"SaveImage", DISPATCH_METHOD, path), S_OK);
  EXPECT_EQ(object->savedPath, u"42");
  Variant describe[] = {Variant(u"2.5"), Variant(int32_t(-1))}, text;
  // -1 does not fit the unsigned address: the second argument is named.
  UINT bad = 99;
  EXPECT_EQ(InvokeByName(second.Get(), u"Describe", DISPATCH_METHOD, describe, &text, &bad), DISP_E_OVERFLOW);
  EXPECT_EQ(bad, 1u);
  describe[1] = Variant::UI8(0x80000000ull);
  ASSERT_EQ(InvokeByName(second.Get(), u"describe", DISPATCH_METHOD | DISPATCH_PROPERTYGET, describe, &text), S_OK);
  EXPECT_EQ(text.Text(), u"2@2147483648");
  // A method's refusal comes back as its HRESULT.
  Variant negative[] = {int32_t(-4)};
  EXPECT_EQ(InvokeByName(second.Get(), u"Stretch", DISPATCH_PROPERTYPUT, negative), S_FALSE);
}

TEST_F(DispatchTest, CallErrorsNameTheirCause) {
  Variant result;
  UINT bad = 99;
  Variant one[] = {Variant(u"x")};
  EXPECT_EQ(InvokeByName(second.Get(), u"Stretch", DISPATCH_PROPERTYPUT, one, nullptr, &bad), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(bad, 0u);
  Variant three[] = {int32_t(1), Variant(u"p"), Variant(u"maybe")};
  bad = 99;
  int32_t seconds = 0;
  int16_t millis = 0;
  Variant five[] = {int32_t(1), Variant(u"p"), Variant(u"maybe"), Variant::ByRef(VT_I4, &seconds),
                    Variant::ByRef(VT_I2, &millis)};
  EXPECT_EQ(InvokeByName(second.Get(), u"SaveImageEx2", DISPATCH_METHOD, five, nullptr, &bad), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(bad, 2u);
  EXPECT_EQ(InvokeByName(second.Get(), u"SaveImageEx2", DISPATCH_METHOD, three), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(InvokeByName(second.Get(), u"SaveImage", DISPATCH_METHOD, {}), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(InvokeByName(second.Get(), u"NoSuchMember", DISPATCH_METHOD, {}), DISP_E_UNKNOWNNAME);
  // SaveImage has no property form; Describe cannot be put.
  EXPECT_EQ(InvokeByName(second.Get(), u"SaveImage", DISPATCH_PROPERTYGET, one, &result), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(InvokeByName(second.Get(), u"Describe", DISPATCH_PROPERTYPUT, one), DISP_E_MEMBERNOTFOUND);
  DISPPARAMS none;
  EXPECT_EQ(second->Invoke(0x7777, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(second->Invoke(0x10, IMonitor::kIid, 0, DISPATCH_PROPERTYGET, &none, nullptr, nullptr, nullptr),
            DISP_E_UNKNOWNINTERFACE);
  // A named argument that is not a put's value is refused.
  VARIANT arg = one[0];
  DISPID named = 5;
  DISPPARAMS withName{&arg, &named, 1, 1};
  EXPECT_EQ(second->Invoke(0x4F, IID_NULL, 0, DISPATCH_METHOD, &withName, nullptr, nullptr, nullptr),
            DISP_E_NONAMEDARGS);
}

TEST_F(DispatchTest, OutArgumentsAndResults) {
  // Exact references are written in place; a reference to a VARIANT receives the value.
  int32_t seconds = 0;
  Variant millis;
  Variant args[] = {int32_t(4), Variant(u"p.jpg"), true, Variant::ByRef(VT_I4, &seconds),
                    Variant::ByRef(VT_VARIANT, &millis)};
  ASSERT_EQ(InvokeByName(second.Get(), u"SaveImageEx2", DISPATCH_METHOD, args), S_OK);
  EXPECT_EQ(seconds, 41);
  EXPECT_EQ(millis.vt, VT_I2);
  EXPECT_EQ(millis.iVal, 250);

  // An interface result holds a reference for the caller; dropping the result releases it.
  const ULONG before = object->RefCount();
  Variant peer;
  ASSERT_EQ(InvokeByName(second.Get(), u"GetPeer", DISPATCH_METHOD, {}, &peer), S_OK);
  EXPECT_EQ(peer.vt, VT_DISPATCH);
  EXPECT_EQ(object->RefCount(), before + 1);
  peer = Variant();
  ASSERT_EQ(InvokeByName(second.Get(), u"GetPeer", DISPATCH_METHOD, {}, nullptr), S_OK);
  EXPECT_EQ(object->RefCount(), before);
  Variant describe[] = {1.0, Variant::UI8(2)};
  ASSERT_EQ(InvokeByName(second.Get(), u"Describe", DISPATCH_METHOD, describe, nullptr), S_OK);  // BSTR freed
}

TEST(DispatchTable, IdsAreCaseInsensitiveAndTheTableReadsAsATypeLibrary) {
  EXPECT_EQ(kMonitor2Table.IdOf(u"saveimageex2"), 0x8A);
  EXPECT_FALSE(kMonitor2Table.IdOf(u"SaveImageEx3"));
  EXPECT_EQ(kMonitor2Table.Check(), "");
  const std::string text = kMonitor2Table.Describe();
  EXPECT_NE(text.find("interface IMonitor2 : IDispatch {"), std::string::npos) << text;
  EXPECT_NE(text.find("[id(0x0000008A)] HRESULT SaveImageEx2([in] long lKey, [in] BSTR bstrFullPath, [in] "
                      "VARIANT_BOOL bName, [out] long* pSecTime, [out] short* pSecMiliTime);"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[id(0x00000057), propget] HRESULT FrameRate([in] long lKey, [out, retval] short* pVal);"),
            std::string::npos)
      << text;

  const T faulty{"IFaulty", IMonitor::kIid, {
      T::Get<&CMonitor::get_Stretch>("Stretch", 0x10),
      T::Get<&CMonitor::get_Stretch>("Stretch", 0x10),
      T::Put<&CMonitor::put_Stretch>("Stretch", 0x11),
      T::Method<&CMonitor::SaveImage>("SaveImage", 0x11),
  }};
  const std::string faults = faulty.Check();
  EXPECT_NE(faults.find("listed twice"), std::string::npos) << faults;
  EXPECT_NE(faults.find("has DISPIDs 0x10 and 0x11"), std::string::npos) << faults;
  EXPECT_NE(faults.find("DISPID 0x11 has two names"), std::string::npos) << faults;
}

}  // namespace
