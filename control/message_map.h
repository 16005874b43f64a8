#pragma once
// The control window's message map, searched as the control's windows always
// searched theirs: entries in the order they were added, the first whose
// range holds the message runs with its "handled" flag already set; a handler
// that clears the flag lets the search go on to the next matching entry.
//
// Each subsystem adds its own entries when the control is constructed. User
// interface thread only; a handler may add entries, which take part from the
// next message on.
#include <deque>
#include <functional>

#include "platform/base/types.h"

class CMessageMap {
 public:
  using Handler = std::function<LRESULT(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)>;

  void Add(UINT message, Handler handler) { AddRange(message, message, std::move(handler)); }
  void AddRange(UINT first, UINT last, Handler handler) {
    m_entries.push_back({first, last, std::move(handler)});
  }

  // True when an entry handled the message; *result is then its return.
  bool Process(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) const {
    const size_t count = m_entries.size();
    for (size_t i = 0; i < count; ++i) {
      const Entry& entry = m_entries[i];  // a deque keeps it in place while handlers add
      if (message < entry.first || message > entry.last) continue;
      BOOL handled = TRUE;
      const LRESULT value = entry.handler(message, wParam, lParam, handled);
      if (handled) {
        *result = value;
        return true;
      }
    }
    return false;
  }

 private:
  struct Entry {
    UINT first;
    UINT last;
    Handler handler;
  };
  std::deque<Entry> m_entries;
};
