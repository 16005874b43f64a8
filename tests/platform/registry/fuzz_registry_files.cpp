// Fuzz target for the registry tree files and the ini files: no input may
// crash a parser, and a parsed tree must read back what it writes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/registry/ini_document.h"
#include "platform/registry/registry_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto tree = plat::registry::RegistryTree::Parse(text)) {
    const std::string once = tree->Serialize();
    auto again = plat::registry::RegistryTree::Parse(once);
    if (!again || again->Serialize() != once) std::abort();
  }
  auto ini = plat::registry::IniDocument::Parse(text);
  for (const auto& section : ini.SectionNames()) {
    for (const auto& key : ini.KeyNames(section)) {
      if (!ini.Get(section, key)) std::abort();
    }
  }
  ini.Set("Section", "Key", "value");
  if (ini.Get("section", "key") != "value") std::abort();
  ini.RemoveSection("section");
  (void)ini.Serialize();
  return 0;
}
