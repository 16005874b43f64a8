#pragma once
// CAdapterProbe: classifies the machine's graphics adapters for the host's
// IsEnableMemory, as a bit set (values below), from an adapter source. The
// real source lists DRM devices through EGL; tests hand in their own.
//
// Result: 0x01 an Intel adapter (vendor 0x8086) with an output came before
// any other vendor's; 0x04 another vendor's came first; 0x10 both kinds were
// seen; 0x02 (check 0) an Intel adapter with an output has less than
// 4,290,772,992 bytes of dedicated plus shared memory; 0x20 (check 1) such an
// adapter has strictly between 1,609,039,872 and 2,038,117,171 bytes and is
// not an Intel HD 4000 or 2500. The whole value is 8 when the source's
// library does not load, its enumeration fails or it lists no adapter, and
// -1 when the library lacks the entry points.
//
// Threads: any; one probe per call, no shared state.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn::render {

struct AdapterDescription {
  bool readable = true;  // false: its description cannot be read, and it is skipped
  std::string description;
  uint32_t vendorId = 0;
  std::vector<bool> outputs;  // one per output: whether its description reads
  uint64_t dedicatedVideoMemory = 0;
  uint64_t sharedSystemMemory = 0;
};

class CAdapterSource {
 public:
  enum class LoadResult { Loaded, NoLibrary, NoEntryPoint };
  virtual ~CAdapterSource() = default;
  virtual LoadResult Load() = 0;
  // Every adapter, in order; nullopt when the enumeration cannot be made.
  virtual std::optional<std::vector<AdapterDescription>> ListAdapters() = 0;
  // Closes what Load opened; called after every Load that did not answer
  // NoLibrary.
  virtual void Unload() = 0;
};

class CAdapterProbe {
 public:
  explicit CAdapterProbe(CAdapterSource& source) : source_(source) {}
  // Check 0 is what IsEnableMemory asks; check 1 the alternative memory test.
  int Probe(int check);
  // The bits of a listed set of adapters; writes each readable adapter's
  // index and description to standard output.
  static int EnumerateAdapters(const std::vector<AdapterDescription>& adapters, int check);

 private:
  CAdapterSource& source_;
};

// Graphics adapters as EGL's device enumeration lists them (Mesa's software
// device is none); video memory as the DRM driver reports it, shared memory
// half of the machine's RAM.
class CEglAdapterSource final : public CAdapterSource {
 public:
  CEglAdapterSource();
  ~CEglAdapterSource() override;
  LoadResult Load() override;
  std::optional<std::vector<AdapterDescription>> ListAdapters() override;
  void Unload() override;

 private:
  struct Devices;
  std::unique_ptr<Devices> devices_;
};

}  // namespace vorn::render
