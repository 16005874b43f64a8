#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/sound/direct_sound.h"

using namespace plat::sound;

namespace {

HWND__* const kWindow = reinterpret_cast<HWND__*>(uintptr_t(0x1000));

WAVEFORMATEX Pcm16(DWORD rate = 8000) { return {WAVE_FORMAT_PCM, 1, rate, rate * 2, 2, 16, 0}; }

std::string TempFile(const char* name) {
  const char* dir = std::getenv("VORN_TEST_TMP");
  std::string base = dir != nullptr ? dir : "/tmp";
  std::system(("mkdir -p '" + base + "'").c_str());
  return base + "/" + name + "_" + std::to_string(getpid()) + ".raw";
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::unique_ptr<DirectSoundBuffer> MakeBuffer(DWORD bytes, WAVEFORMATEX format) {
  std::unique_ptr<DirectSound> ds;
  EXPECT_EQ(DirectSound::Create(&ds), DS_OK);
  EXPECT_EQ(ds->SetCooperativeLevel(kWindow, DSSCL_PRIORITY), DS_OK);
  DSBUFFERDESC desc;
  desc.dwBufferBytes = bytes;
  desc.lpwfxFormat = &format;
  std::unique_ptr<DirectSoundBuffer> b;
  EXPECT_EQ(ds->CreateSoundBuffer(desc, &b), DS_OK);
  return b;
}

void Fill(DirectSoundBuffer& b, DWORD offset, const std::vector<uint8_t>& data) {
  void *p1, *p2;
  DWORD n1, n2;
  ASSERT_EQ(b.Lock(offset, DWORD(data.size()), &p1, &n1, &p2, &n2), DS_OK);
  std::memcpy(p1, data.data(), n1);
  if (p2 != nullptr) std::memcpy(p2, data.data() + n1, n2);
  ASSERT_EQ(b.Unlock(p1, n1, p2, n2), DS_OK);
}

}  // namespace

TEST(ManualBuffer, CursorMovesOnlyWhilePlayingAndWraps) {
  SetPlaybackBackend(PlaybackBackend::Manual);
  auto b = MakeBuffer(1000, Pcm16());
  ASSERT_TRUE(b);
  // A lock across the end comes back in two parts.
  std::vector<uint8_t> data(300);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i + 1);
  void *p1, *p2;
  DWORD n1, n2;
  ASSERT_EQ(b->Lock(800, 300, &p1, &n1, &p2, &n2), DS_OK);
  EXPECT_EQ(n1, 200u);
  EXPECT_EQ(n2, 100u);
  std::memcpy(p1, data.data(), n1);
  std::memcpy(p2, data.data() + n1, n2);
  ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);

  DWORD play = 1, write = 1;
  AdvanceManualCursors(100);
  b->GetCurrentPosition(&play, &write);
  EXPECT_EQ(play, 0u);  // stopped: the cursor stays
  ASSERT_EQ(b->SetCurrentPosition(800), DS_OK);
  ASSERT_EQ(b->Play(DSBPLAY_LOOPING), DS_OK);
  DWORD status = 0;
  b->GetStatus(&status);
  EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
  std::vector<uint8_t> out(300);
  b->Consume(out.data(), out.size());
  EXPECT_EQ(out, data);
  b->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(play, 100u);
  b->Stop();
  b->Consume(out.data(), 4);
  EXPECT_EQ(out[0], 0);  // silence while stopped
  // Refused: a second lock, a lock larger than the ring, a format of no size.
  ASSERT_EQ(b->Lock(0, 10, &p1, &n1, &p2, &n2), DS_OK);
  EXPECT_EQ(b->Lock(0, 10, &p1, &n1, &p2, &n2), DSERR_INVALIDPARAM);
  b->Unlock(p1, n1, p2, n2);
  EXPECT_EQ(b->Lock(0, 1001, &p1, &n1, &p2, &n2), DSERR_INVALIDPARAM);
  std::unique_ptr<DirectSound> ds;
  DirectSound::Create(&ds);
  WAVEFORMATEX bad = Pcm16();
  bad.nBlockAlign = 0;
  DSBUFFERDESC desc;
  desc.dwBufferBytes = 1000;
  desc.lpwfxFormat = &bad;
  std::unique_ptr<DirectSoundBuffer> none;
  EXPECT_EQ(ds->CreateSoundBuffer(desc, &none), DSERR_INVALIDPARAM);
}

// SDL's file driver writes what the device plays, in real time.
TEST(SdlBuffer, DiskDriverWritesTheRingInOrderFromTheCursor) {
  const std::string path = TempFile("sound_ring");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  SetPlaybackBackend(PlaybackBackend::Sdl);
  {
    auto b = MakeBuffer(4000, Pcm16());
    ASSERT_TRUE(b);
    std::vector<uint8_t> pattern(4000);
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = uint8_t(i % 251 + 1);
    Fill(*b, 0, pattern);
    ASSERT_EQ(b->Play(DSBPLAY_LOOPING), DS_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // 6,400 bytes: the ring loops
    b->Stop();
    DWORD play = 0;
    b->GetCurrentPosition(&play, nullptr);
    EXPECT_GT(play, 0u);
  }
  const std::vector<uint8_t> file = ReadFile(path);
  std::remove(path.c_str());
  size_t start = 0;
  while (start < file.size() && file[start] == 0) ++start;
  ASSERT_LT(start + 5000, file.size()) << "too little was played";
  for (size_t i = 0; i < 5000; ++i) ASSERT_EQ(file[start + i], uint8_t(i % 4000 % 251 + 1)) << "byte " << i;
}

// A position notification is set when the output takes the byte at its
// offset, across the end of the ring too, and not before.
TEST(ManualBuffer, NotificationsFollowTheCursor) {
  SetPlaybackBackend(PlaybackBackend::Manual);
  auto b = MakeBuffer(1000, Pcm16());
  ASSERT_TRUE(b);
  PlaybackSignal signal;
  const auto now = [] { return std::chrono::steady_clock::now(); };
  ASSERT_EQ(b->Play(DSBPLAY_LOOPING), DS_OK);
  for (const DWORD mark : {DWORD(499), DWORD(100)}) {  // the second lies past the end from 600
    const DSBPOSITIONNOTIFY record{mark, &signal};
    ASSERT_EQ(b->Notify()->SetNotificationPositions(1, &record), DS_OK);
    DWORD cursor = 0;
    b->GetCurrentPosition(&cursor, nullptr);
    const DWORD before = (mark + 1000 - cursor) % 1000;  // bytes up to the mark, not taking it
    AdvanceManualCursors(before);
    EXPECT_FALSE(signal.WaitUntil(now())) << "mark " << mark;
    AdvanceManualCursors(1);
    EXPECT_TRUE(signal.WaitUntil(now())) << "mark " << mark;
    EXPECT_FALSE(signal.WaitUntil(now())) << "set once";
    AdvanceManualCursors(100);
  }
  EXPECT_EQ(b->Notify()->SetNotificationPositions(1, nullptr), DSERR_INVALIDPARAM);
}

// The null device takes a device period per period of the steady clock: it
// never runs ahead of the sample rate and keeps up with it.
TEST(NullBuffer, PlaysAtTheSampleRate) {
  SetPlaybackBackend(PlaybackBackend::Null);
  SetDeviceFrames(80);  // 10 ms at 8 kHz
  auto b = MakeBuffer(64000, Pcm16());  // four seconds: no wrap
  SetDeviceFrames(0);
  ASSERT_TRUE(b);
  EXPECT_EQ(LastDeviceBufferBytes(), 160u);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(b->Play(DSBPLAY_LOOPING), DS_OK);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  DWORD play = 0;
  b->GetCurrentPosition(&play, nullptr);
  const double elapsedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  b->Stop();
  EXPECT_LE(play, DWORD(elapsedMs / 10 + 1) * 160) << "ahead of the clock";
  EXPECT_GE(play, 2400u) << "far behind the clock";
}
