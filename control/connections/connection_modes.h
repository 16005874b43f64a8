#pragma once
// The control's two connection-wide modes, as hosts pass them. Both are kept
// as plain numbers (the automation members are SHORT and the property bag
// stores "ClientPullingMode" as a 16-bit integer), so these name the values
// rather than replace the fields' types. Pure values; any thread.

// VideoReceivingMode: where a connection's video goes. 0 to 5; a put outside
// the range is refused.
enum VideoReceivingMode : int {
  kReceiveMode0 = 0,           // accepted and kept; no path of its own (video is not paced)
  kReceiveToPanels = 1,        // the default: paced, decoded and drawn in the connection's panel
  kReceiveToHost = 2,          // the compressed frames go to the host; no panels
  kReceiveMode3 = 3,           // accepted and kept; no path of its own (video is not paced)
  kReceiveInfoOnly = 4,        // connection information only; no panels
  kReceiveToHostDeferred = 5,  // as 2, with frames handed on the user-interface thread
};
constexpr int kReceiveModeLast = kReceiveToHostDeferred;

// The modes that keep the viewer manager out of connect, play and release.
constexpr bool IsPanelLessMode(int mode) {
  return mode == kReceiveToHost || mode == kReceiveInfoOnly || mode == kReceiveToHostDeferred;
}
// The modes whose frames go to the host instead of a panel.
constexpr bool HandsFramesToHost(int mode) { return mode == kReceiveToHost || mode == kReceiveToHostDeferred; }

// ClientPullingMode (also read as LowBandwidthMode): whether the device
// sends a frame only after the client acknowledged the one before.
enum ClientPullingMode : int {
  kPullingOff = 0,
  kPullingOn = 1,       // every play pulls; LowBandwidthMode 1 asks for it
  kPullingWatched = 2,  // plays normally and pulls once frames lag the device's clock; LowBandwidthMode 0
  kPullingPlay = 4,     // every play asks the device for pulling play at once
};

// The modes reported as LowBandwidthMode 1; a new network object starts
// pulling in them.
constexpr bool IsPullingMode(int mode) { return mode == kPullingOn || mode == kPullingPlay; }
