/*
 * Turns a list of graphics adapters into a bit set that tells which vendors have outputs, in which
 * order, and how much memory the Intel ones have. Probe drives a source through Load, ListAdapters
 * and Unload, in that order, and hands the list to EnumerateAdapters, which needs no source of its
 * own. The EGL source at the end fills the same descriptions from DRM devices.
 */
#include "render/adapter_probe.h"

#include <cstdio>

#include "platform/base/sysinfo.h"
#include "platform/gl/adapters.h"

namespace vorn::render {

namespace {
constexpr int kIntelFirst = 0x01;
constexpr int kUnderLimit = 0x02;
constexpr int kOtherFirst = 0x04;
constexpr int kNoAdapter = 8;
constexpr int kBothKinds = 0x10;
constexpr int kMidRange = 0x20;
constexpr int kMissingEntryPoint = -1;
constexpr uint32_t kIntelVendor = 0x8086;
constexpr uint64_t kGranule = 0x3FF00000u;
constexpr uint64_t kLimit = 4 * kGranule;          // 4,290,772,992
// Multiplying before dividing keeps the fraction in whole numbers; the product needs the 64-bit
// type, as fifteen granules exceed 32 bits.
constexpr uint64_t kMidLow = kGranule * 15 / 10;   // 1,609,039,872
constexpr uint64_t kMidHigh = kGranule * 19 / 10;  // 2,038,117,171

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }
}  // namespace

int CAdapterProbe::Probe(int check) {
  int result = kNoAdapter;
  switch (source_.Load()) {
    case CAdapterSource::LoadResult::NoLibrary: return kNoAdapter;
    case CAdapterSource::LoadResult::NoEntryPoint:
      // The library did open in this case, so it is closed before the early return.
      source_.Unload();
      std::fputs("ERROR: dxgi.dll missing entry-point\n", stdout);
      std::fflush(stdout);
      return kMissingEntryPoint;
    case CAdapterSource::LoadResult::Loaded: break;
  }
  if (std::optional<std::vector<AdapterDescription>> adapters = source_.ListAdapters())
    result = EnumerateAdapters(*adapters, check);
  source_.Unload();
  return result;
}

int CAdapterProbe::EnumerateAdapters(const std::vector<AdapterDescription>& adapters, int check) {
  int bits = 0;
  for (size_t i = 0; i < adapters.size(); ++i) {
    const AdapterDescription& a = adapters[i];
    // A skipped adapter still uses up its index, so printed numbers match list positions. A list
    // with only unreadable adapters gives 0, not 8.
    if (!a.readable) continue;
    std::printf("\nDXGI Adapter: %u\nDescription: %s\n", unsigned(i), a.description.c_str());
    const bool intel = a.vendorId == kIntelVendor;
    bool hasOutput = false;
    for (bool readable : a.outputs) {
      if (!readable) continue;
      hasOutput = true;
      // The first vendor kind seen fixes the low bit and the other kind then adds only 0x10. Intel
      // followed by another vendor gives 0x01, then 0x11; the reverse order gives 0x04, then 0x14.
      if (intel) bits |= (bits & kOtherFirst) ? kBothKinds : kIntelFirst;
      else bits |= (bits & kIntelFirst) ? kBothKinds : kOtherFirst;
    }
    // The memory tests below concern Intel adapters with a readable output only.
    if (!hasOutput || !intel) continue;
    const uint64_t memory = a.dedicatedVideoMemory + a.sharedSystemMemory;
    if (check == 0 && memory < kLimit) bits |= kUnderLimit;
    // The exemption needs "Intel" together with "4000" or "2500" in the description; a text
    // without "Intel" is not exempt, whatever number it holds.
    if (check == 1 && memory > kMidLow && memory < kMidHigh &&
        (!Contains(a.description, "Intel") || (!Contains(a.description, "4000") && !Contains(a.description, "2500"))))
      bits |= kMidRange;
  }
  std::fflush(stdout);
  return adapters.empty() ? kNoAdapter : bits;
}

struct CEglAdapterSource::Devices {
  plat::gl::EglDevices egl;
};

CEglAdapterSource::CEglAdapterSource() : devices_(std::make_unique<Devices>()) {}
// Defined here, where Devices is a complete type, because unique_ptr needs that to delete it.
CEglAdapterSource::~CEglAdapterSource() = default;

CAdapterSource::LoadResult CEglAdapterSource::Load() {
  switch (devices_->egl.Load()) {
    case plat::gl::EglDevices::LoadResult::NoLibrary: return LoadResult::NoLibrary;
    case plat::gl::EglDevices::LoadResult::NoEntryPoint: return LoadResult::NoEntryPoint;
    case plat::gl::EglDevices::LoadResult::Loaded: break;
  }
  return LoadResult::Loaded;
}

std::optional<std::vector<AdapterDescription>> CEglAdapterSource::ListAdapters() {
  std::optional<std::vector<plat::gl::DrmAdapter>> found = devices_->egl.Adapters();
  if (!found) return std::nullopt;
  // Integrated adapters share system memory: half the machine's RAM.
  const uint64_t shared = plat::ReadMemoryFigures().physicalTotal / 2;
  std::vector<AdapterDescription> adapters;
  for (const plat::gl::DrmAdapter& d : *found) {
    AdapterDescription a;
    a.description = d.description;
    a.vendorId = d.vendorId;
    // Each connected output counts as readable. With none connected the list is empty and the
    // probe sets no bit for the adapter.
    a.outputs.assign(size_t(d.connectedOutputs), true);
    a.dedicatedVideoMemory = d.dedicatedMemory;
    // Every adapter gets the same figure. On a machine reporting 8 GiB it is 4,294,967,296,
    // already above kLimit, so the under-limit bit cannot be set.
    a.sharedSystemMemory = shared;
    adapters.push_back(std::move(a));
  }
  return adapters;
}

void CEglAdapterSource::Unload() { devices_->egl.Unload(); }

}  // namespace vorn::render
