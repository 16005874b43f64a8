/*
 * Calls the control's recording methods by name through IDispatch, with a fake panel standing in
 * for the viewer, and checks both the return codes and the files left on disk. The fixture ties
 * the control to a panel recording through a shared directory, so a call on the control reaches
 * recording_, and frames are written straight into that object. Refused calls answer S_FALSE and
 * must leave the folder and the stored path as they were.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "control/vorn_monitor_ctrl.h"
#include "platform/com/dispatch.h"
#include "platform/com/variant.h"
#include "record/panel_recording_directory.h"
#include "tests/record/support/fake_panel.h"
#include "tests/record/support/media_fixtures.h"

namespace fs = std::filesystem;
using plat::com::Variant;

namespace {

class RecordingMethodsTest : public rectest::ScratchFolderTest {
 protected:
  void SetUp() override {
    ScratchFolderTest::SetUp();
    // TearDown removes the variable again, so later tests in the same process do not inherit this
    // scratch path.
    setenv("VORN_REGISTRY_DIR", Path("registry").c_str(), 1);
    fs::create_directories(Path("rec"));
    std::ofstream(Path("plain.txt")) << "x";
    panel_.mode = 4;
    // The directory gets a plain pointer to the recording. Members are destroyed in reverse order,
    // so the control goes first and the recording outlives the directory member.
    directory_->Add(0, &recording_);
    ctrl_.SetRecordingLink(directory_);
  }
  void TearDown() override {
    unsetenv("VORN_REGISTRY_DIR");
    ScratchFolderTest::TearDown();
  }
  HRESULT Call(const char16_t* name, std::vector<Variant> args) {
    IDispatch* dispatch = static_cast<IVORNMonitorCtrl2*>(&ctrl_);
    return plat::com::InvokeByName(dispatch, name, DISPATCH_METHOD, args);
  }
  // Widens byte by byte, which is right for ASCII text only.
  static std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }
  void FeedOneSecond() {
    auto coded = rectest::EncodeVideo(rectest::Codec::H264, 176, 144, 25);
    // Frames lie 40000 microseconds apart, so 25 of them fill one second, the last starting at
    // 960000.
    for (int i = 0; i < 25; ++i) {
      rectest::Frame v = rectest::Video(coded[i].data, coded[i].key, 1367403630, uint32_t(i) * 40000);
      recording_.WriteRecordFrame(v.Get());
    }
  }

  rectest::FakePanel panel_;
  vorn::record::CPanelRecording recording_{panel_};
  std::shared_ptr<vorn::record::CPanelRecordingDirectory> directory_ = std::make_shared<vorn::record::CPanelRecordingDirectory>();
  CVORNMonitorCtrl ctrl_;
};

TEST_F(RecordingMethodsTest, RefusedFoldersAndNamesWriteNothingAndKeepTheStoredFolder) {
  // Stores a valid folder first, so that a refused call which changed it would be noticed.
  ASSERT_EQ(Call(u"SetRecordingPath", {Variant(U16(Path("rec")).c_str())}), S_OK);
  const std::string before = ctrl_.RecordingFolder();
  // The cases cover names that lead out of the folder or into another one, a missing folder, a
  // file used as a folder, a name of 260 characters, and control characters.
  struct Case {
    std::string folder, name;
  } cases[] = {
      {Path("rec"), "../x.avi"}, {Path("rec"), "sub/x.avi"}, {Path("rec"), ".."}, {Path("rec"), "/tmp/x.avi"},
      {Path("missing"), "x.avi"}, {Path("plain.txt"), "x.avi"}, {Path("rec"), std::string(260, 'n')},
      {Path("rec"), "x\r.avi"}, {Path("rec"), "x.avi\n"}, {Path("rec"), "\x7f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " in " + c.folder);
    EXPECT_EQ(Call(u"StartRecording", {Variant(U16(c.folder).c_str()), Variant(U16(c.name).c_str())}), S_FALSE);
    EXPECT_FALSE(recording_.IsRecording());
    EXPECT_EQ(ctrl_.RecordingFolder(), before);
  }
  EXPECT_TRUE(fs::is_empty(Path("rec")));
  // The missing folder must not be created on the way to the refusal.
  EXPECT_FALSE(fs::exists(Path("missing")));
  EXPECT_EQ(Call(u"StartRecordingEx", {Variant(int32_t(5)), Variant(U16(Path("rec")).c_str()), Variant(u"x.re4"),
                                        Variant(int32_t(0))}),
            S_FALSE);  // no connection with that key
  EXPECT_EQ(Call(u"StopRecordingEx", {Variant(int32_t(5))}), S_FALSE);
}

TEST_F(RecordingMethodsTest, PlainNameRecordsIntoTheFolderAndStopStoresIt) {
  ASSERT_EQ(Call(u"StartRecording", {Variant(U16(Path("rec")).c_str()), Variant(u"door.re4")}), S_OK);
  EXPECT_TRUE(recording_.IsRecording());
  EXPECT_EQ(ctrl_.RecordingFolder(), Path("rec"));
  // The start passes on the panel's mode, which the fixture set to 4.
  EXPECT_EQ(directory_->LastStartMode(), 4);
  FeedOneSecond();
  ASSERT_EQ(Call(u"StopRecording", {}), S_OK);
  EXPECT_FALSE(recording_.IsRecording());
  ASSERT_TRUE(fs::exists(Path("rec/door.re4")));
  CDSReReader reader;
  ASSERT_EQ(reader.Open(Path("rec/door.re4")), CDSReReader::Status::Ok);
  // The flag is read back from the file after the stop, so the header must have been completed by
  // then.
  EXPECT_TRUE(reader.Flags() & CDSRe4File::kFlagFinished);
  auto made = panel_.Of(vorn::record::kMsgRecordingFileMade);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].path, Path("rec/door.re4"));

  // An empty name: the file is named from the first frame, under the site
  // and channel folder.
  ASSERT_EQ(Call(u"StartRecording", {Variant(U16(Path("rec")).c_str()), Variant(u"")}), S_OK);
  FeedOneSecond();
  ASSERT_EQ(Call(u"StopRecording", {}), S_OK);
  // The name comes from the frame's own time, not from the time of the run: 1367403630 is 10:20:30
  // UTC, written here nine hours ahead as 19_20_30.
  EXPECT_TRUE(fs::exists(Path("rec/Site1_Door/20130501_19_20_30.re4")));
}

}  // namespace
