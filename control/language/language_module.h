#pragma once
// A table of texts by string id: a language library, or the control's own
// English texts.
//
// Language library file ("SDKMonResKor.lang" and its siblings), UTF-8:
//   # a comment                 lines starting with "#", and empty lines, are skipped
//   61603<TAB>Connection Closed one text: decimal id 0..65535, a TAB, the text
// In the text, "\n", "\r", "\t" and "\\" stand for a line feed, a carriage
// return, a TAB and a backslash. A file with any other line, another
// backslash sequence, an id given twice or text that is not UTF-8 is
// refused whole.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/types.h"

class LanguageModule {
 public:
  // Null and a reason in *error when the text is not a well-formed file.
  static std::unique_ptr<LanguageModule> Parse(std::string_view text, std::string* error);
  // The control's own texts (English); lives as long as the process.
  static const LanguageModule& Own();

  // Copies the text of `id` in the ANSI code page: at most size - 1 bytes,
  // never half a character, always terminated when size > 0. Returns the
  // bytes copied; 0 and an empty buffer when the table has no such id.
  int LoadString(UINT id, char* buffer, int size) const;

  // The UTF-8 text of `id`, null when absent.
  const std::string* Find(UINT id) const;
  const std::map<UINT, std::string>& Texts() const { return texts_; }

  // The file form of a table, which Parse reads back unchanged.
  static std::string Format(const std::map<UINT, std::string>& texts);

 private:
  std::map<UINT, std::string> texts_;
};
