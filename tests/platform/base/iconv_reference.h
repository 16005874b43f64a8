#pragma once
// glibc's iconv command as the reference for code page conversions.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/base/file.h"

// The bytes iconv makes of `utf8` in the code page `to`. The input sits in a
// folder of its own: runs of other builds or sandboxes share the temporary
// folder and may reuse this process id.
inline std::string IconvReference(const std::string& utf8, const char* to) {
  const char* base = getenv("VORN_TEST_TMP");
  std::string folder = base != nullptr && *base != '\0' ? std::string(base) : plat::TempDirectory();
  plat::CreateDirectories(folder);
  folder = plat::JoinPath(folder, "vorn_iconv_XXXXXX");
  if (mkdtemp(folder.data()) == nullptr) {
    ADD_FAILURE() << "no temporary folder under " << folder;
    return {};
  }
  const std::string path = plat::JoinPath(folder, "input.txt");
  EXPECT_TRUE(plat::WriteFileAtomic(path, utf8));
  const std::string command = std::string("iconv -f UTF-8 -t ") + to + " '" + path + "'";
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << command;
  } else {
    ADD_FAILURE() << "cannot start: " << command;
  }
  plat::RemoveFile(path);
  ::rmdir(folder.c_str());
  return out;
}
