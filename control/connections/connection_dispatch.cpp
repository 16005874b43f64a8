// The library callback, the deferred queue's drain, the reply dispatcher,
// device errors, reconnection and the control timers.
#include <cstdio>
#include <cstring>

#include "automation/reply_objects.h"
#include "control/connections/connection_core.h"
#include "control/control_window.h"
#include "control/services/console.h"
#include "control/language/language.h"
#include "platform/base/byte_io.h"
#include "platform/base/clock.h"
#include "platform/base/debug.h"
#include "platform/base/my_lock.h"

namespace {

// Reconnect and the timer's due check both read the time here, so the stored attempt times and the
// current time compare on one clock, in milliseconds.
int64_t NowMs() { return plat::ActiveClock().WallMs(); }

// Reconnection tries a lost device at most this often, so a device that is
// down is not flooded with logins.
constexpr int64_t kReconnectIntervalMs = 30000;

// The rate watch compares the device's time with ours over windows of frames.
// A device-time gap longer than this is a pause, not a rate: it ends the window.
constexpr uint64_t kRateGapLimitMs = 30000;
// A window is judged once it spans this much local time.
constexpr uint64_t kRateWindowMs = 2000;
// Local time drifting from device time by more than this share is over-rate.
constexpr double kRateDriftLimit = 0.2;
// Over-rate windows in a row tolerated before the device is asked to pace.
constexpr int kOverRateWindows = 6;

// A panel's device commands: the connection is looked up by key at each call,
// so a panel that outlives its connection reaches nothing.
class CRecordDeviceLink final : public CPanelDeviceLink {
 public:
  CRecordDeviceLink(CConnectionCore* core, int32_t key) : core_(core), key_(key) {}
  // The empty functor makes With do just its lookup, so the answer is true when both the record
  // and its network object exist at this moment.
  bool HasNetObject() const override {
    return With([](CVornNetCtl&) {});
  }
  // Returns 0 when the connection is gone, which a caller cannot tell from a real channel 0;
  // HasNetObject separates the two.
  int Channel() const override {
    int channel = 0;
    With([&](CVornNetCtl& net) { channel = net.GetChannel(); });
    return channel;
  }
  void ChangeVideoType(int channel, const int (&p)[6]) override {
    With([&](CVornNetCtl& net) { net.STWChangeVideoType(channel, p[0], p[1], p[2], p[3], p[4], p[5]); });
  }
  void OsdCommand(int channel, int code) override {
    With([&](CVornNetCtl& net) { net.STWOSDCommand(channel, code); });
  }
  // Needs the record but not its network object, so it still answers between a teardown and the
  // next login. The fields are fixed arrays, and strnlen bounds each copy to the array even when
  // the text fills it without a terminator. When it returns false, out is left untouched.
  bool PtzLoginOf(PtzLogin* out) const override {
    CMyLock lock(core_->ControlLock());
    CConnectionRecord* r = core_->FindByKey(key_);
    if (!r) return false;
    out->address.assign(r->address, strnlen(r->address, sizeof r->address));
    out->siteName.assign(r->siteName, strnlen(r->siteName, sizeof r->siteName));
    out->password.assign(r->password, strnlen(r->password, sizeof r->password));
    out->user.assign(r->user, strnlen(r->user, sizeof r->user));
    out->port = r->port;
    out->dvrs = r->dvrs != 0;
    return true;
  }

 private:
  template <typename F>
  bool With(F f) const {
    // The lock is held across both the lookup and the call, so the record and its network object
    // cannot be released between them by code that takes the same lock. It also means that f must
    // be short and must not wait for another thread that needs the control lock.
    CMyLock lock(core_->ControlLock());
    CConnectionRecord* r = core_->FindByKey(key_);
    if (!r || !r->net) return false;
    f(*r->net);
    return true;
  }
  CConnectionCore* core_;
  int32_t key_;
};

}  // namespace

// Ours: eight levels from 1 fps to full rate; each step up needs the
// measured average to come close to the current level's rate.
const FrameRateLevel kFrameRateLevels[8] = {
    {0.5, 0.0, 1}, {1.5, 0.5, 2}, {3.5, 1.5, 4}, {6.5, 3.5, 7},
    {9.5, 6.5, 10}, {14.5, 9.5, 15}, {19.5, 14.5, 20}, {29.5, 19.5, 30},
};

// --- Library side ---

void CConnectionCore::RefreshThreadSettings() {
  // Takes the settings once and publishes the four values that ThreadSettings reads back.
  // DrainDeferredQueue, DispatchDeferred and OnTimer call this first, so a changed setting reaches
  // the library callback at the next of those calls.
  const ConnectionSettings s = m_settings();
  m_threadMode.store(s.VideoReceivingMode);
  m_threadPulling.store(s.ClientPullingMode);
  m_threadDirectShow.store(s.UseDirectShow);
  m_threadHasWindow.store(s.HasWindow);
}

// The counterpart of RefreshThreadSettings for code on the library's thread: it rebuilds a
// settings object from the stored values without calling m_settings. The four loads are separate,
// so a refresh in between can give a mix of old and new values.
ConnectionSettings CConnectionCore::ThreadSettings() const {
  ConnectionSettings s;
  s.VideoReceivingMode = m_threadMode.load();
  s.ClientPullingMode = m_threadPulling.load();
  s.UseDirectShow = m_threadDirectShow.load();
  s.HasWindow = m_threadHasWindow.load();
  return s;
}

// Entry point for library messages, with the core passed as arg. From here the message has one
// owner at a time: it is handled at once, handed to the deferred queue, or given back. The result
// is 0 on each path.
int CConnectionCore::OnNetMessage(void* arg, vornnet_msg_t* msg) {
  auto* core = static_cast<CConnectionCore*>(arg);
  // Without a core there is no object to free the message through, so the static-style
  // ReturnMessage gives it back.
  if (!core) {
    ReturnMessage(msg);
    return 0;
  }
  const ConnectionSettings s = core->ThreadSettings();
  // Frames skip the queue unless the host takes them deferred or DirectShow is used. The other
  // message types go on to the window test below.
  if (msg->type == VORNNET_MSG_FRAME && s.VideoReceivingMode != kReceiveToHostDeferred && !s.UseDirectShow) {
    core->HandleNetMessage(msg);
    return 0;
  }
  // With no window the message is handled right here instead of being posted, whatever its type.
  if (!s.HasWindow) {
    core->HandleNetMessage(msg);
    return 0;
  }
  // A successful post passes ownership to the queue, and DispatchDeferred later hands the message
  // to HandleNetMessage with deferred set. A failed post leaves it with us, so it is freed here.
  if (!core->PostDeferredMessage(kMsgNetMessage, 1, LPARAM(msg))) core->FreeMessage(msg);
  return 0;
}

// Finds the connection by the key the library carries in userValue and routes the message by type.
// Replies and errors are posted on for OnReply and OnDeviceError; frames are handled in place. The
// variable kept records whether someone else now owns the message, and anything not kept is freed
// at the end.
void CConnectionCore::HandleNetMessage(vornnet_msg_t* msg, bool deferred) {
  if (!msg) return;
  if (!msg->sender) {
    FreeMessage(msg);
    return;
  }
  const int32_t key = int32_t(msg->userValue);
  // A successful acquire must be paired with ReleaseFromMessage on each way out, including the
  // early return for stale frames below.
  CConnectionRecord* r = AcquireForMessage(key);
  if (!r) {
    FreeMessage(msg);
    return;
  }
  // A frame that waited in the queue may come from a network object the
  // connection has since replaced (a reconnection, a new connect under the
  // same key), which is gone: it is not the connection's any more. The
  // objects change on this thread, so the comparison holds.
  if (deferred && msg->type == VORNNET_MSG_FRAME && msg->sender != r->net) {
    // The record is released before the message is freed, the same order as on the normal path.
    ReleaseFromMessage(r);
    FreeMessage(msg);
    return;
  }
  bool kept = false;
  std::function<void()> audioEvent;
  switch (msg->type) {
    case VORNNET_MSG_ERROR:
      // A resumable loss reconnects too, but on the user-interface thread:
      // the error handler sees the null record and word 7.
      kept = PostDeferredMessage(kMsgDeviceError, WPARAM(uint32_t(key)), LPARAM(msg)) != 0;
      break;
    case VORNNET_MSG_REPLY:
      kept = PostDeferredMessage(kMsgReply, WPARAM(uint32_t(key)), LPARAM(msg)) != 0;
      break;
    case VORNNET_MSG_FRAME:
      HandleFrame(r, msg, kept, audioEvent);
      break;
    default:
      break;
  }
  // The record is let go before the audio event is posted. The event is a self-contained function
  // object, so r must not be used past this line.
  ReleaseFromMessage(r);
  if (!kept) FreeMessage(msg);
  if (audioEvent) PostHostEvent(std::move(audioEvent));
}

// Takes one frame through acknowledgement, the rate watch, and then the panel decoder or the audio
// path. DetachFrame is called once the decoder has accepted the frame, so that freeing the message
// does not free the frame with it. An early return leaves the frame attached and it goes back with
// the message.
void CConnectionCore::HandleFrame(CConnectionRecord* r, vornnet_msg_t* msg, bool& kept,
                                  std::function<void()>& audioEvent) {
  auto* frame = static_cast<FrameHandOff*>(msg->payload);
  if (!frame) return;
  const ConnectionSettings s = ThreadSettings();
  auto* net = static_cast<CVornLiveNetCtl*>(msg->sender);
  const vornnet::FrameHeader& h = frame->header;
  // In client pulling mode a frame whose low event byte is zero is acknowledged by a posted
  // message that names the monitor, before any later step can drop the frame.
  if (net->GetClientPullingMode() && (h.eventMask & 0xFF) == 0)
    PostDeferredMessage(kMsgFrameAck, 0, LPARAM(r->monitor));
  const bool video = msg->param == CONTENT_VIDEO;
  if (s.VideoReceivingMode != kReceiveToHostDeferred && video && !net->GetLowBandWidth()) {
    const uint64_t lastDevice = r->lastDeviceMs.load();
    // The subtraction is unsigned: a device time that steps backwards wraps to a huge gap, exceeds
    // kRateGapLimitMs and so ends the window just like a long pause.
    const uint64_t gap = frame->secondTime - lastDevice;
    if (lastDevice != 0 && gap <= kRateGapLimitMs) {
      // The first frame with a usable predecessor opens the window and adds nothing. Later frames
      // add their device and local gaps, so both sums cover the same stretch of frames.
      if (r->windowStartMs != 0) {
        r->deviceSum += double(gap);
        r->localSum += double(frame->arrivalMs - r->lastLocalMs);
      } else {
        r->windowStartMs = frame->arrivalMs;
      }
    } else {
      // A first frame or a pause clears the over-rate count too, so windows on both sides of a
      // break do not count as consecutive.
      r->deviceSum = r->localSum = 0.0;
      r->windowStartMs = 0;
      r->overRate = 0;
    }
    // A non-zero deviceSum guards the division below, and also keeps a window that has just been
    // opened or cleared from being judged.
    if (s.ClientPullingMode == 2 && frame->arrivalMs > r->windowStartMs + kRateWindowMs && r->deviceSum != 0.0) {
      const double diff = r->deviceSum > r->localSum ? r->deviceSum - r->localSum : r->localSum - r->deviceSum;
      // The drift is relative to device time. With 2000 ms of device time and 2500 ms of local
      // time, the difference of 500 gives 0.25, above 0.2, so the window counts as over-rate; 2300
      // ms gives 0.15 and resets the count.
      if (diff / r->deviceSum > kRateDriftLimit) {
        // The test comes before the increment: seven over-rate windows in a row bring the count to
        // 7, and the eighth makes this call. That frame is not passed to the decoder; it returns
        // with its message.
        if (r->overRate > kOverRateWindows) {
          net->PlayClientPullingMode(true, true);
          return;
        }
        ++r->overRate;
      } else {
        r->overRate = 0;
      }
      // A judged window is closed whichever way it went, and the next frame with a usable gap
      // opens a new one.
      r->deviceSum = r->localSum = 0.0;
      r->windowStartMs = 0;
    }
  }
  // Panels draw the frames; a host that takes frames gets them through the
  // same worker, as its frame events.
  if (video && (s.VideoReceivingMode == kReceiveToPanels || HandsFramesToHost(s.VideoReceivingMode))) {
    if (s.VideoReceivingMode == kReceiveToPanels) {
      // These two values are the predecessor for the next frame's gaps, so they are updated after
      // the rate watch has used the old ones.
      r->lastDeviceMs = frame->secondTime;
      r->lastLocalMs = frame->arrivalMs;
    }
    if (frame->data && (h.eventMask >> 32) == 0) r->firstFrame = false;
    if (r->state.load() != kStateIdle && !m_frozen.load()) {
      // RestartPlay and the restart timer reset the decoder under this same lock, so a frame is
      // not pushed in the middle of a reset.
      std::lock_guard<std::mutex> lock(r->frameLock);
      if (r->decoder && r->decoder->PushFrame(frame)) {
        DetachFrame(msg);
        kept = false;  // the message itself still goes back
      }
    }
  }
  if (msg->param == CONTENT_AUDIO && r->state.load() != kStateIdle && !m_frozen.load()) {
    if (m_audioSink) m_audioSink(r->lKey, *frame, s.AudioReceivingMode);
    // Playback has had its look; the panel's recording takes the frame next.
    std::lock_guard<std::mutex> lock(r->frameLock);
    // HandOffAudio may fill audioEvent. HandleNetMessage posts it after the record is released and
    // outside this lock.
    if (r->decoder && r->decoder->HandOffAudio(frame, &audioEvent)) DetachFrame(msg);
  }
}

// --- Drain ---

void CConnectionCore::DrainDeferredQueue() {
  RefreshThreadSettings();
  // The whole queue is taken out before the first message is dispatched, so handlers that post
  // further messages do not disturb the vector being walked.
  std::vector<DeferredMessage> batch = m_queue.TakeAll();
  for (const DeferredMessage& m : batch) DispatchDeferred(m.message, m.wParam, m.lParam);
}

// Runs one queued message. The meaning of lParam depends on the message: a library message whose
// ownership passes to the handler, a copied content list, a status code or a flag.
void CConnectionCore::DispatchDeferred(UINT message, WPARAM wParam, LPARAM lParam) {
  RefreshThreadSettings();
  // Undoes the widening done when posting. A key of -1 is posted as 0xFFFFFFFF, and narrowing it
  // through uint32_t gives -1 again, so keyless connections keep their negative key.
  const int32_t key = int32_t(uint32_t(wParam));
  switch (message) {
    case kMsgNetMessage: HandleNetMessage(reinterpret_cast<vornnet_msg_t*>(lParam), true); break;
    case kMsgReply: OnReply(key, reinterpret_cast<vornnet_msg_t*>(lParam)); break;
    case kMsgDeviceError: OnDeviceError(key, reinterpret_cast<vornnet_msg_t*>(lParam)); break;
    case kMsgFrameStatus: FireError(key, LONG(lParam), 0); break;
    case kMsgRestartPlay: RestartPlay(key); break;
    case kMsgContentList: OnContentListReceived(key, reinterpret_cast<ContentListCopy*>(lParam)); break;
    case kMsgLooped: m_events->MonLooped(); break;
    case kMsgCleaned: m_events->MonCleaned(key); break;
    case kMsgFinishRelease: FinishReleases(); break;
    case kMsgLayout: {
      if (lParam) {
        CMyLock lock(m_controlLock);
        m_panels->RedrawLayout();
      }
      break;
    }
    default: break;  // not ours
  }
}

// A negative key stands for the keyless connection, whose host events carry no key. FireError and
// FireReconnected choose in the same way. The host's handler may release the record, so callers
// must check it again afterwards.
void CConnectionCore::FireAck(int32_t lKey, LONG kind, LONG word) {
  if (lKey >= 0) m_events->AckReceived2(lKey, kind, word);
  else m_events->AckReceived(kind, word);
}

void CConnectionCore::FireError(int32_t lKey, LONG code, LONG param) {
  if (lKey >= 0) m_events->ErrorReceived2(lKey, code, param);
  else m_events->ErrorReceived(code, param);
}

void CConnectionCore::FireReconnected(int32_t lKey) {
  if (lKey >= 0) m_events->Reconnected2(lKey);
  else m_events->Reconnected();
}

// --- Reply dispatcher ---

void CConnectionCore::PushDeviceCapabilities(CConnectionRecord* r) {
  if (!r || !r->net) return;
  PanelLoginCapabilities caps;  // what the login end allowed
  caps.ptzIdleLimit = m_settings().PtzTimeout;
  caps.quickRecProhibited = r->net->GetProhibitQuickRec();
  caps.audioProhibited = r->net->GetProhibitAudio();
  caps.aviBackupProhibited = r->net->IsProhibitAVIBackup();
  caps.osdCommands = r->net->GetSupportOSDCamCommand();
  caps.ptz = r->net->IsSupportPTZ();
  caps.bookmarks = r->net->IsSupportBookmark();
  caps.deviceKind = r->net->GetDeviceType();
  caps.dvrs = r->dvrs != 0;
  caps.ptzBox = r->net->IsPTZBoxType();
  caps.userCountReported = r->net->GetAbleUserCount() > 0;
  caps.serviceChannels = r->net->GetServiceChannelCount();
  caps.modelCode = r->net->GetModelCode();
  // The panel gets a link that holds the key instead of the record, so its later commands go
  // through a fresh lookup under the control lock.
  caps.device = std::make_shared<CRecordDeviceLink>(this, r->lKey);
  caps.address = r->address;
  caps.port = r->port;
  caps.user = r->user;
  caps.password = r->password;
  m_panels->SetLoginCapabilities(r->monitor, caps);
  // Overwrites the password text in this local copy before the string is released.
  std::fill(caps.password.begin(), caps.password.end(), '\0');
}

// Handles a library reply under the control lock and owns the message: each path frees it, except
// a bookmark reply that was posted on. After a host event the pattern is to test alive and, if the
// record is gone, free the message and leave without touching r.
void CConnectionCore::OnReply(int32_t key, vornnet_msg_t* msg) {
  CMyLock lock(m_controlLock);
  CConnectionRecord* r = FindByKey(key);
  if (!r || msg->type != VORNNET_MSG_REPLY) {
    FreeMessage(msg);
    return;
  }
  // The serial tells this record from a later one that might occupy the same address, which a
  // comparison of pointers alone would miss.
  const uint64_t serial = r->serial;
  // A host may disconnect inside any event: after each one the record is
  // looked up again and the handling ends when it is gone.
  auto alive = [&] { return IsLive(r, serial); };
  const bool panelLess = PanelLess();
  const uint32_t kind = msg->param;
  const LONG word = LONG(msg->payloadWord);
  // A reply can come from a network object other than the record's current one. Cases that change
  // the login or play state, or reach into r->net, first require this to be true.
  const bool fromMain = msg->sender == r->net;
  const int deviceType = r->net ? r->net->GetDeviceType() : 0;

  // Type 1 devices report the end of a reconnection here, before the play case runs. For other
  // types just the attempt flag is dropped; reconnecting stays set so that the play case below can
  // report it.
  if (r->reconnect.reconnecting && kind == ACK_PLAYVIDEO && fromMain) {
    if (deviceType == 1) {
      r->ClearReconnect();
      FireReconnected(key);
      if (!alive()) return FreeMessage(msg);
    } else {
      r->reconnect.attempt = false;
    }
  }

  switch (kind) {
    case ACK_CONNECT: {
      if (!fromMain) break;
      // Remembered before the events below, because the host hears of a first login as an
      // acknowledgement, while a login made by a reconnection is not announced that way.
      const bool wasReconnecting = r->reconnect.reconnecting;
      // The attempt has logged in; the reconnection itself ends with the
      // play acknowledgement, which also restarts nothing twice.
      r->reconnect.attempt = false;
      if (!panelLess) {
        m_panels->SetPanelState(r->monitor, kStateLoggedIn);
        if (deviceType == 1) m_panels->SetStatusText(r->monitor, "");
        PushDeviceCapabilities(r);
      }
      r->SetState(kStateLoggedIn);
      if (!wasReconnecting && key >= 0 && !r->silent) {
        FireAck(key, ACK_CONNECT, word);
        if (!alive()) return FreeMessage(msg);
      }
      if (wasReconnecting && r->channel == 0) {
        m_events->TryReconnect2(0);
        if (!alive()) return FreeMessage(msg);
      }
      PostDeferredMessage(kMsgFrameRateLevel, WPARAM(-1), kRestoreFrameRates);
      break;
    }
    case ACK_DISCONNECT:
      r->SetState(kStateClosed);
      if (!panelLess) m_panels->SetPanelState(r->monitor, kStateClosed);
      FireAck(key, ACK_DISCONNECT, word);
      break;
    case ACK_CONTENT_INFO: {
      auto* info = static_cast<const vornnet_content_info_t*>(msg->payload);
      // The count is widened to size_t before the multiplication, so the byte length is computed
      // in the wider type. Earlier entries are replaced, not added to.
      if (!fromMain || !info) break;
      // The entries are copied: the message goes back to the library.
      r->streamEntries.assign(info->entries, info->entries + size_t(info->count) * kStreamEntrySize);
      for (size_t i = 0; i < info->count; ++i) {
        const uint8_t* e = info->entries + i * kStreamEntrySize;
        // When several entries match, the last one wins; with no match the earlier audio channel
        // stays.
        if (e[0] == 0 && e[1] != 3) r->audioChannel = e[1];
      }
      if (!panelLess && r->channel >= 0) PushChannelSound(r);
      // The order of these branches matters: a host waiting for the content list gets that and
      // nothing else. Next come connections that are resuming, then the keyless one, then ordinary
      // ones, and last the silent ones, which start playing by themselves.
      if (r->contentListPending) {
        r->contentListPending = false;
        QueueContentList(r);
      } else if (!r->retryConnect && (r->reconnect.reconnecting || r->altEndpoint)) {
        // Channels below 1 have no single video to resume, so the host just gets the
        // acknowledgement. Others are stopped and played again with their saved parameters.
        if (r->channel < 1) {
          FireAck(key, ACK_CONTENT_INFO, 0);
          if (!alive()) return FreeMessage(msg);
        } else {
          RestartPlay(key);
          if (!alive()) return FreeMessage(msg);
        }
        r->altEndpoint = false;
      } else if (key < 0) {
        m_events->AckReceived(ACK_CONNECT, word);
      } else if (!r->silent) {
        FireAck(key, ACK_CONTENT_INFO, 0);
      } else {
        r->SetState(kStatePlaying);
        video_req_param p;
        // The frame rate goes in the top byte: 5 becomes 0x05000000. The next word holds the
        // resolution in its low byte and 10 in the byte above, so resolution 2 gives 0x0A02. Words
        // 4 and 5 repeat the pair.
        p.words[2] = uint32_t(r->silentFrameRate) << 24;
        p.words[3] = uint8_t(r->silentResolution) | 10u << 8;
        p.words[4] = p.words[2];
        p.words[5] = p.words[3];
        p.words[6] = p.words[7] = 0xFFFFFFFFu;
        PlayChannel(r, r->channel, p, true);
      }
      break;
    }
    case ACK_PLAYVIDEO: {
      if (!fromMain) break;
      // Zero makes HandleFrame treat the next frame as the first one, so the time spent stopped or
      // reconnecting does not enter the rate watch.
      r->lastDeviceMs = 0;
      // The old flag is kept in a local and the field cleared before the host is told, so a
      // handler that looks at the connection finds it no longer reconnecting.
      const bool reconnecting = r->reconnect.reconnecting;
      r->reconnect.reconnecting = false;
      if (reconnecting) {
        // Devices of the other types (RTSP cameras among them) are back
        // once they play again: no frame carries the news to the host.
        r->reconnect = {};
        FireReconnected(key);
        if (!alive()) return FreeMessage(msg);
      }
      const int32_t state = r->state.load();
      // Device types 2 and 3 are accepted in any state; for the others a play acknowledgement
      // counts just when a play was asked for.
      if (state == kStatePlayAsked || deviceType == 2 || deviceType == 3) {
        if (state != kStatePlaying) {
          r->SetState(kStatePlaying);
          if (!panelLess) {
            // The captions name the channel that now plays.
            if (CaptionsShown()) RefreshConnectionCaptions(r);
            m_panels->SetPanelState(r->monitor, kStatePlaying);
          }
          if (m_loadChanged) m_loadChanged();
        }
        // After a reconnection the host has already had the reconnected event, so the play
        // acknowledgement is held back, except for a connection in its retry phase.
        if (!reconnecting || r->retryConnect) {
          if (!r->silent) {
            FireAck(key, ACK_PLAYVIDEO, word);
            if (!alive()) return FreeMessage(msg);
          }
          if (r->net->IsSupportMultiStream() && !StreamsOf(r->monitor))
            r->net->GetStreamInfo(r->channel);
        }
        // A device that offers the channel as an MPEG-4 stream reports the
        // play once more while the panel has no stream table.
        if (msg->payload && !StreamsOf(r->monitor) && !reconnecting && !r->silent &&
            HasStreamEntry(*r, vornnet::kEncMpeg4)) {
          FireAck(key, ACK_PLAYVIDEO, word);
          if (!alive()) return FreeMessage(msg);
        }
        // The byte right after the stream entry is the playing stream's number. It is stored just
        // when the panel's table lists it, so an unknown number leaves the earlier choice in
        // place.
        if (msg->payload && StreamsOf(r->monitor)) {
          const uint8_t* ack = static_cast<const uint8_t*>(msg->payload);
          PanelStreams& streams = *StreamsOf(r->monitor);
          for (size_t i = 0; i < streams.Count(); ++i)
            if (streams.entries[i * kStreamListEntrySize] == ack[kStreamEntrySize]) streams.playing = ack[kStreamEntrySize];
        }
        if (msg->payload && StreamsOf(r->monitor) && !r->silent) {
          const uint8_t* ack = static_cast<const uint8_t*>(msg->payload);
          m_events->PlayStreamChanged(key, ack[kStreamEntrySize]);  // the stream number after the entry
          if (!alive()) return FreeMessage(msg);
          PostDeferredMessage(kMsgLayout, 0, 1);
        }
      }
      break;
    }
    case ACK_STOPVIDEO:
      // A stop acknowledgement that arrives when no stop is pending is ignored, so a late one
      // cannot mark a channel stopped that has been asked to play again.
      if (r->state.load() != kStateStopping) break;
      r->SetState(kStateStopped);
      if (!panelLess) m_panels->SetPanelState(r->monitor, kStateStopped);
      if (!r->silent) FireAck(key, ACK_STOPVIDEO, word);
      break;
    case ACK_DEVICE_INFO:
      if (!msg->payload) break;
      std::memcpy(r->deviceInfo, msg->payload, sizeof r->deviceInfo);
      m_panels->SetDeviceInfo(r->monitor, r->deviceInfo);
      break;
    case ACK_SERVER_TIME:
      // A false result from one of these helpers ends the handling without another look at the
      // record. The message is freed here in both cases, so the helpers must leave it alone.
      if (!OnServerTime(r, msg)) return FreeMessage(msg);
      break;
    case ACK_USER_STATUS:
      if (msg->payload && m_panels->PanelExists(r->monitor))
        m_panels->SetUserCount(r->monitor, plat::ReadLE32(static_cast<const uint8_t*>(msg->payload)));
      break;
    case ACK_STREAM_LIST:
      if (!OnStreamList(r, msg)) return FreeMessage(msg);
      break;
    case ACK_RESOLUTION_MAP:
      if (!OnResolutionMap(r, msg)) return FreeMessage(msg);
      break;
    case ACK_FISHEYE_INFO: {
      if (!msg->payload || !fromMain) break;
      // Asked for by the settings dialog, or a lens the panel does not show
      // dewarped yet.
      const uint8_t* record = static_cast<const uint8_t*>(msg->payload);
      const bool toDialog = r->fisheyeInfoRequested;
      // Cleared before the callback, so one request is answered by one reply and a new request
      // made inside the callback is not lost.
      r->fisheyeInfoRequested = false;
      if (m_fisheyeInfo && (toDialog || (record[2] != 0 && !r->fisheye))) m_fisheyeInfo(key, r->monitor, record, toDialog);
      if (!alive()) return FreeMessage(msg);
      break;
    }
    case ACK_DEVICE_NAME:
      if (msg->payload) OnDeviceNameReceived(key, static_cast<const uint8_t*>(msg->payload), kDeviceNameSize);
      break;
    case ACK_NVS_CHANNELS: {
      if (!msg->payload) break;
      auto list = vorn::NvsChannelsFromPayload(static_cast<const uint8_t*>(msg->payload), kNvsChannelsSize);
      m_events->MonNVSChannelListReceived(key, list->Dispatch());
      break;
    }
    case ACK_SITE_LIST: {
      if (!msg->payload) break;
      auto list = vorn::SitesFromPayload(static_cast<const uint8_t*>(msg->payload), kSiteListSize);
      m_events->MonDVrSSiteListReceived(key, list->Dispatch());
      break;
    }
    case ACK_SITE_INFO:
      if (!OnSiteInfo(r, msg)) return FreeMessage(msg);
      break;
    case ACK_CHANNEL_TITLES: {
      auto* titles = static_cast<const vornnet_channel_titles_t*>(msg->payload);
      if (titles) m_panels->SetChannelTitles(r->monitor, titles->entries, titles->count);
      break;
    }
    case ACK_BOOKMARK:
      // The bookmark dialog runs modally: it goes to the control with no
      // lock held, and the control frees the message.
      if (!fromMain || !msg->payload) break;
      // A successful post hands the message over, hence the return that skips FreeMessage. If the
      // post fails, the break leads to the normal free.
      if (!m_queue.Post(kMsgBookmarks, WPARAM(uint32_t(key)), reinterpret_cast<LPARAM>(msg))) break;
      return;
    case ACK_OPENSITE:
      if (!fromMain) break;
      // OnDeviceError reads this flag to tell a connection that had been answered and then broke
      // from one that was not answered at all.
      r->hubAnswered = true;
      if (!panelLess) m_panels->SetStatusText(r->monitor, "");
      if (!panelLess && m_panels->PanelExists(r->monitor)) PushDeviceCapabilities(r);
      m_events->AckReceived2(key, LONG(ACK_OPENSITE), word);
      break;
    default:
      break;  // the payload goes back with the message
  }
  FreeMessage(msg);
}

// Stops the channel, empties the decoder and plays again with the saved parameters. The stop comes
// first, and the frame lock covers just the reset, so it is not held while the play request goes
// out.
void CConnectionCore::RestartPlay(int32_t key) {
  CMyLock lock(m_controlLock);
  CConnectionRecord* r = FindByKey(key);
  if (!r) return;
  StopChannel(r);
  {
    std::lock_guard<std::mutex> frames(r->frameLock);
    if (r->decoder) r->decoder->Reset();
  }
  r->serviceLevel = 6;
  // A copy, so the parameters passed on do not change if the play call writes to the record's own
  // savedParams.
  const video_req_param saved = r->savedParams;
  PlayChannel(r, r->channel, saved, false);
}

// --- Device errors ---

void CConnectionCore::OnDeviceError(int32_t key, vornnet_msg_t* msg) {
  CMyLock lock(m_controlLock);
  CConnectionRecord* r = FindByKey(key);
  if (!r) {
    FreeMessage(msg);
    return;
  }
  const ConnectionSettings s = m_settings();
  if (!msg->error) {
    // The connection was lost and can be resumed at once.
    if (msg->payloadWord == kErrorResumable) {
      // Reconnect does nothing unless this flag is set. The forced call also skips the Reconnect
      // setting, the retry interval and the timeout.
      r->reconnect.reconnecting = true;
      Reconnect(r, true);
    }
    FreeMessage(msg);
    return;
  }
  vornnet_error_t& e = *msg->error;
  uint32_t code = e.code;
  const int monitor = r->monitor;
  char text[kTextCapacity] = {};
  bool showText = true, markPanel = true;
  auto load = [&](UINT id) { LoadResString(id, text, sizeof text); };

  if (r->reconnect.reconnecting) r->reconnect.attempt = false;
  if (r->altEndpoint && r->state.load() != kStateIdle) r->altEndpoint = false;
  if (!PanelLess() && CaptionsShown()) RefreshConnectionCaptions(r);

  if (code == MON_ERR_REDIRECT) {
    // A redirect: the old login ends, the address, port and user data from the error become the
    // alternative endpoint, and a new login starts at once.
    if (r->net) r->net->Logout();
    CopyBounded(r->altAddress, sizeof r->altAddress, e.address);
    r->altPort = e.port;
    CopyBounded(r->altUser, sizeof r->altUser, e.user);
    CopyBounded(r->altPassword, sizeof r->altPassword, e.password);
    r->reconnect.reconnecting = true;
    r->reconnect.attempt = false;
    r->altEndpoint = true;
    r->SetState(kStateIdle);
    const uint64_t redirected = r->serial;
    Reconnect(r, true);
    // The try-reconnect event inside Reconnect may have made the host release the record. If it is
    // still there, the reconnecting flag is taken back, while altEndpoint stays set so that the
    // content info reply restarts the play.
    if (IsLive(r, redirected)) {
      r->reconnect.reconnecting = false;
      r->reconnect.attempt = false;
      if (!PanelLess() && CaptionsShown()) RefreshConnectionCaptions(r);
    }
    FreeMessage(msg);
    return;
  }

  const uint64_t serial = r->serial;
  bool closed = false;  // the record is gone: only the key and the monitor number remain
  bool fire = true;
  // After this runs, r must not be used. The steps below rely on closed, key and monitor instead.
  auto close = [&] {
    ReleaseConnection(r, {.notify = true, .clearPanel = true});
    closed = true;
  };
  const bool channelCode = code == 0x5 || code == 0xF0005 || code == 0x10001 || code == 0xF0006 ||
                           code == 0x11002 || code == 0x11003 || code == 0x12001 || code == 0xF0004;
  switch (code) {
    case 0x1: case 0xF0001: load(61599); break;
    case 0x2: case 0xF0002: load(61575); break;
    case 0x4: load(61629); break;
    case 0x7: load(61632); markPanel = false; break;
    case 0x8: load(61694); break;
    case 0x9: load(61576); break;
    case 0x11001: load(61565); break;
    case 0x11005: load(61568); break;
    case 0x5: case 0xF0005:
      if ((s.VariantSetting & 0xFFF) != 1) load(61600);
      break;
    case 0x10001: case 0xF0006: load(61625); break;
    case 0x11002: load(61567); break;
    case 0x11003: load(61591); break;
    case 0x12001: case 0xF0004: case 0x12003: break;
    case 0x3: case 0xF0003: case 0x1000000: case 0x4000000: case 0x8000000: case 0x10000000: {
      if (code == 0xF0003) load(61602);
      // No answer so far means that the login itself failed. During a reconnection the attempt is
      // retried without an event; otherwise the connection is released. The host then gets
      // 0xF0000000 for codes such as 0x3, while 0xF0003 is passed on as it is.
      if (!r->hubAnswered) {
        if (r->reconnect.reconnecting && s.Reconnect) {
          r->reconnect.attempt = false;
          Reconnect(r, false);
          fire = false;
          break;
        }
        load(61602);
        close();
        if (code != 0xF0003) code = 0xF0000000;
      } else {
        // The flag is used up here, so a failure of the next login is judged as unanswered. A
        // session between logged in and stopped starts reconnecting without an error event; in
        // other states it is released.
        r->hubAnswered = false;
        const int32_t st = r->state.load();
        if (s.Reconnect && st >= kStateLoggedIn && st <= kStateStopped) {
          if (!r->reconnect.reconnecting) {
            r->reconnect.reconnecting = true;
            Reconnect(r, false);
          }
          fire = false;
          break;
        }
        load(61603);
        close();
      }
      showText = false;
      break;
    }
    case 0xF0000000: {
      // A source with nothing to show does no better on a retry: the host
      // hears of it once and the panel keeps the text.
      if (msg->payloadWord == kErrorFinal) r->reconnect = {};
      if (r->reconnect.reconnecting && s.Reconnect) {
        r->reconnect.attempt = false;
        Reconnect(r, false);
        fire = false;
        break;
      }
      // The first failure of a single channel starts the retry phase and still reports the error.
      // Setting retryConnect lets Reconnect pass its test for a saved play, which such a channel
      // may not have. Later failures take the quiet branch above while the Reconnect setting is
      // on.
      if (r->channel != 0 && r->channel != kRemoteChannel && msg->payloadWord != kErrorFinal) {
        r->reconnect.reconnecting = true;
        r->retryConnect = true;
        Reconnect(r, false);
      }
      load(61602);
      PostDeferredMessage(kMsgFrameRateLevel, WPARAM(-1), kRestoreFrameRates);
      break;
    }
    case 0xF0000001: {
      const int32_t st = r->state.load();
      if (st == kStateIdle) {
        showText = markPanel = false;
        break;
      }
      // An attempt that the device closed during its login: the attempt
      // rhythm goes on, as after a refused connect.
      if (r->reconnect.reconnecting && s.Reconnect) {
        Reconnect(r, false);
        fire = false;
        showText = markPanel = false;
        break;
      }
      uint32_t last = r->net ? r->net->GetLastErrorNo() : 0;
      // The closing code itself says nothing about a cause, so it counts as no earlier error. A
      // different last error means the device gave a reason, and then the connection is released
      // instead of retried.
      if (last == 0xF0000001) last = 0;
      if (s.Reconnect && st >= kStateLoggedIn && st <= kStateStopped && last == 0 && s.ReconnectTimeout >= 0) {
        // Zero lifts the interval test, so the next frame rate check that finds the record
        // reconnecting tries at once instead of waiting 30 seconds.
        r->reconnect.lastAttemptMs = 0;
        load(61603);
        if (r->channel != 0) {
          r->reconnect.reconnecting = true;
          fire = false;  // the timer retries
        }
        break;
      }
      if (last == 0) load(61603);
      else showText = false;
      close();
      break;
    }
    default:
      snprintf(text, sizeof text, "ERR_UNDEFINED : 0x%x", code);
      break;
  }
  // An error about one channel other than 0, reported with kind 6, still reaches the host and may
  // mark the panel, but its text is not shown.
  if (channelCode && e.kind == 6 && e.channel != 0) showText = false;
  if (fire) {
    e.code = code;
    // The 64-bit record address does not fit the event's argument: the
    // host gets 0.
    FireError(key, LONG(code), 0);
    // The host may have disconnected in its error handler. The panel mark after this uses the
    // saved monitor number and so does not depend on the record.
    if (!closed && !IsLive(r, serial)) closed = true;
    if (markPanel && !PanelLess()) m_panels->MarkPanelFailed(monitor);
  }
  if (!closed && !IsLive(r, serial)) closed = true;
  if (!closed && showText && !PanelLess()) m_panels->SetStatusText(monitor, text);
  FreeMessage(msg);
}

// --- Reconnection ---

void CConnectionCore::Reconnect(CConnectionRecord* r, bool force) {
  CMyLock lock(m_controlLock);
  if (!r || !IsLive(r, r->serial)) return;
  const ConnectionSettings s = m_settings();
  if (!r->reconnect.reconnecting) return;
  // An attempt still waiting for its answer blocks a second one. The flag is cleared by the login
  // reply, by an error, or by the timer before it retries.
  if (r->unitCompany != UNIT_COMPANY_RECONNECTING && r->reconnect.attempt) return;
  if (!force && (!s.Reconnect || (!r->playSaved && !r->retryConnect))) return;
  const int64_t now = NowMs();
  // A lastAttemptMs of 0 means no attempt yet, or one that was deliberately made due, and passes
  // at once. With an attempt 10 seconds ago, the difference of 10000 is below 30000 and the call
  // returns.
  if (!force && r->reconnect.lastAttemptMs != 0 && now - r->reconnect.lastAttemptMs < kReconnectIntervalMs) return;
  const int32_t key = r->lKey;
  const int monitor = r->monitor;
  // The timeout is in seconds and runs from the first attempt: 120 gives up once more than 120000
  // ms have passed. Zero or a negative value sets no limit here. The multiplication is done in 64
  // bits.
  if (!force && r->reconnect.firstAttemptMs != 0 && s.ReconnectTimeout > 0 &&
      now - r->reconnect.firstAttemptMs > int64_t(s.ReconnectTimeout) * 1000) {
    r->ClearReconnect();
    FireError(key, LONG(MON_ERR_DISCONNECTED), 0);
    // The record is looked up again because the host may have released it in the error event; it
    // must not be released twice.
    if (CConnectionRecord* still = FindByKey(key); still == r) ReleaseConnection(r, {.notify = true, .clearPanel = true});
    if (!PanelLess()) ShowText(monitor, 61603);
    return;
  }
  // The video parameters are read before the teardown, which removes the network object holding
  // them. A saved play takes precedence over both sources.
  video_req_param kept = r->net ? r->net->GetVideoServiceParam() : r->savedParams;
  if (r->playSaved) kept = r->savedParams;
  TearDownNetObject(r);
  // The times are noted before the login, so an attempt that fails straight away still counts
  // toward the interval and the timeout.
  r->reconnect.lastAttemptMs = now;
  if (r->reconnect.firstAttemptMs == 0) r->reconnect.firstAttemptMs = now;
  LogIn(r);
  if (!PanelLess()) ShowText(monitor, 61585);
  // The login may leave no network object, hence the test; otherwise the new object gets the
  // parameters kept from the old one.
  if (r->net) r->net->SetVideoServiceParam(kept);
  r->reconnect.attempt = true;
  const uint64_t serial = r->serial;
  // Copied first: a host's handler of the events below may release the record.
  const std::string address = r->address, site = r->siteName;
  const int channel = r->channel;
  if (key >= 0) {
    m_events->TryReconnect2(key);
    // Channel 0 gets a second event with -1, after a check that the first handler left the record
    // alive.
    if (IsLive(r, serial) && r->channel == 0) m_events->TryReconnect2(-1);
  } else {
    m_events->TryReconnect();
  }
  Console().Write(3, "Try Reconnect : %s, %d, %s\n", address.c_str(), channel, site.c_str());
}

// --- Timers ---

void CConnectionCore::ApplyFrameRateLevel(int level) {
  const ConnectionSettings s = m_settings();
  if (!s.FrameRateAdaptation) return;
  if (level >= 1 && level <= 8) m_frameRateLevel = level;
  const int fps = kFrameRateLevels[m_frameRateLevel - 1].fps;
  for (CConnectionRecord* p = m_head; p; p = p->next) {
    if (p->state.load() != kStatePlaying || !p->net) continue;
    video_req_param q = p->savedParams;
    // The rate fills the top byte and clears the rest of the word: 7 fps becomes 0x07000000. The
    // change is made on a copy, so savedParams keeps the rate that was asked for.
    q.words[2] = uint32_t(fps) << 24;
    q.words[4] = uint32_t(fps) << 24;
    p->net->SetVideoServiceParam(q);
  }
}

void CConnectionCore::OnTimer(UINT id) {
  RefreshThreadSettings();
  const ConnectionSettings s = m_settings();
  switch (id) {
    case ctrltimer::FrameRateCheck: {
      CMyLock lock(m_controlLock);
      if (s.FrameRateAdaptation) {
        double total = 0.0;
        int n = 0;
        for (CConnectionRecord* p = m_head; p; p = p->next) {
          if (p->state.load() == kStatePlaying && p->fpsCount > 0) {
            // Each connection counts once, however many samples it has: means of 10 and 20 give
            // 15. The sums are cleared for records that are not playing as well, so old samples do
            // not leak into a later check.
            total += p->fpsSum / p->fpsCount;
            ++n;
          }
          p->fpsSum = 0.0;
          p->fpsCount = 0;
        }
        if (n > 0) {
          const double avg = total / n;
          const int L = m_frameRateLevel;
          // Between the two bounds the level stays, which keeps it from swinging on small changes.
          // At level 4, an average of 3.2 is below the lower bound of 3.5 and steps down to level
          // 3, which asks for 4 fps.
          if (avg > kFrameRateLevels[L - 1].up + 0.6 && L < 8) ApplyFrameRateLevel(L + 1);
          else if (L > 1 && avg <= kFrameRateLevels[L - 1].down) ApplyFrameRateLevel(L - 1);
        }
      }
      if (s.Reconnect) {
        const int64_t now = NowMs();
        // The due records are collected first because Reconnect fires host events, and a handler
        // may release any connection and break a walk over the list. The serial then shows whether
        // each one still exists.
        std::vector<std::pair<CConnectionRecord*, uint64_t>> due;
        for (CConnectionRecord* p = m_head; p; p = p->next)
          if (p->reconnect.reconnecting && now - p->reconnect.lastAttemptMs >= kReconnectIntervalMs)
            due.push_back({p, p->serial});
        for (auto& [p, serial] : due) {
          if (!IsLive(p, serial)) continue;
          // An attempt that has had no answer for the whole interval is given up here; otherwise
          // its flag would make Reconnect return at once.
          p->reconnect.attempt = false;
          Reconnect(p, false);
        }
      }
      break;
    }
    case ctrltimer::FrameRateSample: {
      if (!s.FrameRateAdaptation) break;
      CMyLock lock(m_controlLock);
      for (CConnectionRecord* p = m_head; p; p = p->next) {
        if (p->state.load() != kStatePlaying) continue;
        // Adds one sample for each playing connection; the FrameRateCheck timer averages the
        // samples and clears them.
        p->fpsSum += m_panels->CurrentFrameRate(p->monitor);
        ++p->fpsCount;
      }
      break;
    }
    case ctrltimer::UserStatus: {
      CMyLock lock(m_controlLock);
      for (CConnectionRecord* p = m_head; p; p = p->next) {
        if (!p->net || !m_panels->WantsUserStatus(p->monitor) || !p->net->IsOneUserOnly()) continue;
        const int login = p->net->GetLoginState();
        // The status is requested just from a finished login that has not ended.
        if (login >= LOGIN_DONE && login != LOGIN_ENDED) p->net->GetUserStatus();
      }
      break;
    }
    case ctrltimer::RestartPlay: {
      CMyLock lock(m_controlLock);
      for (CConnectionRecord* p = m_head; p; p = p->next) {
        {
          // The scope releases the frame lock before Play is called, so the library thread is not
          // held up by the request.
          std::lock_guard<std::mutex> frames(p->frameLock);
          if (p->decoder) p->decoder->Reset();
        }
        if (p->net) p->net->Play(CONTENT_VIDEO, uint8_t(p->channel), 1);
      }
      break;
    }
    case ctrltimer::DrainQueue:
      DrainDeferredQueue();
      break;
    default:
      break;
  }
}

// --- Frame check ---

int CConnectionCore::HandleFrameStatus(const FrameHandOff* frame, CConnectionRecord* r) {
  if (!frame || !frame->data || !r || !r->net) return 0;
  const uint8_t channel = frame->header.channel;
  const int deviceType = r->net->GetDeviceType();
  // Channel 255 passes for any connection, and device types 2 and 3 are not checked. Otherwise a
  // frame of another channel, such as one left over from before a switch, is dropped.
  if (channel < 255 && channel != r->channel && deviceType != 2 && deviceType != 3) return 0;
  const int32_t state = r->state.load();
  if (state == kStateIdle || state == kStateStopping) return 0;
  const uint32_t status = frame->header.status;
  if (status == 0) return m_decodeLink->DecodeFrame(*r, *frame) ? 1 : 0;
  if (status == 0x11001 && !r->noVideoMarked) {
    // Set on the first such frame, so that a stream of them asks for one layout redraw and not one
    // for each frame.
    r->noVideoMarked = true;
    PostDeferredMessage(kMsgLayout, 0, 1);
  }
  UINT id = 0;
  switch (status) {
    case 0x11001: id = 61565; break;
    case 0x11002: id = 61567; break;
    case 0x11003: id = 61591; break;
    case 0x11005: id = 61568; break;
    default: break;
  }
  char text[kTextCapacity] = {};
  if (id) LoadResString(id, text, sizeof text);
  // A status without a text of its own leaves the buffer empty, so the panel's earlier status text
  // is replaced by an empty one.
  m_panels->SetStatusText(r->monitor, text);
  if (status != 7 && status != 0xF0000001) m_panels->MarkPanelFailed(r->monitor);
  // The host event is posted instead of fired, so it is raised when the queue is dispatched and
  // not inside frame handling. DispatchDeferred passes the status on to FireError as the code.
  PostDeferredMessage(kMsgFrameStatus, WPARAM(uint32_t(r->lKey)), LPARAM(status));
  return 0;
}
