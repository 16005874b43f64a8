// vorn-devsim: the simulated recorder as a program.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "imports/vornnet/wire.h"
#include "tools/devsim/device_sim.h"

namespace {

// Turns the command line into one SimConfig and then runs one of two jobs. With --write it encodes
// channel 1 into a file and exits without starting a simulator. Otherwise it settles the users,
// blocks the stop signals, starts the simulator and sleeps until SIGTERM or SIGINT arrives. Checks
// that involve several options wait until the whole line is parsed, so option order does not
// matter to them. Exit status 2 means a bad command line or content file, 1 a failure while
// setting up or running, 0 a normal end.
void Usage() {
  std::fprintf(stderr,
               "usage: vorn-devsim [--port N] [--channels N] [--size WxH] [--fps N]\n"
               "                   [--codec h264|h265|mpeg4|mjpeg | --clip FILE]\n"
               "                   [--users FILE | --password P] [--content FILE]\n"
               "                   [--write FILE [--frames N]]\n"
               "                   [--mic-codec 1|3|4|6|9] [--talk-out DIR]\n"
               "                   [--ptz-presets N:NAME,...] [--model TEXT]\n"
               "  --port 0 picks a free port; --users reads name:password lines;\n"
               "  --clip loops FILE (H.264 or H.265: an elementary stream or an MP4) on\n"
               "  every channel instead of encoding, at the file's size and frame rate;\n"
               "  --content reads what the device answers its queries with (sites,\n"
               "  channels, names, time, streams, ...: docs/devsim.md);\n"
               "  --write encodes channel 1 into FILE (raw stream) and exits;\n"
               "  --mic-codec is the audio code the microphone entries ask talk-back in;\n"
               "  --talk-out appends each channel's talk-back audio to DIR/talk-CH.bin;\n"
               "  --ptz-presets gives every channel's PTZ camera these presets\n"
               "  (\"1:Door,3:Gate\"); --model is the model text the device reports.\n");
}

// Accepts a decimal number only if it uses up the whole text: "12x" fails on the leftover
// character and "" because nothing was converted. A number too large for long comes back clamped
// to the type's limit, which the callers' ranges refuse. `out` is written even on failure, so use
// it only after true.
bool ToInt(const char* s, long lo, long hi, long& out) {
  char* end = nullptr;
  out = std::strtol(s, &end, 10);
  return end != s && *end == 0 && out >= lo && out <= hi;
}

}  // namespace

int main(int argc, char** argv) {
  devsim::SimConfig cfg;
  cfg.record = false;  // nobody reads the record of a running program
  std::string usersFile, password, writePath;
  bool havePassword = false;
  bool encoderOption = false;  // --size, --fps or --codec: a clip decides these itself
  long frames = 50;
  std::map<int, std::string> presets;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    long n = 0;
    // Returns the exit status, so `return bad()` reports the option and leaves main in one step.
    auto bad = [&] {
      std::fprintf(stderr, "vorn-devsim: bad value for %s\n", a.c_str());
      return 2;
    };
    // Tested before the value check because help is the one option that takes no value.
    if (a == "--help" || a == "-h") {
      Usage();
      return 0;
    }
    if (!v) {
      Usage();
      return 2;
    }
    // Steps over the value, which is taken as it stands even when it begins with a dash.
    ++i;
    if (a == "--port") {
      if (!ToInt(v, 0, 65535, n)) return bad();
      cfg.port = uint16_t(n);
    } else if (a == "--channels") {
      if (!ToInt(v, 1, 64, n)) return bad();
      cfg.channels = int(n);
    } else if (a == "--size") {
      int w = 0, h = 0;
      char x = 0;
      if (std::sscanf(v, "%d%c%d", &w, &x, &h) != 3 || x != 'x') return bad();
      cfg.width = w;
      cfg.height = h;
      encoderOption = true;
    } else if (a == "--fps") {
      if (!ToInt(v, 1, 60, n)) return bad();
      cfg.fps = int(n);
      encoderOption = true;
    } else if (a == "--codec") {
      if (!devsim::ParseCodec(v, cfg.codec)) return bad();
      encoderOption = true;
    } else if (a == "--clip") {
      cfg.clipPath = v;
    } else if (a == "--users") {
      usersFile = v;
    } else if (a == "--password") {
      password = v;
      havePassword = true;
    } else if (a == "--content") {
      std::string error;
      // Runs in command-line order on cfg as the earlier options left it; options that follow
      // assign over the result.
      if (!devsim::LoadContent(v, cfg, error)) {
        std::fprintf(stderr, "vorn-devsim: %s\n", error.c_str());
        return 2;
      }
    } else if (a == "--write") {
      writePath = v;
    } else if (a == "--mic-codec") {
      // The range alone would let 2, 5, 7 and 8 through, so the accepted codes are also listed one
      // by one.
      if (!ToInt(v, 1, 9, n) || (n != 1 && n != 3 && n != 4 && n != 6 && n != 9)) return bad();
      cfg.micCodec = uint8_t(n);
    } else if (a == "--talk-out") {
      cfg.talkOutDir = v;
    } else if (a == "--ptz-presets") {
      if (!devsim::ParsePtzPresets(v, presets)) return bad();
    } else if (a == "--model") {
      // At most 31 bytes, counted in bytes and not in characters.
      if (std::strlen(v) >= 32) return bad();
      cfg.modelText = v;
    } else if (a == "--frames") {
      if (!ToInt(v, 1, 100000, n)) return bad();
      frames = n;
    } else {
      Usage();
      return 2;
    }
  }

  // Done after parsing so that --channels may follow --ptz-presets. Without presets the loop never
  // runs and cfg.ptz stays as it was.
  for (int ch = 1; ch <= cfg.channels && !presets.empty(); ++ch) cfg.ptz[ch].presets = presets;

  if (!cfg.clipPath.empty() && (encoderOption || !writePath.empty())) {
    std::fprintf(stderr, "vorn-devsim: --clip takes its codec, size and rate from the file; "
                         "it goes with neither --codec, --size, --fps nor --write\n");
    return 2;
  }

  if (!writePath.empty()) {
    auto enc = devsim::Encoder::Create(cfg.codec, cfg.width, cfg.height, cfg.fps);
    // The file is opened only once the encoder exists, so a codec that cannot be opened does not
    // truncate an existing file.
    FILE* f = enc ? std::fopen(writePath.c_str(), "wb") : nullptr;
    if (!f) {
      std::fprintf(stderr, "vorn-devsim: cannot write %s\n", writePath.c_str());
      return 1;
    }
    // Times start from a fixed value, not the clock. Multiplying before dividing keeps rounding
    // from adding up: at 30 frames a second, frames 1, 2 and 30 fall at 33, 66 and 1000 ms.
    for (long i = 0; i < frames; ++i)
      for (auto& p : enc->Encode(i, 1, 1767225600000 + i * 1000 / cfg.fps))
        std::fwrite(p.data.data(), 1, p.data.size(), f);
    std::fclose(f);
    return 0;
  }

  // A users file takes precedence: with one given, --password is not used and no admin user is
  // added here.
  if (!usersFile.empty()) {
    std::string error;
    if (!devsim::LoadUsers(usersFile, cfg.users, error)) {
      std::fprintf(stderr, "vorn-devsim: %s\n", error.c_str());
      return 1;
    }
  } else {
    if (!havePassword) {
      uint8_t r[9];
      vornnet::wire::RandomBytes(r, sizeof r);
      static const char* alphabet = "abcdefghijkmnpqrstuvwxyz23456789";
      // The alphabet has exactly 32 characters (no l, o, 0 or 1), and 256 is a multiple of 32, so
      // each is equally likely. Changing its length means changing the modulus too.
      for (uint8_t b : r) password += alphabet[b % 32];
      std::printf("user admin password %s\n", password.c_str());
    }
    cfg.users.push_back(devsim::MakeUser("admin", password));
    std::fill(password.begin(), password.end(), '\0');
  }

  // Threads started below inherit the blocked signals; only sigwait sees them.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);

  devsim::DeviceSimulator sim;
  std::string error;
  if (!sim.Start(cfg, &error)) {
    std::fprintf(stderr, "vorn-devsim: %s\n", error.c_str());
    return 1;
  }
  if (const auto clip = sim.LoopedClip())
    std::fprintf(stderr, "vorn-devsim: looping %s: %s %dx%d at %d/%d frames a second, %zu frames\n",
                 cfg.clipPath.c_str(), devsim::CodecName(clip->VideoCodec()), clip->Width(), clip->Height(),
                 clip->RateNum(), clip->RateDen(), clip->Packets().size());
  // The port is asked of the running simulator, since with --port 0 it is known only after Start.
  std::printf("listening on 127.0.0.1:%u\n", unsigned(sim.Port()));
  // Into a pipe stdout is buffered in blocks; without the flush a parent process waiting for this
  // line would not see it while the program sleeps below.
  std::fflush(stdout);
  int sig = 0;
  // The signal is collected here in ordinary code, not in a handler, so Stop may take locks and
  // join threads.
  sigwait(&set, &sig);
  sim.Stop();
  return 0;
}
