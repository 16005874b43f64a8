#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/property_bag.h"

namespace {

using plat::com::ComPtr;
using plat::com::MemoryPropertyBag;
using plat::com::Variant;

class CErrorLog : public plat::com::ComObject<CErrorLog, IErrorLog> {
 public:
  HRESULT AddError(const OLECHAR* name, EXCEPINFO* info) override {
    errors.emplace_back(name, info->scode);
    return S_OK;
  }
  std::vector<std::pair<std::u16string, SCODE>> errors;
};

// A saved object as a host sees it: two numbers and a text.
class CPersisted : public plat::com::ComObject<CPersisted, IPersistPropertyBag> {
 public:
  HRESULT GetClassID(CLSID* clsid) override { *clsid = GUID_NULL; return S_OK; }
  HRESULT InitNew() override { stretch = 0; mode = 0; return S_OK; }
  HRESULT Load(IPropertyBag* bag, IErrorLog* log) override {
    Variant v;
    v.vt = VT_I4;
    if (SUCCEEDED(bag->Read(u"Stretch", &v, log))) stretch = v.lVal;
    Variant m;
    if (SUCCEEDED(bag->Read(u"ClientPullingMode", &m, log)) && m.vt == VT_I2) mode = m.iVal;
    return S_OK;
  }
  HRESULT Save(IPropertyBag* bag, BOOL, BOOL) override {
    if (HRESULT hr = bag->Write(u"Stretch", &static_cast<const VARIANT&>(Variant(stretch))); FAILED(hr)) return hr;
    return bag->Write(u"ClientPullingMode", &static_cast<const VARIANT&>(Variant(mode)));
  }
  int32_t stretch = 0;
  int16_t mode = 0;
};

TEST(MemoryPropertyBag, SaveThenLoadRestoresThroughTheInterfaces) {
  auto bag = plat::com::MakeObject<MemoryPropertyBag>();
  auto saved = plat::com::MakeObject<CPersisted>();
  saved->stretch = 1;
  saved->mode = 4;
  ComPtr<IPersistPropertyBag> persist = saved.As<IPersistPropertyBag>();
  ASSERT_EQ(persist->Save(bag.Get(), TRUE, TRUE), S_OK);
  EXPECT_EQ(bag->Names(), (std::vector<std::u16string>{u"Stretch", u"ClientPullingMode"}));

  auto loaded = plat::com::MakeObject<CPersisted>();
  ASSERT_EQ(loaded->Load(bag.Get(), nullptr), S_OK);
  EXPECT_EQ(loaded->stretch, 1);
  EXPECT_EQ(loaded->mode, 4);
}

TEST(MemoryPropertyBag, ReadConvertsToTheAskedTypeAndReportsFailures) {
  auto bag = plat::com::MakeObject<MemoryPropertyBag>();
  ASSERT_EQ(bag->Write(u"src", &static_cast<const VARIANT&>(Variant(u"rtsp://127.0.0.1/1"))), S_OK);
  ASSERT_EQ(bag->Write(u"Stretch", &static_cast<const VARIANT&>(Variant(u"1"))), S_OK);
  ASSERT_EQ(bag->Write(u"STRETCH", &static_cast<const VARIANT&>(Variant(u"2"))), S_OK);  // same property
  EXPECT_EQ(bag->Names(), (std::vector<std::u16string>{u"src", u"Stretch"}));

  auto log = plat::com::MakeObject<CErrorLog>();
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  ASSERT_EQ(bag->Read(u"stretch", &v, log.Get()), S_OK);
  EXPECT_EQ(v.vt, VT_I4);
  EXPECT_EQ(v.lVal, 2);

  Variant stored;  // VT_EMPTY: the stored type
  ASSERT_EQ(bag->Read(u"src", stored.Receive(), log.Get()), S_OK);
  EXPECT_EQ(stored.Text(), u"rtsp://127.0.0.1/1");

  Variant number;
  number.vt = VT_I2;
  EXPECT_EQ(bag->Read(u"src", &number, log.Get()), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(number.vt, VT_EMPTY);
  Variant missing;
  EXPECT_EQ(bag->Read(u"Division", &missing, log.Get()), E_INVALIDARG);
  ASSERT_EQ(log->errors.size(), 2u);
  EXPECT_EQ(log->errors[0], (std::pair<std::u16string, SCODE>{u"src", DISP_E_TYPEMISMATCH}));
  EXPECT_EQ(log->errors[1], (std::pair<std::u16string, SCODE>{u"Division", E_INVALIDARG}));
}

TEST(MemoryPropertyBag, AFailingNameStopsASaveAndStoresNothing) {
  auto bag = plat::com::MakeObject<MemoryPropertyBag>();
  bag->FailWritesOf(u"clientpullingmode", STG_E_WRITEFAULT);
  auto object = plat::com::MakeObject<CPersisted>();
  EXPECT_EQ(object->Save(bag.Get(), TRUE, TRUE), STG_E_WRITEFAULT);
  EXPECT_EQ(bag->WriteCount(), 1);
  EXPECT_NE(bag->Find(u"Stretch"), nullptr);
  EXPECT_EQ(bag->Find(u"ClientPullingMode"), nullptr);
}

}  // namespace
