// A host saves stills of a live simulator channel by name through IDispatch,
// and the panel's snapshot command writes into the snapshot folder; the files
// are read back by djpeg and identify.
#include <cstdlib>
#include <ctime>
#include <regex>

#include "imports/image/image.h"
#include "platform/d3d9/d3d9.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/message_box.h"
#include "platform/ui/messages.h"
#include "tests/record/host/host_recording_fixture.h"
#include "tests/record/snapshot/still_files.h"

namespace {

using namespace hostrec;

// Adds the still-saving calls and the readers for the results. The sizes come from outside tools,
// so a file that the control alone could read does not pass.
class HostSnapshotTest : public HostRecordingTest {
 protected:
  HRESULT SaveImage(const std::string& path) {
    const std::u16string p = U16(path);
    return Call(u"SaveImage", {Variant(p.c_str())});
  }
  HRESULT SaveImageEx(int key, const std::string& path, const std::string& memo) {
    const std::u16string p = U16(path), m = U16(memo);
    // Of the three trailing switches, the first asks for names to be drawn on the picture; all are
    // on here.
    return Call(u"SaveImageEx", {Variant(int32_t(key)), Variant(p.c_str()), Variant(m.c_str()), Variant(int32_t(1)),
                                 Variant(int32_t(1)), Variant(int32_t(1))});
  }
  HRESULT SetSaveImagePath(const std::string& folder, int type) {
    const std::u16string p = U16(folder);
    return Call(u"SetSaveImagePath", {Variant(p.c_str()), Variant(int32_t(type))});
  }
  // Waits until the panel shows a picture: a save then succeeds.
  void WaitForPicture() {
    // Polls by saving through key 1, so the channel must be connected under that key. The probe
    // file is removed afterwards to leave the folder as it was.
    const std::string probe = (folder_ / "probe.bmp").string();
    ASSERT_TRUE(Pump(8000, [&] { return SaveImageEx(1, probe, "") == S_OK; })) << "no picture";
    fs::remove(probe);
  }
  // The panel window under a point of the host window.
  HWND PanelWindow() { return WindowFromPoint(POINT{60, 150}); }
  static std::string Identify(const std::string& path) {
    int status = 0;
    // Gives "width height", such as "176 144". Error output is mixed in, so a failed comparison
    // shows the reason.
    return Capture("identify -format '%w %h' '" + path + "' 2>&1", &status);
  }
  static std::string DjpegSize(const std::string& path) {
    int status = 0;
    // Decoding with djpeg first proves that the file really is a JPEG, whatever its extension
    // says.
    return Capture("djpeg -pnm '" + path + "' | identify -format '%w %h' - 2>&1", &status);
  }
  // The stills under `dir`, relative.
  std::vector<std::string> Stills(const fs::path& dir) {
    std::vector<std::string> out;
    // The directory iterator throws on a missing folder, and the snapshot folder may not exist
    // until the first still is written.
    if (!fs::exists(dir)) return out;
    for (const std::string& e : Entries(dir))
      if (e.size() > 4 && (e.ends_with(".bmp") || e.ends_with(".jpg"))) out.push_back(e);
    return out;
  }
};

TEST_F(HostSnapshotTest, SavesJpegAndCaptionedBmpOfALiveChannel) {
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(SimConfigWithAdmin()));
  ConnectAndPlay(sim, 1, 1);
  if (HasFatalFailure()) return;
  WaitForPicture();
  if (HasFatalFailure()) return;

  // The upper-case extension checks that the format is chosen without regard to case.
  const std::string jpeg = (folder_ / "A.JPG").string(), bmp = (folder_ / "s.bmp").string();
  ASSERT_EQ(SaveImage(jpeg), S_OK);
  EXPECT_EQ(DjpegSize(jpeg), "176 144");
  ASSERT_EQ(SaveImageEx(1, bmp, "line1\r\nline2"), S_OK);
  EXPECT_EQ(Identify(bmp), "176 174");  // two memo lines: 30 rows below
  const auto b = rectest::ReadFile(bmp);
  // A row takes 176 x 3 = 528 bytes, already a multiple of 4, so there is no padding. With 144
  // picture rows and 30 memo rows after a 54-byte header, the file has 91926 bytes.
  ASSERT_EQ(b.size(), 54u + 528u * 174u);
  // In a BMP header, offset 10 holds the start of the pixel data and offset 18 the width.
  EXPECT_EQ(rectest::U32At(b, 10), 54u);
  EXPECT_EQ(rectest::U32At(b, 18), 176u);

  // Every refusal answers 1 and writes nothing.
  const std::string long259 = (folder_ / std::string(259 - folder_.string().size() - 5, 'x')).string() + ".bmp";
  // Guards the arithmetic above: the folder, one separator, the filler and the four characters of
  // ".bmp" must add up to 259, the longest path accepted.
  ASSERT_EQ(U16(long259).size(), 259u);
  EXPECT_EQ(SaveImageEx(1, long259, ""), S_OK);
  // Dropping ".bmp" and adding "y.bmp" makes the path one character longer.
  EXPECT_EQ(SaveImageEx(1, long259.substr(0, long259.size() - 4) + "y.bmp", ""), S_FALSE);  // 260
  EXPECT_EQ(SaveImage((folder_ / "a.png").string()), S_FALSE);
  // A memo may have up to 128 characters: 129 are refused, and 128 are saved to the same path just
  // below.
  EXPECT_EQ(SaveImageEx(1, (folder_ / "m.bmp").string(), std::string(129, 'm')), S_FALSE);
  EXPECT_EQ(SaveImageEx(1, (folder_ / "m.bmp").string(), std::string(128, 'm')), S_OK);
  EXPECT_EQ(SaveImageEx(9, (folder_ / "k.bmp").string(), ""), S_FALSE);
  plat::ScriptedPrompter prompter;
  plat::ScopedPrompter scope(&prompter);
  // A path without an extension opens the file dialog. An empty answer stands for a cancelled
  // dialog, which refuses the save.
  prompter.PushFileAnswer(std::nullopt);
  EXPECT_EQ(SaveImageEx(1, (folder_ / "noext").string(), ""), S_FALSE);
  ASSERT_EQ(prompter.FileRequests().size(), 1u);
  EXPECT_EQ(prompter.FileRequests()[0].initialName, "image");
  EXPECT_EQ(prompter.FileRequests()[0].defaultExt, ".bmp");
  // The path chosen in the dialog replaces the argument, and its extension decides the format.
  prompter.PushFileAnswer((folder_ / "chosen.jpg").string());
  EXPECT_EQ(SaveImageEx(1, (folder_ / "noext").string(), ""), S_OK);
  EXPECT_EQ(DjpegSize((folder_ / "chosen.jpg").string()), "176 144");
  EXPECT_FALSE(fs::exists(folder_ / "a.png"));
  EXPECT_FALSE(fs::exists(folder_ / "k.bmp"));

  // From the queued frames, decoded again: the last frame's time comes back.
  LONG seconds = 0, daylight = -1;
  // Starts outside the expected range, like the daylight value, so the checks below pass only if
  // the call wrote to it.
  SHORT millis = -1;
  const std::u16string queued = U16((folder_ / "q.jpg").string()), empty = u"", noext = U16((folder_ / "q").string());
  // The string is allocated with an explicit length, and Attach hands it to the Bstr object, which
  // frees it.
  plat::com::Bstr q = plat::com::Bstr::Attach(SysAllocStringLen(queued.data(), UINT(queued.size())));
  plat::com::Bstr m = plat::com::Bstr::Attach(SysAllocStringLen(empty.data(), 0));
  plat::com::Bstr n = plat::com::Bstr::Attach(SysAllocStringLen(noext.data(), UINT(noext.size())));
  ASSERT_EQ(ctrl_->SaveImageEx2(1, q.Get(), m.Get(), 1, 1, 1, &seconds, &millis, &daylight), S_OK);
  // The simulator stamps its frames with the present time, so half a minute of slack covers the
  // run.
  EXPECT_NEAR(double(seconds), double(std::time(nullptr)), 30.0);
  EXPECT_GE(millis, 0);
  EXPECT_LT(millis, 1000);
  EXPECT_EQ(daylight, 0);
  EXPECT_EQ(DjpegSize((folder_ / "q.jpg").string()), "176 144");
  EXPECT_EQ(ctrl_->SaveImageEx2(1, n.Get(), m.Get(), 1, 1, 1, &seconds, &millis, &daylight), S_FALSE);
  // Still the two requests from SaveImageEx: this method refuses a path without an extension and
  // does not ask.
  EXPECT_EQ(prompter.FileRequests().size(), 2u);  // no dialog for SaveImageEx2

  // The print command: memo, then the print dialog, one page.
  HWND panel = PanelWindow();
  ASSERT_NE(panel, nullptr);
  const std::string pdf = (folder_ / "print.pdf").string();
  // Cancelling the memo must end the command before the print dialog. SendMessage returns after
  // the command was handled, so the count can be read at once.
  prompter.PushMemoAnswer(std::nullopt);
  SendMessage(panel, WM_COMMAND, 32860, 0);
  EXPECT_EQ(prompter.PrintRequests(), 0);
  prompter.PushMemoAnswer(std::string("gate\r\nnight shift"));
  // Prints into a PDF file, whose text is then extracted and searched for the headings and both
  // memo lines.
  prompter.PushPrintAnswer(plat::PrintTarget{plat::PrintTarget::Kind::File, pdf});
  SendMessage(panel, WM_COMMAND, 32860, 0);
  EXPECT_EQ(prompter.PrintRequests(), 1);
  int status = 0;
  const std::string text = Capture("pdftotext -layout '" + pdf + "' - 2>&1", &status);
  for (const char* want : {"Printing Date : ", "Channel #", "Recording Date", "Event", "Memo", "gate", "night shift"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
}

TEST_F(HostSnapshotTest, SnapshotCommandWritesIntoTheSnapshotFolder) {
  for (const bool mjpeg : {false, true}) {
    SCOPED_TRACE(mjpeg ? "mjpeg" : "h264");
    devsim::SimConfig config = SimConfigWithAdmin();
    if (mjpeg) config.codec = devsim::Codec::Mjpeg;
    // Lives inside the loop, so each codec gets a device of its own.
    devsim::DeviceSimulator sim;
    ASSERT_TRUE(sim.Start(config));
    ConnectAndPlay(sim, 1, 1);
    if (HasFatalFailure()) return;
    WaitForPicture();
    if (HasFatalFailure()) return;
    // Each pass has its own folder; stills left by the first pass would otherwise satisfy the wait
    // in the second.
    const fs::path snap = folder_ / (mjpeg ? "snapj" : "snap");
    EXPECT_EQ(SetSaveImagePath(std::string(128, 'x'), 0), S_FALSE);
    // Type 0 writes BMP and type 1 writes JPEG, which the name pattern and the reader below
    // follow.
    ASSERT_EQ(SetSaveImagePath(snap.string(), mjpeg ? 1 : 0), S_OK);
    HWND panel = PanelWindow();
    ASSERT_NE(panel, nullptr);
    SendMessage(panel, WM_COMMAND, 32780, 0);
    ASSERT_TRUE(Pump(3000, [&] { return !Stills(snap).empty(); }));
    // Pumps on and lists the folder again, so stills that arrive after the first are checked too.
    Pump(300);
    const auto stills = Stills(snap);
    // Expects one folder ending in "_CH1", then eight digits and three pairs of digits for the
    // time.
    const std::regex name(mjpeg ? R"([^/]*_CH1/\d{8}_\d\d_\d\d_\d\d\.jpg)" : R"([^/]*_CH1/\d{8}_\d\d_\d\d_\d\d\.bmp)");
    ASSERT_FALSE(stills.empty());
    for (const std::string& s : stills) {
      EXPECT_TRUE(std::regex_match(s, name)) << s;
      const std::string path = (snap / s).string();
      EXPECT_EQ(mjpeg ? DjpegSize(path) : Identify(path), "176 144") << s;
    }
    // Disconnects while the simulator is still running and frees key 1 for the next pass.
    ASSERT_EQ(Call(u"DisconnectEx", {Variant(int32_t(1))}), S_OK);
    Pump(300);
  }
}

// A JPEG read back through djpeg: width, height and RGB rows (empty on failure).
struct Decoded {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  // Rows follow each other without padding: in a picture 176 wide, x = 5, y = 2 and c = 0 give (2
  // x 176 + 5) x 3 = 1071. The point must lie inside the picture, as nothing checks it here.
  int At(int x, int y, int c) const { return rgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)]; }
};
Decoded Djpeg(const std::string& path) {
  int status = 0;
  // Error output is dropped, not merged, because standard output carries binary pixels.
  const std::string ppm = Capture("djpeg -pnm '" + path + "' 2>/dev/null", &status);
  Decoded d;
  int maxval = 0, used = 0;
  // %n is not counted in the result of sscanf, so success is 3. It tells how long the header is,
  // up to the end of the maximum value.
  if (status != 0 || std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &d.width, &d.height, &maxval, &used) != 3) return {};
  const size_t bytes = size_t(d.width) * size_t(d.height) * 3;
  // One whitespace byte separates the header from the pixels, hence the extra 1. Anything shorter
  // is treated as a failed decode.
  if (maxval != 255 || ppm.size() < size_t(used) + 1 + bytes) return {};
  d.rgb.assign(ppm.end() - std::ptrdiff_t(bytes), ppm.end());
  return d;
}
// Mean difference of two stills over rows [top, bottom) and columns [5, 60).
double BandDifference(const Decoded& a, const Decoded& b, int top, int bottom) {
  // Averages over the three colour channels: ten rows of 55 columns make 1650 samples. Both
  // pictures must cover the band.
  double sum = 0;
  long n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = 5; x < 60; ++x)
      for (int c = 0; c < 3; ++c) sum += std::abs(a.At(x, y, c) - b.At(x, y, c)), ++n;
  return n ? sum / double(n) : 0;
}

// With hardware decoding on, the panel draws through Direct3D and its stills
// come from that path's surface: the drawing manager writes the picture with
// the snapshot's caption lines, "%s %s" at the top and "%s CH%d" at row 20
// (which the GDI writer never draws), only when names are asked for.
TEST_F(HostSnapshotTest, APanelDrawingThroughDirect3DWritesItsStillsFromThatPath) {
  // Set before the connection is made, as is the decoding flag below, so that both are in force
  // when decoding begins.
  setenv("VORN_HW_DECODER", "software", 1);
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(SimConfigWithAdmin()));
  ASSERT_EQ(ctrl_->put_SetHWDecodingFlag(1), S_OK);
  ConnectAndPlay(sim, 1, 1);
  if (HasFatalFailure()) return;
  const int presents = plat::d3d9::PresentCount();
  // Counts from the value taken just before, so frames presented by earlier tests in this process
  // do not matter.
  ASSERT_TRUE(Pump(8000, [&] { return plat::d3d9::PresentCount() > presents + 5; })) << "no Direct3D frames";

  const std::string all = (folder_ / "d3d.jpg").string();
  ASSERT_EQ(SaveImage(all), S_OK);
  const Decoded still = Djpeg(all);
  ASSERT_EQ(still.width, 176) << "djpeg could not read " << all;
  EXPECT_EQ(still.height, 144);
  const std::string bmp = (folder_ / "d3d.bmp").string();
  ASSERT_EQ(SaveImageEx(1, bmp, ""), S_OK);
  // An empty memo adds no rows, so the height stays 144.
  EXPECT_EQ(Identify(bmp), "176 144");

  // Named and unnamed stills taken a moment apart: the moving picture
  // changes every band alike, the caption only its own.
  const auto save = [&](const std::string& name, int withName) {
    // The name switch is the only setting that differs between the two saves; the remaining
    // switches stay off.
    const std::u16string p = U16((folder_ / name).string()), m = u"";
    EXPECT_EQ(Call(u"SaveImageEx", {Variant(int32_t(1)), Variant(p.c_str()), Variant(m.c_str()),
                                    Variant(int32_t(withName)), Variant(int32_t(0)), Variant(int32_t(0))}),
              S_OK);
    return Djpeg((folder_ / name).string());
  };
  const Decoded named = save("named.jpg", 1), bare = save("bare.jpg", 0);
  ASSERT_EQ(named.width, 176);
  ASSERT_EQ(bare.width, 176);
  // Rows 21 to 30 lie in the second caption line. Rows 70 to 79 carry no caption and measure how
  // much the picture itself moved between the saves.
  const double caption = BandDifference(named, bare, 21, 31), elsewhere = BandDifference(named, bare, 70, 80);
  std::printf("caption band %.1f, elsewhere %.1f\n", caption, elsewhere);
  // The margin of 8 levels keeps ordinary motion from passing for a caption.
  EXPECT_GT(caption, elsewhere + 8) << "the second caption line is drawn at row 20";
  unsetenv("VORN_HW_DECODER");
}

TEST_F(HostSnapshotTest, LoadsStillImageFilesIntoPanels) {
  const auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = (folder_ / name).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
  };
  vornimage::CImage image;
  std::vector<uint8_t> bgr(176 * 144 * 3, 0);
  for (size_t i = 0; i < bgr.size(); i += 3) {
    const size_t x = (i / 3) % 176, y = (i / 3) / 176;
    // Blue rises from 20 to 195 across the picture, green is 200 everywhere, and red changes
    // between 40 and 46 every 16 rows. The smooth pattern survives JPEG coding with small errors.
    bgr[i] = uint8_t(20 + x), bgr[i + 1] = 200, bgr[i + 2] = uint8_t(40 + (y / 16) % 2 * 6);
  }
  ASSERT_TRUE(image.SetPixels(bgr.data(), 176, 144, 176 * 3));
  stilltest::FileSpec jpeg;
  jpeg.codec = 3;
  jpeg.main.payload = image.Encode(vornimage::ImageFormat::Jpeg);
  const std::string jpegStill = write("door.still", stilltest::BuildStill(jpeg));

  const auto coded = rectest::EncodeVideo(rectest::Codec::H264, 176, 144, 2, 25);
  ASSERT_EQ(coded.size(), 2u);
  stilltest::FileSpec h264;
  h264.codec = 6;
  // The main picture is the second coded frame, which is no key frame and cannot be decoded alone.
  // The first frame travels as the extra one.
  h264.main.payload = coded[1].data;
  h264.main.key = false;
  h264.count = 1;
  h264.extras = {stilltest::FrameData(stilltest::FrameSpec{coded[0].data, 1367403629, 0, true, false})};
  const std::string h264Still = write("h264.still", stilltest::BuildStill(h264));
  auto broken = stilltest::BuildStill(h264);
  // Overwrites four bytes of an otherwise good still, so the file can be opened but its picture
  // cannot be loaded.
  plat::WriteLE32(&broken[38], 0x40000000);
  const std::string brokenStill = write("broken.still", broken);

  Pump(300);  // the panels take their places
  const auto load = [&](const char16_t* method, std::initializer_list<Variant> args) { return Call(method, args); };
  const auto state = [&](int key) {
    CConnectionRecord* r = ctrl_->Connections().FindByKey(key);
    // Uses -1 for "no record", to tell it apart from a record in any state.
    return r ? r->state.load() : -1;
  };
  const auto pathArg = [](const std::string& p) { return U16(p); };
  const std::u16string missing = pathArg((folder_ / "none.still").string()), j = pathArg(jpegStill),
                       h = pathArg(h264Still), b = pathArg(brokenStill);
  EXPECT_EQ(load(u"LoadImageEx", {Variant(int32_t(5)), Variant(missing.c_str())}), S_FALSE);
  // A refused load must not leave a record behind for the key.
  EXPECT_EQ(state(5), -1);
  ASSERT_EQ(load(u"LoadImageEx", {Variant(int32_t(5)), Variant(j.c_str())}), S_OK);
  EXPECT_EQ(state(5), int(kStatePlaying));
  EXPECT_EQ(ctrl_->LastLoadedImage(), jpegStill);
  Pump(200);
  HWND panel = PanelWindow();
  ASSERT_NE(panel, nullptr);
  const auto centre = [&] {
    HDC dc = GetDC(panel);
    RECT r{};
    GetClientRect(panel, &r);
    // Reads the pixel from the panel's own device context, so it tests what is on display and not
    // the loaded data.
    const COLORREF c = GetPixel(dc, r.right / 2, r.bottom / 2);
    ReleaseDC(panel, dc);
    return c;
  };
  const COLORREF shown = centre();
  EXPECT_NEAR(GetGValue(shown), 200, 12);
  // Red is 40 or 46 depending on the row, and the tolerance of 12 covers both along with the
  // coding loss.
  EXPECT_NEAR(GetRValue(shown), 40, 12);

  // A still of the loaded picture equals FFmpeg's decode of its JPEG.
  const std::string jpegFile = write("door.jpg", jpeg.main.payload), still = (folder_ / "still.bmp").string();
  const std::u16string stillPath = U16(still);
  // All three switches are off and the memo is empty, so nothing is drawn over the picture that is
  // compared.
  ASSERT_EQ(Call(u"SaveImageEx", {Variant(int32_t(5)), Variant(stillPath.c_str()), Variant(u""), Variant(int32_t(0)),
                                  Variant(int32_t(0)), Variant(int32_t(0))}),
            S_OK);
  int status = 0;
  const std::string reference =
      Capture("ffmpeg -v error -i '" + jpegFile + "' -f rawvideo -pix_fmt bgr24 -", &status);
  const std::string written = Capture("ffmpeg -v error -i '" + still + "' -f rawvideo -pix_fmt bgr24 -", &status);
  // Raw BGR has no header, so 176 x 144 x 3 = 76032 bytes prove the size, and equal lengths keep
  // the loop below in bounds.
  ASSERT_EQ(reference.size(), size_t(176 * 144 * 3));
  ASSERT_EQ(written.size(), reference.size());
  int worst = 0;
  // The bytes go through uint8_t first, since a signed char would turn 200 into -56 and spoil the
  // difference.
  for (size_t i = 0; i < reference.size(); ++i)
    worst = std::max(worst, std::abs(int(uint8_t(reference[i])) - int(uint8_t(written[i]))));
  // Allows small rounding differences between two JPEG decoders, measured at the worst single
  // byte.
  EXPECT_LE(worst, 6);

  // No free panel: refused, and the shown still stays.
  EXPECT_EQ(load(u"LoadImageEx", {Variant(int32_t(6)), Variant(h.c_str())}), S_FALSE);
  EXPECT_EQ(state(5), int(kStatePlaying));
  // LoadImage takes the selected panel; an unreadable path leaves it be.
  EXPECT_EQ(load(u"LoadImage", {Variant(missing.c_str())}), S_FALSE);
  EXPECT_EQ(state(5), int(kStatePlaying));
  // The H.264 still decodes its extra key frame first.
  ASSERT_EQ(load(u"LoadImage", {Variant(h.c_str())}), S_OK);
  // Loading into the selected panel removed the record for key 5. LoadImage takes no key, so the
  // new record is looked up by its monitor.
  EXPECT_EQ(state(5), -1);
  CConnectionRecord* r = ctrl_->Connections().FindByMonitor(0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->state.load(), int(kStatePlaying));
  Pump(200);
  // Only a change of the centre pixel is required, which shows that the second picture replaced
  // the first.
  EXPECT_NE(centre(), shown);
  // A broken file is read, and the panel says it could not be loaded.
  ASSERT_EQ(load(u"LoadImage", {Variant(b.c_str())}), S_OK);
  // Looked up again, because the load may have replaced the record the old pointer named.
  r = ctrl_->Connections().FindByMonitor(0);
  ASSERT_NE(r, nullptr);
  // S_OK says only that the file was read; the failure to load its picture shows in the idle
  // state.
  EXPECT_EQ(r->state.load(), int(kStateIdle));
}

}  // namespace
