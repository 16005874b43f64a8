#pragma once
// Byte streams and storages an object saves itself into, and the two
// persistence interfaces over them. Only the members objects and hosts call
// are declared.
#include <cstdint>
#include <vector>

#include "platform/com/property_bag.h"
#include "platform/com/unknown.h"

constexpr HRESULT STG_E_FILENOTFOUND = MakeHresult(0x80030002);
constexpr HRESULT STG_E_INVALIDFUNCTION = MakeHresult(0x80030001);

// Seek origins.
constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;

// Open modes of a storage's streams (bits).
constexpr DWORD STGM_READ = 0x0;
constexpr DWORD STGM_WRITE = 0x1;
constexpr DWORD STGM_READWRITE = 0x2;
constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x10;
constexpr DWORD STGM_CREATE = 0x1000;

// A seekable run of bytes. One caller at a time.
class IStream : public IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{0000000C-0000-0000-C000-000000000046}");
  // Copies up to `count` bytes from the position and moves past them; fewer
  // (*read tells how many, may be null) at the end, still S_OK.
  virtual HRESULT Read(void* bytes, ULONG count, ULONG* read) = 0;
  // Writes at the position, growing the stream as needed.
  virtual HRESULT Write(const void* bytes, ULONG count, ULONG* written) = 0;
  // STG_E_INVALIDFUNCTION for a position before the start or an unknown
  // origin. `position` (may be null) receives the new position.
  virtual HRESULT Seek(int64_t move, DWORD origin, uint64_t* position) = 0;
};

// Named streams kept together, as a host's document keeps an object's.
class IStorage : public IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{0000000B-0000-0000-C000-000000000046}");
  // A new, empty stream under `name`, replacing one there with STGM_CREATE.
  virtual HRESULT CreateStream(const OLECHAR* name, DWORD mode, IStream** stream) = 0;
  // The stream under `name`, positioned at its start; STG_E_FILENOTFOUND
  // when there is none.
  virtual HRESULT OpenStream(const OLECHAR* name, DWORD mode, IStream** stream) = 0;
};

class IPersistStreamInit : public IPersist {
 public:
  static constexpr IID kIid = plat::com::Guid("{7FD52380-4E07-101B-AE2D-08002B2EC713}");
  // S_OK when the object changed since it was last loaded or saved with
  // clearDirty, else S_FALSE.
  virtual HRESULT IsDirty() = 0;
  // Reads what Save wrote, from the stream's position.
  virtual HRESULT Load(IStream* stream) = 0;
  virtual HRESULT Save(IStream* stream, BOOL clearDirty) = 0;
  // The most bytes Save would write now.
  virtual HRESULT GetSizeMax(uint64_t* size) = 0;
  virtual HRESULT InitNew() = 0;
};

class IPersistStorage : public IPersist {
 public:
  static constexpr IID kIid = plat::com::Guid("{0000010A-0000-0000-C000-000000000046}");
  virtual HRESULT IsDirty() = 0;
  virtual HRESULT InitNew(IStorage* storage) = 0;
  virtual HRESULT Load(IStorage* storage) = 0;
  virtual HRESULT Save(IStorage* storage, BOOL sameAsLoad) = 0;
  // The host is done with the storage it saved into, or takes it back.
  virtual HRESULT SaveCompleted(IStorage* storage) = 0;
  virtual HRESULT HandsOffStorage() = 0;
};

namespace plat::com {

// A stream in memory, for objects that measure what they save, and for hosts
// and tests. Not for use from two threads at once.
class MemoryStream final : public ComObject<MemoryStream, IStream> {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  HRESULT Read(void* bytes, ULONG count, ULONG* read) override;
  HRESULT Write(const void* bytes, ULONG count, ULONG* written) override;
  HRESULT Seek(int64_t move, DWORD origin, uint64_t* position) override;

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  uint64_t Position() const { return position_; }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t position_ = 0;
};

}  // namespace plat::com
