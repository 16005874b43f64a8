// Fuzz target for language library files: no input may crash the parser,
// and a parsed table must read back unchanged from its file form.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "control/language/language_module.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (auto module = LanguageModule::Parse(text, &error)) {
    auto again = LanguageModule::Parse(LanguageModule::Format(module->Texts()), &error);
    if (!again || again->Texts() != module->Texts()) std::abort();
    char small[5];
    for (const auto& [id, value] : module->Texts()) module->LoadString(id, small, sizeof small);
  }
  return 0;
}
