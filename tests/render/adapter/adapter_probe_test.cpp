// The adapter classification from a source that lists what each case
// needs, then from this machine's EGL devices.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/gl/adapters.h"
#include "render/adapter_probe.h"

namespace vorn::render {
namespace {

constexpr uint32_t kIntel = 0x8086, kOther = 0x10DE;
constexpr uint64_t kMiB = 1024 * 1024, kGiB = 1024 * kMiB;
// Both bounds are exclusive for check 1: kLow and kHigh themselves give 0x01, while kLow + 1 and
// kHigh - 1 give 0x21.
constexpr uint64_t kLow = 1609039872, kHigh = 2038117171;

// Builds an adapter whose outputs are all true; a count of 0 stands for an adapter without
// outputs.
AdapterDescription Adapter(uint32_t vendor, const char* description, int outputs, uint64_t dedicated, uint64_t shared) {
  AdapterDescription a;
  a.vendorId = vendor;
  a.description = description;
  a.outputs.assign(size_t(outputs), true);
  a.dedicatedVideoMemory = dedicated;
  a.sharedSystemMemory = shared;
  return a;
}

// Stands in for the system's adapter list and counts loads and unloads, so a test can tell whether
// the probe closed what it opened.
class FakeSource : public CAdapterSource {
 public:
  LoadResult load = LoadResult::Loaded;
  // An empty list means that the enumeration worked and found nothing; nullopt means that the
  // enumeration itself failed.
  std::optional<std::vector<AdapterDescription>> adapters = std::vector<AdapterDescription>{};
  int loads = 0, unloads = 0;
  LoadResult Load() override {
    ++loads;
    return load;
  }
  std::optional<std::vector<AdapterDescription>> ListAdapters() override { return adapters; }
  void Unload() override { ++unloads; }
  // NoLibrary leaves nothing to close, so it never counts as open. NoEntryPoint does: the library
  // was loaded and needs its Unload.
  bool Open() const { return loads > unloads && load != LoadResult::NoLibrary; }
};

// The expected codes are sums of bits. 0x01 stands for an Intel adapter first, 0x04 for another
// vendor first. Check 0 adds 0x02 for Intel memory below 4,290,772,992 bytes and 0x10 from there
// on, so another vendor followed by Intel at the limit gives 0x04 + 0x10 = 0x14. Check 1 adds 0x20
// between its two bounds, unless the description names an HD 4000 or HD 2500 in exactly that case.
// An empty list gives 8, but an adapter without outputs gives 0.
TEST(AdapterProbe, ClassifiesTheListedAdaptersByVendorOrderAndMemory) {
  struct Case {
    const char* name;
    std::vector<AdapterDescription> adapters;
    int check;
    int expected;
  };
  const Case cases[] = {
      {"Intel with an output, 128 MiB + 2 GiB", {Adapter(kIntel, "Intel UHD 620", 1, 128 * kMiB, 2 * kGiB)}, 0, 0x03},
      {"another vendor first, then Intel above the limit",
       {Adapter(kOther, "Other GPU", 2, 8 * kGiB, 0), Adapter(kIntel, "Intel UHD", 1, 0, 4290772992u)},
       0,
       0x14},
      {"Intel first, then another",
       {Adapter(kIntel, "Intel UHD", 1, 0, 8 * kGiB), Adapter(kOther, "Other GPU", 1, 4 * kGiB, 0)},
       0,
       0x11},
      {"Intel just under the limit", {Adapter(kIntel, "Intel UHD", 1, 0, 4290772991u)}, 0, 0x03},
      {"an adapter without outputs", {Adapter(kIntel, "Intel UHD", 0, 0, kGiB)}, 0, 0},
      {"no adapter", {}, 0, 8},
      {"check 1 at its low bound", {Adapter(kIntel, "Intel UHD", 1, 0, kLow)}, 1, 0x01},
      {"check 1 above its low bound", {Adapter(kIntel, "Intel UHD", 1, 0, kLow + 1)}, 1, 0x21},
      {"check 1 below its high bound", {Adapter(kIntel, "Intel UHD", 1, 0, kHigh - 1)}, 1, 0x21},
      {"check 1 at its high bound", {Adapter(kIntel, "Intel UHD", 1, 0, kHigh)}, 1, 0x01},
      {"check 1 spares an Intel HD 4000", {Adapter(kIntel, "Intel HD 4000", 1, 0, kLow + 1)}, 1, 0x01},
      {"check 1 spares an Intel HD 2500", {Adapter(kIntel, "Intel(R) HD 2500", 1, 0, kLow + 1)}, 1, 0x01},
      {"check 1 reads case", {Adapter(kIntel, "intel hd 4000", 1, 0, kLow + 1)}, 1, 0x21},
      {"check 0 leaves check 1 alone", {Adapter(kIntel, "Intel UHD", 1, 0, kLow + 1)}, 0, 0x03},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new source for each case, so that the load counts start at zero.
    FakeSource source;
    source.adapters = c.adapters;
    EXPECT_EQ(CAdapterProbe(source).Probe(c.check), c.expected);
    EXPECT_FALSE(source.Open()) << "the library is closed again";
  }
}

// The unreadable adapter prints nothing but keeps its place in the numbering, so the output starts
// at 1. The Intel adapter is printed but adds no bits, as its two outputs are both false; 0x04
// comes from the last adapter alone.
TEST(AdapterProbe, WritesEachAdapterAndSkipsWhatCannotBeRead) {
  FakeSource source;
  AdapterDescription unreadable = Adapter(kOther, "never shown", 1, 0, 0);
  unreadable.readable = false;
  AdapterDescription silentOutputs = Adapter(kIntel, "Intel UHD", 2, 0, kGiB);
  silentOutputs.outputs = {false, false};
  source.adapters = std::vector<AdapterDescription>{unreadable, silentOutputs, Adapter(kOther, "Other GPU", 1, 0, 0)};
  testing::internal::CaptureStdout();
  EXPECT_EQ(CAdapterProbe(source).Probe(0), 0x04) << "listed adapters that show nothing are not 'none'";
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nDXGI Adapter: 1\nDescription: Intel UHD\n\nDXGI Adapter: 2\nDescription: Other GPU\n");
}

// Only a library that loads but lacks its entry points gives -1 and a message. A missing library
// and a failed enumeration both give 8, the same answer as an empty list. Wherever the library was
// loaded, it must be unloaded exactly once.
TEST(AdapterProbe, ALibraryWithoutTheEntryPointsAnswersMinusOneAndIsClosed) {
  FakeSource source;
  source.load = CAdapterSource::LoadResult::NoEntryPoint;
  testing::internal::CaptureStdout();
  EXPECT_EQ(CAdapterProbe(source).Probe(0), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: dxgi.dll missing entry-point\n");
  EXPECT_EQ(source.unloads, 1);

  FakeSource missing;
  missing.load = CAdapterSource::LoadResult::NoLibrary;
  EXPECT_EQ(CAdapterProbe(missing).Probe(0), 8);
  FakeSource failing;
  failing.adapters = std::nullopt;  // the enumeration itself fails
  EXPECT_EQ(CAdapterProbe(failing).Probe(0), 8);
  EXPECT_EQ(failing.unloads, 1);
}

bool HasDrmDevice() {
  std::error_code ec;
  // The error_code forms keep a missing folder from throwing. If the folder exists but cannot be
  // read, is_empty returns false, so a device is assumed and the test below is skipped.
  return std::filesystem::exists("/dev/dri", ec) && !std::filesystem::is_empty("/dev/dri", ec);
}

// Mesa lists its software device, which has no DRM file and is no adapter.
TEST(AdapterProbe, ThisMachinesEglDevicesWithoutADrmDeviceGiveEight) {
  if (HasDrmDevice()) GTEST_SKIP() << "this machine has DRM devices";
  plat::gl::EglDevices devices;
  ASSERT_EQ(devices.Load(), plat::gl::EglDevices::LoadResult::Loaded) << "Mesa's EGL has device enumeration";
  const auto adapters = devices.Adapters();
  // Tells an enumeration that worked and found no adapter from one that failed; the probe answers
  // 8 to both.
  ASSERT_TRUE(adapters.has_value());
  EXPECT_TRUE(adapters->empty());
  devices.Unload();
  CEglAdapterSource source;
  EXPECT_EQ(CAdapterProbe(source).Probe(0), 8);
}

}  // namespace
}  // namespace vorn::render
