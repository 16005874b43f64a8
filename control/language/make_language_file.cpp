// Builds an installed language library: the translations of one language,
// and the control's English text for every id they leave out.
//   make_language_file TRANSLATIONS OUTPUT
#include <cstdio>
#include <fstream>
#include <sstream>

#include "control/language/english_strings.h"
#include "control/language/language_module.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_language_file TRANSLATIONS OUTPUT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in) {
    std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
    return 1;
  }
  std::string error;
  auto translations = LanguageModule::Parse(text.str(), &error);
  if (!translations) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  auto texts = translations->Texts();
  for (const auto& s : EnglishStrings()) texts.emplace(s.id, s.text);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << "# Language library of the control, made by the build.\n" << LanguageModule::Format(texts);
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot be written\n", argv[2]);
    return 1;
  }
  return 0;
}
