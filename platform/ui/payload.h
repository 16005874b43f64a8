#pragma once
// The release routine of a posted message's payload (see
// PostMessageWithPayload in message_loop.h). Apart from the queue so that code
// which only hands payloads on can name a release without the window system.
#include "platform/base/types.h"

namespace plat {

// Gives back what lParam owns. Called at most once, on whichever thread drops
// the message; it must not call into the window system.
using PayloadRelease = void (*)(LPARAM lParam);

// The release of a payload made with new T.
template <class T>
void DeletePayload(LPARAM lParam) {
  delete reinterpret_cast<T*>(lParam);
}

}  // namespace plat
