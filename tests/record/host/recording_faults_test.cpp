// A host's recordings when things go wrong: a write that fails part-way, a
// start with no folder of its own, a process killed while it records.
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "imports/backup/ds_re_file.h"
#include "record/panel_recording.h"
#include "tests/record/host/host_recording_fixture.h"

extern char** environ;

namespace {

using namespace hostrec;

// While it lives, files of this process cannot grow beyond `bytes`: a write
// past it fails as on a full disk (EFBIG instead of the signal).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit saved_{};
  sighandler_t oldHandler_ = SIG_DFL;
};

int FramesIn(const std::string& path, bool avi) {
  if (avi) return std::atoi(rectest::ProbeStream(path, "v")["nb_read_frames"].c_str());
  CDSReReader reader;
  if (reader.Open(path) != CDSReReader::Status::Ok) return -1;
  CDSReReader::Record record;
  int frames = 0;
  while (reader.Next(record)) frames += record.tag == "FRAM";
  return frames;
}

TEST_F(HostRecordingTest, AWriteThatFailsEndsTheRecordingWithAnErrorBeforeItsFile) {
  const int32_t kWriteFailed = int32_t(vorn::record::kErrRecordWriteFailed);
  for (const bool avi : {true, false}) {
    SCOPED_TRACE(avi ? "avi" : "backup format");
    sink_->ClearCalls();
    devsim::DeviceSimulator sim;
    ASSERT_TRUE(sim.Start(SimConfigWithAdmin()));
    ASSERT_EQ(Invoke(u"IconStyle", DISPATCH_PROPERTYPUT, {Variant(int32_t(avi ? 3 : 0))}), S_OK);
    ConnectAndPlay(sim, 7, 1);
    if (HasFatalFailure()) return;
    const std::string name = avi ? "full.avi" : "full.re4";
    {
      FileSizeLimit limit(48 * 1024);
      ASSERT_EQ(StartRecordingEx(7, folder_.string(), name), S_OK);
      ASSERT_TRUE(Pump(20000, [&] { return !FileMade().empty(); })) << "the recording never ended";
    }
    Pump(300);
    const std::string path = (folder_ / name).string();
    const auto seen = RecordingEvents();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].name, "ErrorReceived2");
    EXPECT_EQ(seen[0].ints, (std::vector<int32_t>{7, kWriteFailed, 0}));
    EXPECT_EQ(seen[1].name, "RecordingFileMade");
    EXPECT_EQ(seen[1].ints, (std::vector<int32_t>{7, 1}));
    EXPECT_EQ(seen[1].text, path);
    // What was written before the failure is kept and reads back.
    EXPECT_GT(FramesIn(path, avi), 0);
    EXPECT_EQ(Call(u"DisconnectEx", {Variant(int32_t(7))}), S_OK);
    sim.Stop();
  }
}

TEST_F(HostRecordingTest, AnEmptyFolderRecordsIntoTheRecordingPathAndIsMadeWhenMissing) {
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(SimConfigWithAdmin()));
  ConnectAndPlay(sim, 7, 1);
  if (HasFatalFailure()) return;
  // No folder anywhere: there is nowhere to keep the file, so no start.
  EXPECT_EQ(StartRecordingEx(7, "", ""), S_FALSE);
  std::ofstream(folder_ / "plain") << "a file, not a folder";
  const std::u16string unmakeable = U16((folder_ / "plain" / "sub").string());
  EXPECT_EQ(Call(u"SetRecordingPath", {Variant(unmakeable.c_str())}), S_FALSE);
  EXPECT_EQ(StartRecordingEx(7, "", ""), S_FALSE);

  const fs::path path = folder_ / "missing" / "deeper";
  ASSERT_EQ(Call(u"SetRecordingPath", {Variant(U16(path.string()).c_str())}), S_OK);
  EXPECT_TRUE(fs::is_directory(path));
  fs::remove_all(folder_ / "missing");  // and gone again before the start
  ASSERT_EQ(StartRecordingEx(7, "", ""), S_OK);
  Pump(2500);
  ASSERT_EQ(Call(u"StopRecordingEx", {Variant(int32_t(7))}), S_OK);
  ASSERT_TRUE(Pump(5000, [&] { return !FileMade().empty(); })) << "no RecordingFileMade";
  Pump(200);
  const auto seen = RecordingEvents();
  ASSERT_FALSE(seen.empty());
  for (const Seen& s : seen) {
    EXPECT_EQ(s.name, "RecordingFileMade");
    EXPECT_EQ(s.ints, (std::vector<int32_t>{7, 1}));
  }
  const fs::path made = seen.back().text;
  EXPECT_EQ(made.parent_path().parent_path(), path);  // <path>/<site>_<channel>/<time>.re4
  EXPECT_GT(FramesIn(made.string(), false), 0);
}

class KilledRecordingTest : public HostRecordingTest {
 protected:
  // Keys 7 and 8 play the simulator's channels 1 and 2, a panel each, and
  // record AVI.
  void PlayTwoChannelsForAvi(devsim::DeviceSimulator& sim) {
    devsim::SimConfig config = SimConfigWithAdmin();
    config.channels = 2;
    ASSERT_TRUE(sim.Start(config));
    ASSERT_EQ(Invoke(u"IconStyle", DISPATCH_PROPERTYPUT, {Variant(int32_t(3))}), S_OK);
    ASSERT_EQ(Invoke(u"Division", DISPATCH_PROPERTYPUT, {Variant(int16_t(4))}), S_OK);
    ConnectAndPlay(sim, 7, 1);
    ConnectAndPlay(sim, 8, 2);
  }
};

// The child's half of the test below: records two channels until it is
// killed. Run only by that test, in a process of its own.
TEST_F(KilledRecordingTest, DISABLED_RecordsUntilKilled) {
  const char* into = std::getenv("VORN_REC_KILL_FOLDER");
  if (!into) GTEST_SKIP() << "run by RecordingKilledMidwayIsRecoveredAtTheNextStart";
  devsim::DeviceSimulator sim;
  PlayTwoChannelsForAvi(sim);
  if (HasFatalFailure()) return;
  ASSERT_EQ(StartRecordingEx(7, into, "door.avi"), S_OK);
  ASSERT_EQ(StartRecordingEx(8, into, ""), S_OK);
  Pump(60000);
}

TEST_F(KilledRecordingTest, RecordingKilledMidwayIsRecoveredAtTheNextStart) {
  const fs::path recFolder = folder_ / "rec";
  fs::create_directories(recFolder);
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  std::vector<std::string> args = {self, "--gtest_filter=KilledRecordingTest.DISABLED_RecordsUntilKilled",
                                   "--gtest_also_run_disabled_tests"};
  std::vector<std::string> env = {"VORN_REC_KILL_FOLDER=" + recFolder.string(),
                                  "VORN_TEST_TMP=" + (folder_ / "child").string()};
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("VORN_TEST_TMP=", 0) != 0) env.push_back(*e);
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  for (auto& e : env) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);

  // Each temporary file with the name it is meant to get, once both hold
  // a few seconds of pictures.
  std::map<fs::path, std::string> intended;  // folder it goes in -> name
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  while (intended.size() < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    intended.clear();
    std::error_code ec;
    for (fs::recursive_directory_iterator it(recFolder, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().filename() != "cv2_qb.name") continue;
      std::stringstream name;
      name << std::ifstream(it->path()).rdbuf();
      std::error_code sizeError;
      const auto size = fs::file_size(it->path().parent_path() / "cv2_qb.avi", sizeError);
      if (!name.str().empty() && !sizeError && size > 30000)
        intended[it->path().parent_path().parent_path()] = name.str();
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the file headers are brought up to date each second
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  fs::remove_all(fs::temp_directory_path() / ("vorn_host_rec_" + std::to_string(child)));  // its fixture's folder
  ASSERT_EQ(intended.size(), 2u) << "the child did not record";
  ASSERT_EQ(intended[recFolder], "door.avi");
  fs::path channelFolder;
  for (auto& [dir, name] : intended)
    if (dir != recFolder) channelFolder = dir;
  const std::string timeName = intended[channelFolder];
  // The given name has been taken since.
  std::ofstream(recFolder / "door.avi") << "earlier";

  devsim::DeviceSimulator sim;
  PlayTwoChannelsForAvi(sim);
  if (HasFatalFailure()) return;
  ASSERT_EQ(StartRecordingEx(7, recFolder.string(), "next.avi"), S_OK);
  ASSERT_EQ(StartRecordingEx(8, recFolder.string(), ""), S_OK);
  ASSERT_TRUE(Pump(5000, [&] { return RecordingEvents().size() >= 2; }));
  const auto seen = RecordingEvents();
  ASSERT_EQ(seen.size(), 2u);
  const std::string recovered = (recFolder / "door_recovered.avi").string();
  const std::string named = (channelFolder / timeName).string();
  EXPECT_EQ(seen[0].name, "RecordingFileMade");
  EXPECT_EQ(seen[0].ints, (std::vector<int32_t>{7, vorn::record::kFileRecovered}));
  EXPECT_EQ(seen[0].text, recovered);
  EXPECT_EQ(seen[1].name, "RecordingFileMade");
  EXPECT_EQ(seen[1].ints, (std::vector<int32_t>{8, vorn::record::kFileRecovered}));
  EXPECT_EQ(seen[1].text, named);
  for (const std::string& file : {recovered, named}) {
    SCOPED_TRACE(file);
    EXPECT_GT(FramesIn(file, true), 5);
    EXPECT_TRUE(fs::exists(fs::path(file).replace_extension(".smi")));
  }
  std::stringstream earlier;
  earlier << std::ifstream(recFolder / "door.avi").rdbuf();
  EXPECT_EQ(earlier.str(), "earlier");

  // The new recordings go on beside what was recovered.
  Pump(2000);
  ASSERT_EQ(Call(u"StopRecordingEx", {Variant(int32_t(7))}), S_OK);
  ASSERT_EQ(Call(u"StopRecordingEx", {Variant(int32_t(8))}), S_OK);
  Pump(500);
  for (const std::string& entry : Entries(recFolder))
    EXPECT_EQ(fs::path(entry).filename().string().rfind("cv2_qb", 0), std::string::npos) << entry << " is left";
  EXPECT_TRUE(fs::exists(recFolder / "next.avi"));
}

}  // namespace
