/*
 * Plays the panel for a recording under test: most getters answer from public fields that a test
 * sets beforehand, and messages, boxes and save requests are collected for it to inspect. Posts to
 * the parent and to the panel itself go into one list under one mutex, so their relative order is
 * kept. Video and Audio build frame records whose data pointer is filled in by Get when the record
 * is handed over.
 */
#pragma once
// A panel as its recording sees it, keeping every posted message, and
// builders of received frame records.
#include <cstring>
#include <mutex>

#include "record/panel_recording.h"

namespace rectest {

// One kept message. The last three fields are filled for kMsgRecordingFileMade and keep their
// defaults for other messages.
struct Posted {
  uint32_t msg;
  intptr_t w, l;
  int32_t status = -1;
  std::string path;
  bool writeFailed = false;
};

// A panel as the recording sees it, with every posted message kept.
class FakePanel : public vorn::record::IPanelRecordingHost {
 public:
  int32_t PanelKey() const override { return 77; }
  int PanelStatus() const override { return status; }
  int ConnectionMode() const override { return mode; }
  int Channel() const override { return channel; }
  std::string SiteName() const override { return site; }
  std::string CameraTitle() const override { return title; }
  std::vector<uint32_t> EventMap() const override { return eventMap; }
  int FrameRate() const override { return 25; }
  std::vector<vorn::record::QueuedRecordFrame> CopyQueuedFrames() const override { return queued; }
  bool DecodedPictureSize(int32_t& w, int32_t& h) const override {
    w = width;
    h = height;
    // A test sets width to 0 to play a panel with no decoded picture size; both outputs are
    // written even then.
    return width > 0;
  }
  std::optional<AudioEntry> Audio() const override { return AudioEntry{6, 0, 16 | (1u << 16), 8000}; }
  uint8_t LastVideoEncoding() const override { return lastEncoding; }
  void PostToParent(uint32_t msg, intptr_t w, intptr_t l) override {
    Posted p{msg, w, l, -1, {}};
    if (msg == vorn::record::kMsgRecordingFileMade) {
      // For this message l carries a heap block that the receiver owns. Its fields are copied out
      // before the delete, so the l kept in the list must not be dereferenced afterwards.
      auto* block = reinterpret_cast<vorn::record::RecordingFileMadeBlock*>(l);
      p.status = block->status;
      p.path = block->path;
      p.writeFailed = block->writeFailed;
      delete block;
    }
    std::lock_guard<std::mutex> lock(m);
    posted.push_back(p);
  }
  void PostToSelf(uint32_t msg, intptr_t w, intptr_t l) override {
    std::lock_guard<std::mutex> lock(m);
    posted.push_back({msg, w, l, -1, {}});
  }
  void PostMessageBox(const std::string& text) override { boxes.push_back(text); }
  void PostSaveRequest() override { ++saveRequests; }
  std::optional<std::string> ChooseSaveFile(const std::string&, const std::string&, const std::string&) override {
    return saveAnswer;
  }
  void ShowMessageBox(const std::string& text, const std::string&) override { boxes.push_back(text); }
  bool AskYesNo(const std::string&) override { return true; }

  std::vector<Posted> Of(uint32_t msg) {
    std::vector<Posted> out;
    for (auto& p : posted)
      if (p.msg == msg) out.push_back(p);
    return out;
  }

  int status = 6, mode = vorn::record::kAviMode, channel = 7;
  std::string site = "Site:1", title = "Door ";
  std::vector<uint32_t> eventMap;
  std::vector<vorn::record::QueuedRecordFrame> queued;
  int32_t width = 176, height = 144;
  uint8_t lastEncoding = 6;
  std::optional<std::string> saveAnswer;
  std::vector<std::string> boxes;
  int saveRequests = 0;
  std::mutex m;
  std::vector<Posted> posted;
};

// A received frame: the 128-byte header and its data (the 20-byte prefix of
// video frames, then the payload).
struct Frame {
  FrameHandOff record;
  std::vector<uint8_t> data;
  // Sets the pointer on every call, because a copied Frame has its own buffer. The result holds
  // while this Frame lives and its data is not resized.
  const FrameHandOff* Get() {
    record.data = data.data();
    return &record;
  }
};

inline Frame Video(const std::vector<uint8_t>& payload, bool key, uint32_t seconds, uint32_t micros, uint8_t encoding = 6) {
  Frame f;
  f.data.assign(20, 0);
  f.data.insert(f.data.end(), payload.begin(), payload.end());
  vornnet::FrameHeader& h = f.record.header;
  h.content = vornnet::kFrameVideo;
  h.version = 2;
  h.encoding = encoding;
  h.seconds = seconds;
  h.micros = micros;
  // The length counts the 20-byte prefix too: a 6-byte payload gives 26.
  h.dataLength = uint32_t(f.data.size());
  h.zoneB = 540;
  h.keyFrame = key ? 1 : 0;
  return f;
}

inline Frame Audio(uint32_t seconds, uint32_t micros) {
  Frame f;
  f.data.assign(320, 0xFF);  // 40 ms of mu-law silence at 8 kHz
  // Every eighth byte becomes a full-scale mu-law sample, so the 40 ms hold 40 pulses and decode
  // to a signal that differs from plain silence.
  for (size_t i = 0; i < f.data.size(); i += 8) f.data[i] = 0x80;
  vornnet::FrameHeader& h = f.record.header;
  h.content = vornnet::kFrameAudio;
  h.encoding = 6;
  h.seconds = seconds;
  h.micros = micros;
  h.dataLength = uint32_t(f.data.size());
  return f;
}

}  // namespace rectest
