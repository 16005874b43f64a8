#pragma once
// What SDL's file driver wrote: a per-process file in the test folder, read
// back as 16-bit little-endian samples.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::string SoundFile(const char* name) {
  const char* dir = std::getenv("VORN_TEST_TMP");
  const std::string base = dir != nullptr && *dir ? dir : "/tmp";
  if (std::system(("mkdir -p '" + base + "'").c_str()) != 0) return "/tmp/" + std::string(name);
  return base + "/" + name + "_" + std::to_string(getpid()) + ".raw";
}

// Reads and removes the file.
inline std::vector<int16_t> TakeSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), {}};
  std::remove(path.c_str());
  std::vector<int16_t> s(b.size() / 2);
  for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(b[2 * i] | b[2 * i + 1] << 8);
  return s;
}
