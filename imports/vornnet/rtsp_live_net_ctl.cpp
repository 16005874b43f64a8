#include "imports/vornnet/rtsp_live_net_ctl.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "imports/vornnet/frame_header.h"
#include "platform/base/byte_io.h"
#include "platform/base/clock.h"

using namespace vornnet;

namespace {

uint64_t Now() { return plat::RealClock().SteadyMs(); }
int64_t WallMs() { return plat::RealClock().WallMs(); }

// Work the library thread does on behalf of a caller's request.
enum Pending : int { kPendPlay = 1, kPendStop = 2, kPendStreamInfo = 4, kPendLogout = 8 };

struct FormatCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};

int EncodingOf(AVCodecID id) {
  switch (id) {
    case AV_CODEC_ID_H264: return kEncH264;
    case AV_CODEC_ID_HEVC: return kEncH265;
    case AV_CODEC_ID_MPEG4: return kEncMpeg4;
    case AV_CODEC_ID_MJPEG: return kEncJpeg;
    default: return 0;
  }
}

// Where a packet stands in its picture, read from its first coded slice:
// the slice header's first bit says whether the slice opens a picture
// (H.264 first_mb_in_slice 0, H.265 first_slice_segment_in_pic_flag). A
// packet of parameter sets alone says nothing. The time stamps cannot tell:
// libavformat re-bases them when the first sender report arrives, which can
// fall in the middle of a picture.
enum class SliceStart { None, Opens, Continues };
SliceStart FirstSliceOf(const uint8_t* p, size_t n, int encoding) {
  const size_t header = encoding == kEncH265 ? 2 : 1;
  for (size_t i = 0; i + 3 + header < n; ++i) {
    if (p[i] != 0 || p[i + 1] != 0 || p[i + 2] != 1) continue;
    const uint8_t* nal = p + i + 3;
    const int type = encoding == kEncH265 ? (nal[0] >> 1) & 0x3F : nal[0] & 0x1F;
    const bool slice = encoding == kEncH265 ? type <= 31 : (type >= 1 && type <= 5);
    if (slice) return (nal[header] & 0x80) ? SliceStart::Opens : SliceStart::Continues;
    i += 2;
  }
  return SliceStart::None;
}

}  // namespace

// The interrupt callback: a destroy or a passed deadline ends any blocking
// libavformat call.
int RtspInterrupt(void* opaque) {
  auto* s = static_cast<CRTSPLiveNetCtl*>(opaque);
  if (s->stop_.load()) return 1;
  const uint64_t d = s->deadline_.load();
  return d != 0 && Now() > d;
}

CRTSPLiveNetCtl::CRTSPLiveNetCtl() = default;
CRTSPLiveNetCtl::~CRTSPLiveNetCtl() { CRTSPLiveNetCtl::Disconnect(); }

std::string CRTSPLiveNetCtl::UrlWithCredentials(const std::string& url, const std::string& user,
                                                const std::string& password) {
  const std::string scheme = "rtsp://";
  const size_t start = url.find(scheme);
  if (user.empty() || start == std::string::npos) return url;
  const size_t hostStart = start + scheme.size();
  const size_t authorityEnd = url.find('/', hostStart);
  const std::string authority = url.substr(hostStart, authorityEnd - hostStart);
  if (authority.find('@') != std::string::npos) return url;  // the address brings its own
  auto encode = [](const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
      if (isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
        out += char(c);
      } else {
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
      }
    }
    return out;
  };
  std::string cred = encode(user);
  if (!password.empty()) cred += ":" + encode(password);
  return url.substr(0, hostStart) + cred + "@" + url.substr(hostStart);
}

int CRTSPLiveNetCtl::Login(const char* user, const char* password, int) {
  if (user == nullptr || password == nullptr) return -1;
  if (state_.load() != NET_STATE_IDLE || selfDelete_.load()) return -1;
  user_ = user;
  password_ = password;
  pending_.store(0);
  playing_.store(false);
  loginState_.store(LOGIN_PENDING);
  state_.store(NET_STATE_CONNECTING);
  if (!StartThread(static_cast<void (CNetCtrlBase::*)()>(&CRTSPLiveNetCtl::RtspSession))) {
    state_.store(NET_STATE_IDLE);
    loginState_.store(LOGIN_NONE);
    return -1;
  }
  return 0;
}

int CRTSPLiveNetCtl::Login4RADIUS(const char* user, const char* password, const char*, int flag) {
  return Login(user, password, flag);
}

int CRTSPLiveNetCtl::Logout() {
  if (loginState_.load() != LOGIN_DONE) return -1;
  pending_.fetch_or(kPendLogout);
  loginState_.store(LOGIN_ENDED);
  return 0;
}

void CRTSPLiveNetCtl::Disconnect() {
  stop_.store(true);
  StopThread();
  if (!OnLibraryThread()) state_.store(NET_STATE_IDLE);
}

int CRTSPLiveNetCtl::GetStreamInfo(int) {
  if (loginState_.load() != LOGIN_DONE) return -1;
  pending_.fetch_or(kPendStreamInfo);
  return 0;
}

int CRTSPLiveNetCtl::Play(content_t content, unsigned char channel, int) {
  if (loginState_.load() != LOGIN_DONE || content != CONTENT_VIDEO) return -1;
  channel_.store(channel);
  playing_.store(true);
  pending_.fetch_or(kPendPlay);
  return 0;
}

int CRTSPLiveNetCtl::Stop(content_t content, unsigned char) {
  if (loginState_.load() != LOGIN_DONE || content != CONTENT_VIDEO) return -1;
  playing_.store(false);
  pending_.fetch_or(kPendStop);
  return 0;
}

int CRTSPLiveNetCtl::PlayStream(unsigned char channel, int) { return Play(CONTENT_VIDEO, channel, 1); }

int CRTSPLiveNetCtl::SendAudioFrame(int, int, char*) { return -1; }

void CRTSPLiveNetCtl::RtspSession() {
  const Timeouts t = GetTimeouts();
  lastError_.store(0);
  // The error that ends the session goes out after the state has changed, so
  // a handler may log in again at once.
  uint32_t endError = 0, endWord = 0;
  auto fail = [&](uint32_t code, uint32_t word = 0) {
    lastError_.store(code);
    endError = code;
    endWord = word;
  };
  auto deliverFinal = [&] {
    if (endError != 0 && !stop_.load()) DeliverError(endError, 0, endWord);
  };
  auto finish = [&] {
    deadline_.store(0);
    loginState_.store(LOGIN_ENDED);
    state_.store(NET_STATE_IDLE);
    deliverFinal();
  };

  // Interleaved TCP first: it passes firewalls and loses nothing. A camera
  // that answers 461 to it speaks only UDP.
  const std::string url = UrlWithCredentials(address_, user_, password_);
  AVFormatContext* raw = nullptr;
  int r = AVERROR(ENOMEM);
  for (const char* transport : {"tcp", "udp"}) {
    raw = avformat_alloc_context();
    if (!raw) break;
    raw->interrupt_callback.callback = &RtspInterrupt;
    raw->interrupt_callback.opaque = this;
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "rtsp_transport", transport, 0);
    av_dict_set(&opts, "timeout", std::to_string(uint64_t(t.connectMs) * 1000).c_str(), 0);
    av_dict_set(&opts, "analyzeduration", "2000000", 0);
    deadline_.store(Now() + t.connectMs);
    r = avformat_open_input(&raw, url.c_str(), nullptr, &opts);
    av_dict_free(&opts);
    // avformat_open_input frees the context on failure.
    if (r != AVERROR(EPROTONOSUPPORT) || stop_.load()) break;
  }
  if (r < 0) {
    fail(r == AVERROR_HTTP_UNAUTHORIZED || r == AVERROR(EACCES) ? MON_ERR_WRONG_PASSWORD : MON_ERR_CONNECT_FAIL);
    return finish();
  }
  std::unique_ptr<AVFormatContext, FormatCloser> ctx(raw);
  deadline_.store(Now() + t.connectMs);
  const int probed = avformat_find_stream_info(ctx.get(), nullptr);
  if (stop_.load()) return finish();
  if (probed < 0) {
    fail(MON_ERR_CONNECT_FAIL);
    return finish();
  }
  // A source that answers with no video, an unknown codec or a stream the
  // probe could not size is a failed connection, not one that logs in and
  // then shows nothing; it will not do better on the next try.
  const int vs = av_find_best_stream(ctx.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (vs < 0 || EncodingOf(ctx->streams[vs]->codecpar->codec_id) == 0 || ctx->streams[vs]->codecpar->width <= 0 ||
      ctx->streams[vs]->codecpar->height <= 0) {
    fail(MON_ERR_CONNECT_FAIL, kErrorFinal);
    return finish();
  }
  AVStream* stream = ctx->streams[vs];
  const AVCodecParameters* par = stream->codecpar;
  const int encoding = EncodingOf(par->codec_id);
  encoding_.store(encoding);
  width_.store(par->width);
  height_.store(par->height);
  uint32_t standard = 0;
  const uint8_t resolution = ResolutionCode(par->width, par->height, standard);

  {
    std::lock_guard<std::mutex> lock(loginEndMu_);
    loginEnd_ = msg_login_end();
    plat::WriteLE32(loginEnd_.bytes + login_end::kDeviceType, 2);
    plat::WriteLE16(loginEnd_.bytes + login_end::kChannelCount, 1);
    loginEnd_.bytes[login_end::kUserCount] = 1;
    std::strncpy(reinterpret_cast<char*>(loginEnd_.bytes + login_end::kModel), "RTSP", 31);
  }
  loginState_.store(LOGIN_DONE);
  state_.store(NET_STATE_CONNECTED);
  {
    auto* end = static_cast<uint8_t*>(VornAlloc(kLoginEndSize));
    if (end) {
      std::lock_guard<std::mutex> lock(loginEndMu_);
      std::memcpy(end, loginEnd_.bytes, kLoginEndSize);
    }
    if (end) DeliverReply(ACK_CONNECT, end);
  }
  if (void* p = VornAlloc(sizeof(vornnet_content_info_t))) {
    auto* info = new (p) vornnet_content_info_t();
    info->count = 1;
    PutU16(info->wireHeader + vornnet_content_info_t::kCountAt, 1);
    info->entries = static_cast<uint8_t*>(VornAlloc(kStreamEntrySize));
    if (info->entries) {
      info->entries[0] = kFrameVideo;
      info->entries[1] = uint8_t(encoding);
      info->entries[3] = 1;
      plat::WriteLE16(info->entries + 4, uint16_t(par->width));
      plat::WriteLE16(info->entries + 6, uint16_t(par->height));
      std::strncpy(reinterpret_cast<char*>(info->entries + 12), "RTSP", 63);
    } else {
      info->count = 0;
      PutU16(info->wireHeader + vornnet_content_info_t::kCountAt, 0);
    }
    DeliverReply(ACK_CONTENT_INFO, info);
  }

  std::unique_ptr<AVPacket, PacketFree> pkt(av_packet_alloc());
  const int64_t startWall = WallMs();
  int64_t lastPts = AV_NOPTS_VALUE, lastMs = 0;
  // The frame period assumed where time stamps say nothing usable.
  const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : AVRational{25, 1};
  const int64_t kFramePeriodMs = std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), AVRational{1, 1000}));
  constexpr int64_t kMaxPictureGapMs = 5000;
  uint64_t lastStamp = 0;
  uint32_t frameCount = 0;
  // libavformat's parser starts a new packet at every parameter set, so a
  // camera that repeats them before each slice of a key frame hands over
  // one picture in pieces. They are joined into one frame, which goes out
  // when a slice opens the next picture.
  const bool joinPieces = encoding == kEncH264 || encoding == kEncH265;
  std::vector<uint8_t> picture;
  bool pictureKey = false;
  int64_t picturePts = AV_NOPTS_VALUE;
  bool pictureHasSlice = false;  // parameter sets alone wait for their slice
  // Before Play the pictures since the last key frame are kept: the camera
  // sent its key frame while the stream was being probed, and a stream that
  // refreshes without periodic key frames would otherwise show nothing until
  // its next recovery point. Play hands them over at once, marked not to be
  // drawn but the last, so the decoder starts on the key frame and the panel
  // shows the current picture.
  struct Kept {
    std::vector<uint8_t> bytes;
    bool key = false;
    int64_t pts = AV_NOPTS_VALUE;
  };
  constexpr size_t kMaxKept = 30;  // the pacer's ring must take them all
  constexpr size_t kMaxKeptBytes = 8u << 20;
  std::vector<Kept> kept;
  size_t keptBytes = 0;
  bool live = false;  // between the Play and the Stop this thread has handled
  // Stamps trail the media time by what the handed-over pictures saved.
  int64_t stampShift = 0;
  auto emit = [&](std::vector<uint8_t>& bytes, bool key, int64_t pts, bool noDraw, bool compressed) {
    // Key frames carry the parameter sets, so a decoder can start on any.
    const bool withExtra = key && joinPieces && par->extradata_size > 0 && par->extradata_size < 4096 &&
                           par->extradata[0] == 0;
    const size_t extra = withExtra ? size_t(par->extradata_size) : 0;
    const size_t size = kVideoPrefixSize + extra + bytes.size();
    auto* f = static_cast<FrameHandOff*>(VornAlloc(sizeof(FrameHandOff)));
    uint8_t* data = static_cast<uint8_t*>(size <= kMaxFrameData ? VornAlloc(size) : nullptr);
    if (!f || !data) {
      VornFree(f);
      VornFree(data);
      return;
    }
    new (f) FrameHandOff();
    if (extra) std::memcpy(data + kVideoPrefixSize, par->extradata, extra);
    std::memcpy(data + kVideoPrefixSize + extra, bytes.data(), bytes.size());
    // Stamps follow the spacing of the pictures' time stamps. libavformat
    // re-bases those when the first sender report arrives; a step back or
    // an implausible gap counts as one frame period instead.
    int64_t ms = lastMs + kFramePeriodMs;
    if (pts != AV_NOPTS_VALUE && lastPts != AV_NOPTS_VALUE) {
      const int64_t step = av_rescale_q(pts - lastPts, stream->time_base, AVRational{1, 1000});
      if (step > 0 && step < kMaxPictureGapMs) ms = lastMs + step;
    } else if (frameCount == 0) {
      ms = 0;
    }
    lastPts = pts;
    lastMs = ms;
    // Handed-over pictures go one millisecond apart, so the pacer releases
    // them at once and the live ones that follow keep their spacing.
    if (compressed && frameCount > 0) stampShift = ms - int64_t(lastStamp);
    uint64_t stamp = uint64_t(std::max<int64_t>(ms - stampShift, 0)) + 1;
    if (stamp <= lastStamp) stamp = lastStamp + 1;  // the hand-off drops non-rising stamps
    lastStamp = stamp;
    ++frameCount;
    const int64_t wall = startWall + std::max<int64_t>(ms, 0) + 1;
    FrameHeader h;
    h.content = kFrameVideo;
    h.version = 2;
    const int ch = channel_.load();
    h.channel = ch > 0 && ch < 255 ? uint8_t(ch) : kNoChannel;
    h.encoding = uint8_t(encoding);
    h.keyFrame = key ? 1 : 0;
    h.noDraw = noDraw ? 1 : 0;
    h.seconds = uint32_t(wall / 1000);
    h.micros = uint32_t((wall % 1000) * 1000);
    h.timestamp = stamp;
    h.dataLength = uint32_t(size);
    h.resolution = resolution;
    h.standard = standard;
    SetFrameTrailer(h, data, size);
    f->header = h;
    f->data = data;
    f->secondTime = uint64_t(wall);
    DeliverFrame(CONTENT_VIDEO, f);
  };
  auto dropKept = [&] {
    kept.clear();
    keptBytes = 0;
  };
  auto sendPicture = [&] {
    if (picture.empty()) return;
    std::vector<uint8_t> bytes;
    bytes.swap(picture);
    const bool key = pictureKey;
    const int64_t pts = picturePts;
    pictureKey = false;
    picturePts = AV_NOPTS_VALUE;
    if (live) return emit(bytes, key, pts, false, false);
    if (key) dropKept();
    // Without its key frame a group cannot be decoded; one too long to
    // hand over waits for the next key frame, as a late joiner does.
    if (kept.empty() && !key) return;
    if (kept.size() >= kMaxKept || keptBytes + bytes.size() > kMaxKeptBytes) return dropKept();
    keptBytes += bytes.size();
    kept.push_back({std::move(bytes), key, pts});
  };
  auto sendKept = [&] {
    for (size_t i = 0; i < kept.size(); ++i) emit(kept[i].bytes, kept[i].key, kept[i].pts, i + 1 < kept.size(), true);
    dropKept();
  };
  while (pkt && !stop_.load()) {
    const int pend = pending_.exchange(0);
    if (pend & kPendLogout) {
      DeliverReply(ACK_LOGOUT, nullptr);
      break;
    }
    if (pend & kPendStop) {
      live = false;
      picture.clear();
      dropKept();
      state_.store(NET_STATE_CONNECTED);
      DeliverReply(ACK_STOPVIDEO, nullptr);
    }
    if (pend & kPendPlay) {
      live = true;
      state_.store(NET_STATE_PLAYING);
      if (auto* ack = static_cast<uint8_t*>(VornAlloc(kPlayAckSize))) {
        ack[132] = 1;  // stream number
        DeliverReply(ACK_PLAYVIDEO, ack);
      }
      sendKept();
    }
    if (pend & kPendStreamInfo) {
      if (void* p = VornAlloc(sizeof(vornnet_stream_list_t))) {
        auto* list = new (p) vornnet_stream_list_t();
        list->entries = static_cast<uint8_t*>(VornAlloc(kStreamListEntrySize));
        if (list->entries) {
          list->count = 1;
          list->wireHeader[vornnet_stream_list_t::kCountAt] = 1;
          list->wireHeader[vornnet_stream_list_t::kPlayingAt] = 1;
          list->entries[0] = 1;
          list->entries[1] = uint8_t(encoding);
          list->entries[8] = resolution;
          list->entries[18] = uint8_t(standard);
        }
        DeliverReply(ACK_STREAM_LIST, list);
      }
    }
    deadline_.store(Now() + t.idleMs);
    r = av_read_frame(ctx.get(), pkt.get());
    if (r < 0) {
      if (stop_.load()) break;
      fail(r == AVERROR_INVALIDDATA ? MON_ERR_SOCKET_ERROR : MON_ERR_DISCONNECTED);
      break;
    }
    if (pkt->stream_index != vs || pkt->size <= 0) {
      av_packet_unref(pkt.get());
      continue;
    }
    const int64_t pts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    const SliceStart start =
        joinPieces ? FirstSliceOf(pkt->data, size_t(pkt->size), encoding) : SliceStart::None;
    if (!picture.empty() && start == SliceStart::Opens && pictureHasSlice) sendPicture();
    if (picture.empty()) pictureHasSlice = false;
    // The rest of a picture whose opening slice was lost (or came before
    // the session read its first packet) cannot be decoded whole: it waits
    // for the next picture.
    if (!pictureHasSlice && start == SliceStart::Continues) {
      picture.clear();
      pictureKey = false;
      picturePts = AV_NOPTS_VALUE;
      av_packet_unref(pkt.get());
      continue;
    }
    if (picture.size() + size_t(pkt->size) <= kMaxFrameData) {
      picture.insert(picture.end(), pkt->data, pkt->data + pkt->size);
      pictureKey = pictureKey || (pkt->flags & AV_PKT_FLAG_KEY) != 0;
      pictureHasSlice = pictureHasSlice || start != SliceStart::None;
      if (picturePts == AV_NOPTS_VALUE) picturePts = pts;
    }
    av_packet_unref(pkt.get());
    if (!joinPieces) sendPicture();
  }
  pkt.reset();
  ctx.reset();
  finish();
}
