// Feeds arbitrary reply payloads to the readers of the data objects, the
// way the reply dispatcher hands them over, and reads every object back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "automation/content_list.h"
#include "automation/mon_resolution_map.h"
#include "automation/reply_objects.h"
#include "automation/server_time.h"
#include "automation/stream_list.h"

using namespace vorn;

// The first byte picks the reader and the rest is its payload, so one corpus covers all seven. A
// first byte of 9 selects case 2.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t which = data[0] % 7;
  ++data;
  --size;
  switch (which) {
    case 0: {
      auto names = DeviceNamesFromPayload(data, size);
      LONG count = 0;
      names->get_Count(&count);
      // Runs from 0 to count + 1, so indexes past the end are tried whether the list counts from 0
      // or 1.
      for (LONG i = 0; i <= count + 1; ++i) {
        BSTR name = nullptr;
        names->get_Name(i, &name);
        // SysFreeString accepts null, so a name that was not filled in needs no check.
        SysFreeString(name);
      }
      break;
    }
    case 1: {
      auto list = NvsChannelsFromPayload(data, size);
      ULONG count = 0;
      list->get_Count(&count);
      BSTR text = nullptr;
      list->get_ChannelName(count, &text);
      SysFreeString(text);
      break;
    }
    case 2: {
      auto sites = SitesFromPayload(data, size);
      LONG count = 0;
      sites->get_Count(&count);
      BSTR text = nullptr;
      sites->get_SiteSerialNumber(count, &text);
      SysFreeString(text);
      break;
    }
    case 3: {
      // Site information: the 604-byte block and its records.
      if (size < 604) break;
      const size_t records = (size - 604) / kContentRecordSize;
      auto info = SiteInfoFromPayload(data, 604, data + 604, records, int32_t(size));
      VARIANT v;
      info->get_ContentList(&v);
      VariantClear(&v);
      break;
    }
    case 4: {
      if (size < 8) break;
      uint8_t header[8];
      for (int i = 0; i < 8; ++i) header[i] = data[i];
      auto map = plat::com::MakeObject<CMonResolutionMap>();
      map->SetMap(header, data + 8, (size - 8) / kResolutionMapEntrySize);
      BSTR name = nullptr;
      // The lookup key is the first header byte, taken from the input, so it need not match an
      // entry.
      map->get_ResolutionName(header[0], &name);
      SysFreeString(name);
      break;
    }
    case 5: {
      if (size < 2) break;
      auto list = plat::com::MakeObject<CStreamList>();
      const size_t entries = (size - 2) / kStreamListEntryBytes;
      // Passes the smaller of the claimed count and the whole entries present: 3 entries with a
      // count byte of 200 give 3. The result is at most 255, so the cast loses nothing.
      list->BuildStreamList(uint8_t(entries < data[0] ? entries : data[0]), data[1], data + 2);
      break;
    }
    case 6: {
      auto time = ServerTimeFromPayload(data, size);
      SHORT zone = 0;
      time->get_nTimeZoneMin(&zone);
      break;
    }
  }
  return 0;
}
