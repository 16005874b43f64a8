// Recording a simulator channel received over 127.0.0.1 through the network
// library, checked by ffprobe, ffmpeg and FFmpeg's SAMI reader. The recording
// lasts VORN_LIVE_RECORD_SECONDS (5 unless set; 30 for the long check).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <time.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "imports/vornnet/vornnet.h"
#include "record/panel_recording.h"
#include "tests/record/support/fake_panel.h"
#include "tests/record/support/media_fixtures.h"
#include "tools/devsim/device_sim.h"

namespace fs = std::filesystem;

namespace {

const char* kPassword = "loopback-only-Pw1";

// atoi gives 0 for text that is not a number, so an unset, empty, zero, negative or unreadable
// value falls back to 5; "30" gives 30.
int RecordSeconds() {
  const char* s = getenv("VORN_LIVE_RECORD_SECONDS");
  int n = s ? atoi(s) : 0;
  return n > 0 ? n : 5;
}

// Hands every received frame to the recording, on the library's thread, as
// the panel's frame intake does.
struct Receiver {
  // Not owned. Callback uses it without a null check, so it must be set before the callback is
  // registered.
  vorn::record::CPanelRecording* recording = nullptr;
  // Atomic because Callback writes these on the library's thread while the test's thread reads
  // them.
  std::atomic<bool> contentInfo{false};
  std::atomic<int> frames{0}, videoFrames{0};
  static int Callback(void* arg, vornnet_msg_t* m) {
    auto* self = static_cast<Receiver*>(arg);
    if (m->type == VORNNET_MSG_REPLY && m->param == ACK_CONTENT_INFO) self->contentInfo = true;
    if (m->type == VORNNET_MSG_FRAME && m->payload) {
      self->recording->WriteRecordFrame(static_cast<FrameHandOff*>(m->payload));
      ++self->frames;
      if (static_cast<FrameHandOff*>(m->payload)->header.content == vornnet::kFrameVideo) ++self->videoFrames;
    }
    // Runs for every message type, handled or not, and comes last because the frame and its header
    // are read out of the message above.
    m->sender->FreeMessage(m);
    return 0;
  }
};

// Checks about every 10 ms, so 5000 allows 500 sleeps. The last call to done() catches a condition
// that came true during the final sleep, and with ms below 10 it is the only check.
bool WaitUntil(const std::function<bool()>& done, int ms) {
  for (int i = 0; i < ms / 10 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

class LiveRecordingTest : public rectest::ScratchFolderTest {
 protected:
  struct Result {
    double wall = 0;  // seconds from the play request to the stop request
    int videoFrames = 0;
  };
  // Records `seconds` of channel 1.
  Result Record(devsim::Codec codec, vorn::record::CPanelRecording& recording, int seconds) {
    devsim::SimConfig cfg;
    cfg.users.push_back(devsim::MakeUser("admin", kPassword));
    cfg.codec = codec;
    devsim::DeviceSimulator sim;
    // EXPECT rather than ASSERT throughout, since gtest's ASSERT macros need a function returning
    // void. A failure here therefore does not stop the run.
    EXPECT_TRUE(sim.Start(cfg));
    Receiver receiver;
    receiver.recording = &recording;
    CVornLiveNetCtl* net = nullptr;
    EXPECT_TRUE(CreateVornLiveNetCtl(&net, "127.0.0.1", sim.Port(), "admin", kPassword, UNIT_COMPANY_DEFAULT, 0));
    if (!net) return {};
    net->RegisterMessageCallback(2, &Receiver::Callback, &receiver);
    EXPECT_EQ(net->Login("admin", kPassword, 1), 0);
    EXPECT_TRUE(WaitUntil([&] { return receiver.contentInfo.load(); }, 5000));
    // Started after the content info has arrived but before either Play, so that the first frames
    // already find a recording to go into.
    EXPECT_EQ(recording.StartRecordingFile(), 0);
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(net->Play(CONTENT_VIDEO, 1, 1), 0);
    EXPECT_EQ(net->Play(CONTENT_AUDIO, 1, 1), 0);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    net->Stop(CONTENT_VIDEO, 1);
    net->Stop(CONTENT_AUDIO, 1);
    net->Disconnect();
    DestroyVornLiveNetCtl(&net);  // no callback runs after this
    sim.Stop();
    // Comes after the control is destroyed, so no frame can reach the recording while it is being
    // closed.
    recording.StopRecordingFile();
    // Counts video and audio together: 5 seconds need more than 125 frames.
    EXPECT_GT(receiver.frames.load(), seconds * 25);
    return {wall, receiver.videoFrames.load()};
  }
};

TEST_F(LiveRecordingTest, SimulatorChannelRecordsAsAviWithCaptionsAndAudio) {
  const int seconds = RecordSeconds();
  for (auto codec : {devsim::Codec::H264, devsim::Codec::H265}) {
    const bool h264 = codec == devsim::Codec::H264;
    SCOPED_TRACE(h264 ? "h264" : "hevc");
    rectest::FakePanel panel;
    panel.width = 352;
    panel.height = 288;
    vorn::record::CPanelRecording recording(panel);
    const std::string name = h264 ? "live264.avi" : "live265.avi";
    ASSERT_TRUE(recording.SetRecordingFolderAndName(Path("rec"), name));
    const Result got = Record(codec, recording, seconds);
    // Read without waiting, so the message must have been posted by the time StopRecordingFile
    // returned inside Record.
    auto made = panel.Of(vorn::record::kMsgRecordingFileMade);
    ASSERT_EQ(made.size(), 1u);
    ASSERT_EQ(made[0].status, 1);
    const std::string file = Path("rec/" + name);
    auto v = rectest::ProbeStream(file, "v");
    EXPECT_EQ(v["codec_name"], h264 ? "h264" : "hevc");
    EXPECT_EQ(v["width"], "352");
    EXPECT_EQ(v["height"], "288");
    const double duration = rectest::ProbeDuration(file);
    EXPECT_NEAR(duration, got.wall, 1.0);
    // The frame count is the 240-a-second timeline of that duration.
    EXPECT_NEAR(std::stod(v["nb_frames"]), duration * 1000000 / 4167, 240);
    // nb_frames counts places on the timeline, about 1200 for 5 seconds, whereas nb_read_frames
    // counts the pictures really read. Only the latter can equal what the receiver saw.
    EXPECT_EQ(std::stoi(v["nb_read_frames"]), got.videoFrames);  // every frame received, decoded
    auto a = rectest::ProbeStream(file, "a");
    EXPECT_EQ(a["codec_name"], "pcm_s16le");
    EXPECT_NEAR(std::stod(a["nb_frames"]) / std::stod(a["sample_rate"]), duration, 0.5);
    EXPECT_EQ(rectest::DecodeErrors(file), "");
    // One caption a second, each the local time of its frame.
    auto r = rectest::Run("ffprobe -v error -f sami -show_entries packet=pts_time -of csv=p=0 '" +
                          Path("rec/" + fs::path(name).stem().string() + ".smi") + "'");
    std::istringstream lines(r.out);
    // The first caption is due at second 1, not 0, and each later one exactly a second on. The
    // count is compared with the parsed texts further down.
    int expected = 1, count = 0;
    for (std::string line; std::getline(lines, line); ++expected, ++count) EXPECT_DOUBLE_EQ(std::stod(line), expected);
    EXPECT_GE(count, seconds - 2);
    // Each caption's text is its frame's local time, one second after the last.
    auto smi = rectest::ReadFile(Path("rec/" + fs::path(name).stem().string() + ".smi"));
    std::string text(smi.begin(), smi.end());
    std::vector<std::tm> times;
    // The marker with its newline is 6 characters long, hence the offset at which the time is
    // parsed.
    for (size_t at = text.find("ENCC>\n"); at != std::string::npos; at = text.find("ENCC>\n", at + 1)) {
      std::tm tm{};
      if (strptime(text.c_str() + at + 6, "%Y.%m.%d %H:%M:%S", &tm)) times.push_back(tm);
    }
    // A caption whose time does not parse is not added above, so it shows up here as a missing
    // entry.
    ASSERT_EQ(int(times.size()), count);
    for (size_t i = 1; i < times.size(); ++i) EXPECT_EQ(timegm(&times[i]) - timegm(&times[i - 1]), 1);
    if (!times.empty()) {
      const time_t now = time(nullptr);
      // The clock is read only after the probing and decoding above, so the margin allows for that
      // work: 10 seconds for a 5-second recording.
      EXPECT_NEAR(double(timegm(&times.back())), double(now), seconds + 5.0);
    }
  }
}

TEST_F(LiveRecordingTest, MotionJpegIsRefusedAsAviAndRecordsInTheBackupFormat) {
  {
    rectest::FakePanel panel;
    panel.width = 352;
    panel.height = 288;
    vorn::record::CPanelRecording recording(panel);
    ASSERT_TRUE(recording.SetRecordingFolderAndName(Path("mj"), "mj.avi"));
    // Record still expects the start to return 0 and frames to arrive, so the refusal shows only
    // in the single message box and the absent file.
    Record(devsim::Codec::Mjpeg, recording, 1);
    EXPECT_EQ(panel.boxes, std::vector<std::string>{"JPEG stream is not supported for recording."});
    EXPECT_FALSE(fs::exists(Path("mj/mj.avi")));
  }
  rectest::FakePanel panel;
  panel.mode = 4;
  vorn::record::CPanelRecording recording(panel);
  ASSERT_TRUE(recording.SetRecordingFolderAndName(Path("mj"), "mj.re4"));
  Record(devsim::Codec::Mjpeg, recording, 2);
  CDSReReader reader;
  ASSERT_EQ(reader.Open(Path("mj/mj.re4")), CDSReReader::Status::Ok);
  CDSReReader::Record rec;
  // The first payload byte of a FRAM record tells the two apart: 0 is counted as video, anything
  // else as audio.
  int video = 0, audio = 0;
  while (reader.Next(rec))
    if (rec.tag == "FRAM") (rec.payload[0] == 0 ? video : audio)++;
  EXPECT_GE(video, 40);
  EXPECT_GE(audio, 80);
  EXPECT_TRUE(reader.Flags() & CDSRe4File::kFlagFinished);
}

}  // namespace
