#pragma once
// One registry tree in memory, and its text file.
//
// File format (UTF-8 or any bytes, one record a line, fields split by TAB):
//   VORNREG<TAB>1                          first line
//   key<TAB>PATH                           a key; PATH from the root, "" is the root
//   sz<TAB>NAME<TAB>TEXT                   REG_SZ value of the key above
//   dword<TAB>NAME<TAB>HHHHHHHH            REG_DWORD, 8 hex digits
//   bin<TAB>TYPE<TAB>NAME<TAB>HEX          any other type (decimal), bytes as hex
//   end                                    last line: a file cut short is detected
// NAME "" is the default value. In PATH, NAME and TEXT the bytes %, TAB, CR,
// LF and other control bytes are written %HH. Keys come parents first, in
// name order. Anything else makes the whole file corrupt.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/registry.h"

namespace plat::registry {

struct CaseInsensitiveLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

struct KeyNode {
  std::map<std::string, std::unique_ptr<KeyNode>, CaseInsensitiveLess> children;
  std::map<std::string, Value, CaseInsensitiveLess> values;
};

// "A\\B\" -> {"A", "B"}: empty parts are skipped.
std::vector<std::string> SplitKeyPath(std::string_view path);

class RegistryTree {
 public:
  RegistryTree() : root_(std::make_unique<KeyNode>()) {}

  KeyNode& Root() { return *root_; }
  const KeyNode& Root() const { return *root_; }
  KeyNode* Find(const std::vector<std::string>& path);
  // Creates the missing keys along path; *created tells whether the last was new.
  KeyNode& Create(const std::vector<std::string>& path, bool* created);
  // Removes the last key of a non-empty path; false when it does not exist.
  bool Remove(const std::vector<std::string>& path);

  // nullopt when the text is not a well-formed tree file; *problem then says
  // where and why ("line 3: a value before any key").
  static std::optional<RegistryTree> Parse(std::string_view text, std::string* problem = nullptr);
  std::string Serialize() const;

 private:
  std::unique_ptr<KeyNode> root_;
};

}  // namespace plat::registry
