#pragma once
// The control's own texts: every string id that its menus, captions,
// dialogs and messages load, with the English text. They answer when the
// current language has no library, and they fill the ids a language library
// does not translate when the library files are built.
#include <cstddef>
#include <span>

#include "platform/base/types.h"

struct EnglishString {
  UINT id;
  const char* text;  // UTF-8
};

// In ascending id order, each id once.
std::span<const EnglishString> EnglishStrings();
