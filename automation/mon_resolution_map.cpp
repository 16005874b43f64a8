/*
 * Answers resolution queries straight from a private copy of the raw map entries. SetMap stores
 * header and entries, Entry turns a 1-based index into a pointer to one entry, and the gets decode
 * fields at fixed offsets. Until SetMap has run, the gets answer S_FALSE and leave the out
 * argument as it was.
 */
#include "automation/mon_resolution_map.h"

#include <algorithm>
#include <cstring>

#include "platform/base/byte_io.h"

namespace vorn {

const plat::com::DispatchTable<CMonResolutionMap>& CMonResolutionMap::Table() {
  using C = CMonResolutionMap;
  using T = plat::com::DispatchTable<C>;
  static const T table{"IMonResolutionMap", IMonResolutionMapObject::kIid, {
      T::Get<&C::get_Count>("Count", 1, "pVal"),
      T::Get<&C::get_ResolutionName>("ResolutionName", 2, "nIdx,pVal"),
      T::Get<&C::get_Width>("Width", 3, "nIdx,pVal"),
      T::Get<&C::get_Height>("Height", 4, "nIdx,pVal"),
      T::Get<&C::get_NTSC>("NTSC", 5, "nIdx,pVal"),
      T::Get<&C::get_ResolutionIndex>("ResolutionIndex", 6, "nIdx,pVal"),
  }};
  return table;
}

void CMonResolutionMap::SetMap(const uint8_t (&header)[8], const uint8_t* entries, size_t received) {
  std::memcpy(m_header, header, sizeof m_header);
  // Takes the smaller of the announced and received counts: a header saying 5 with 3 entries
  // received gives 3, so no read passes the data.
  m_count = std::min<uint32_t>(header[0], entries ? uint32_t(received) : 0u);
  // Copies the entries, so the caller's buffer need not outlive the call.
  m_entries.assign(entries, entries + size_t(m_count) * kResolutionMapEntrySize);
  m_valid = true;
}

const uint8_t* CMonResolutionMap::Entry(LONG nIdx) const {
  if (!m_valid || nIdx < 1 || uint32_t(nIdx) > m_count) return nullptr;
  // The pointer refers into m_entries and is valid only until the next SetMap.
  return m_entries.data() + size_t(nIdx - 1) * kResolutionMapEntrySize;
}

HRESULT CMonResolutionMap::get_Count(LONG* p) {
  if (!p) return E_POINTER;
  // Separates no map yet, S_FALSE, from a map with no entries, which gives 0 and S_OK.
  if (!m_valid) return S_FALSE;
  *p = LONG(m_count);
  return S_OK;
}
HRESULT CMonResolutionMap::get_ResolutionName(LONG nIdx, BSTR* p) {
  if (!p) return E_POINTER;
  const uint8_t* e = Entry(nIdx);
  if (!e) return S_FALSE;
  *p = AnsiField(e, 16);
  return *p ? S_OK : E_OUTOFMEMORY;
}
HRESULT CMonResolutionMap::get_Width(LONG nIdx, LONG* p) {
  if (!p) return E_POINTER;
  const uint8_t* e = Entry(nIdx);
  // An unscaled little-endian 16-bit field follows the 16 name bytes: bytes 80 02 in hex give 640.
  if (!e) return S_FALSE;
  *p = plat::ReadLE16(e + 16);
  return S_OK;
}
HRESULT CMonResolutionMap::get_Height(LONG nIdx, LONG* p) {
  if (!p) return E_POINTER;
  const uint8_t* e = Entry(nIdx);
  if (!e) return S_FALSE;
  *p = plat::ReadLE16(e + 18);
  return S_OK;
}
HRESULT CMonResolutionMap::get_ResolutionIndex(LONG nIdx, LONG* p) {
  if (!p) return E_POINTER;
  const uint8_t* e = Entry(nIdx);
  if (!e) return S_FALSE;
  *p = plat::ReadLE16(e + 20);
  return S_OK;
}
HRESULT CMonResolutionMap::get_NTSC(LONG nIdx, LONG* p) {
  if (!p) return E_POINTER;
  const uint8_t* e = Entry(nIdx);
  // Only bit 0 is reported, so a byte of 3 gives 1 and a byte of 2 gives 0.
  if (!e) return S_FALSE;
  *p = e[22] & 1;
  return S_OK;
}

}  // namespace vorn
