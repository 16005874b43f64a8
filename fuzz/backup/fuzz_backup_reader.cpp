// Feeds arbitrary bytes to the backup-file reader as a file's content and
// walks every record it yields.
#include <cstddef>
#include <cstdint>

#include "imports/backup/ds_re_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CDSReReader reader;
  if (reader.OpenBytes(std::vector<uint8_t>(data, data + size)) != CDSReReader::Status::Ok) return 0;
  CDSReReader::Record record;
  size_t total = 0;
  while (reader.Next(record)) total += record.payload.size();
  return total > size ? 1 : 0;  // never more payload than input
}
