#pragma once
// A connection's state, kept in its record. Panels take the same numbers (a
// panel state of kStatePlaying or more means video is shown), so they stay
// as they are. Every change goes through CConnectionRecord::SetState.
//
//   kStateIdle 0 --OpenConnection--> kStateConnecting 1
//   1 --ACK_CONNECT--> kStateLoggedIn 4
//   4 --PlayChannel--> kStatePlayAsked 5 --ACK_PLAYVIDEO--> kStatePlaying 6
//   4 --content table of an automatic play--> 6
//   5 --put_resolution replay--> 5 (6 for RTSP)
//   6 --StopChannel--> kStateStopping 7 --ACK_STOPVIDEO--> kStateStopped 8
//   any --ACK_DISCONNECT, or a login refused at once--> kStateClosed 9
//   any --a failed create, a release or a redirect--> 0
enum ConnectionState : int32_t {
  kStateIdle = 0,
  kStateConnecting = 1,
  kStateLoggedIn = 4,
  kStatePlayAsked = 5,
  kStatePlaying = 6,
  kStateStopping = 7,
  kStateStopped = 8,
  kStateClosed = 9,
};
