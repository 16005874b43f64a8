// The panel's stills: the size and caption tables, the file names, the BMP
// layout checked byte for byte and by outside readers, the JPEG frame copy
// and its refusals.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imports/image/image.h"
#include "record/panel_snapshot.h"
#include "tests/record/support/media_fixtures.h"

namespace {

using namespace vorn::record;

TEST(SnapshotTables, DisplayedSizeBothTables) {
  // `captioned` is the size for a still with captions, `frame` the size for a copied JPEG frame.
  // The two differ where the height is 544 or 1088: the captioned size becomes 1920 x 1080, while
  // the frame size stays as it came.
  struct Case {
    int w, h;
    bool standard;
    PictureSize captioned, frame;
  } cases[] = {
      {704, 240, true, {704, 480}, {704, 480}},     {704, 240, false, {704, 576}, {704, 576}},
      {1920, 540, false, {1920, 1080}, {1920, 1080}}, {1920, 544, false, {1920, 1080}, {1920, 544}},
      {960, 1080, false, {1920, 1080}, {1920, 1080}}, {960, 1088, false, {1920, 1088 - 8}, {960, 1088}},
      {1920, 2160, false, {3840, 2160}, {3840, 2160}}, {1280, 1440, false, {2560, 1440}, {2560, 1440}},
      {1280, 1944, false, {2560, 1944}, {2560, 1944}}, {640, 480, true, {640, 480}, {640, 480}},
      {700, 240, true, {700, 240}, {700, 240}},
  };
  // A single field gets its missing lines back: 704 x 240 becomes 480 high under the standard flag
  // and 576 without it. Half-width pictures are doubled sideways, 960 x 1080 to 1920 x 1080. The
  // 700 x 240 row stays as it is, so a low height alone does not cause doubling.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_EQ(DisplayedSize(c.w, c.h, c.standard), c.captioned);
    EXPECT_EQ(DisplayedSize(c.w, c.h, c.standard, true), c.frame);
  }
}

TEST(SnapshotTables, TextSizeAndRows) {
  // The layout holds the text size and two row positions measured from the top. The upper row is
  // 17 pixels above the lower one at each size: 480 - 15 is 465 and 480 - 32 is 448.
  struct Case {
    int w, h;
    CaptionLayout layout;
  } cases[] = {{704, 480, {12, 480 - 15, 480 - 32}},
               {1280, 720, {18, 720 - 28, 720 - 45}},
               {1920, 1080, {27, 1080 - 45, 1080 - 62}},
               {1904, 1072, {27, 1072 - 45, 1072 - 62}}};
  for (const Case& c : cases) EXPECT_EQ(CaptionLayoutFor(c.w, c.h, c.h), c.layout) << c.w;
}

TEST(SnapshotTables, ZoomCropCountsRowsFromTheBottom) {
  // The four values are left, right, top and bottom as fractions of the picture. A quarter to
  // three quarters of 640 gives x 160 and width 320.
  const double zoom[4] = {0.25, 0.75, 0.25, 0.75};
  EXPECT_EQ(ZoomCrop(640, 480, zoom), (CropRect{160, 120, 320, 240}));
  // The top quarter is 120 rows high. Counted from the bottom it starts at 480 - 120 = 360, which
  // is where it lies in a bottom-up bitmap.
  const double top[4] = {0.0, 0.5, 0.0, 0.25};
  EXPECT_EQ(ZoomCrop(640, 480, top), (CropRect{0, 360, 320, 120}));
}

TEST(SnapshotTables, JpegFrameSpanRefusesShortFrames) {
  std::vector<uint8_t> data(100, 0);
  data.back() = 9;  // a ten-byte title
  // The picture starts after a 20-byte prefix, so version 2 keeps 80 of 100 bytes and needs at
  // least 21. Version 3 loses another 24: 100 - 20 - 24 is 56. Version 5 takes its last byte plus
  // one off the end: 100 - 20 - 10 is 70. A span of zero bytes is refused, as with 30 bytes in
  // version 5.
  struct Case {
    uint8_t version;
    size_t length;
    bool ok;
    size_t span;
  } cases[] = {{2, 100, true, 80}, {2, 20, false, 0},  {2, 21, true, 1},   {3, 100, true, 56},
               {4, 44, false, 0},  {5, 100, true, 70}, {5, 30, false, 0}, {5, 0, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + "/" + std::to_string(c.length));
    std::vector<uint8_t> d(data.begin(), data.begin() + std::ptrdiff_t(c.length));
    // Set after the cut, because shortening the data dropped the original last byte. The check is
    // needed for the row of length 0, where back() on an empty vector is undefined.
    if (!d.empty()) d.back() = 9;
    const auto span = JpegFrameSpan(c.version, d.data(), d.size());
    ASSERT_EQ(span.has_value(), c.ok);
    if (span) {
      EXPECT_EQ(span->offset, 20u);
      EXPECT_EQ(span->length, c.span);
    }
  }
  // A trailer byte larger than the data.
  std::vector<uint8_t> big(40, 0);
  // A value of 200 would take 201 bytes off the 20 that follow the prefix.
  big.back() = 200;
  EXPECT_FALSE(JpegFrameSpan(5, big.data(), big.size()));
}

TEST(SnapshotTables, PathsStayInsideTheFolder) {
  SnapshotSource s;
  s.siteName = "S1";
  s.channel = 3;
  s.header.seconds = 1367403630;  // 2013-05-01 10:20:30 UTC
  EXPECT_EQ(CPanelSnapshot::PathsFor("snap", s, false).still, "snap/S1_CH3/20130501_10_20_30.bmp");
  s.header.zoneB = 540;
  s.header.daylightB = 1;
  EXPECT_EQ(CPanelSnapshot::PathsFor("snap", s, false).still, "snap/S1_CH3/20130501_20_20_30.bmp");
  // The field is unsigned but holds signed minutes, so -60 is stored as 65,476. It moves the frame
  // copy to 09_20_30, while the still keeps following zoneB and daylightB.
  s.header.word56 = uint16_t(int16_t(-60));
  const auto jpeg = CPanelSnapshot::PathsFor("snap", s, true);
  EXPECT_EQ(jpeg.still, "snap/S1_CH3/20130501_20_20_30.jpg");
  EXPECT_EQ(jpeg.frameCopy, "snap/S1_CH3/20130501_09_20_30.jpg");
  s.cameraTitle = "Door  ";
  // The title takes the place of CH3, without its trailing spaces. Thirteen characters is the
  // length of the expected prefix.
  EXPECT_EQ(CPanelSnapshot::PathsFor("snap", s, false).still.substr(0, 13), "snap/S1_Door/");
  // Dropping the slashes turns "a/../b" into "a..b", one harmless folder name with no way up. Both
  // paths are checked because they are built with different times.
  s.siteName = "a/../b";
  for (const std::string& p : {CPanelSnapshot::PathsFor("snap", s, true).still,
                               CPanelSnapshot::PathsFor("snap", s, true).frameCopy})
    EXPECT_EQ(p.rfind("snap/a..b_Door/", 0), 0u) << p;
}

TEST(SnapshotTables, MemoLines) {
  // A line break ends a line instead of separating two: "a" followed by a break is one line, and a
  // break at the start makes an empty first line. The count matters because each memo line adds
  // rows to the still.
  EXPECT_EQ(MemoLines("a\r\nb"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(MemoLines("a\r\n"), (std::vector<std::string>{"a"}));
  EXPECT_EQ(MemoLines(""), std::vector<std::string>{});
  EXPECT_EQ(MemoLines("\r\nx"), (std::vector<std::string>{"", "x"}));
}

// A panel with one picture and frame; captions are drawn as plain text.
class FakeSnapshotHost : public IPanelSnapshotHost {
 public:
  // The tests set the source, folder, type and dialog answer before a call; `boxes` and `posts`
  // record what the writer told the host. A posted path is merely noted, so nothing here acts on
  // it.
  SnapshotSource source;
  bool hasSource = true;
  std::string folder;
  int type = 0;
  std::optional<std::string> dialogAnswer;
  std::vector<std::string> boxes;
  std::vector<std::pair<uint32_t, std::string>> posts;

  bool CopySource(SnapshotSource& out, bool) override {
    if (!hasSource) return false;
    out = source;
    return true;
  }
  void DrawCaptionText(HDC hdc, int x, int y, const std::string& text, COLORREF colour, int size) override {
    // A negative height asks for the character height instead of the cell height.
    HFONT font = CreateFontA(-size, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Sans-serif");
    HGDIOBJ old = SelectObject(hdc, font);
    SetTextColor(hdc, colour);
    TextOutA(hdc, x, y, text.c_str(), int(text.size()));
    // The old font goes back in before the delete, since a GDI font must not be deleted while it
    // is selected into a device context.
    SelectObject(hdc, old);
    DeleteObject(font);
  }
  bool DrawsThroughDirect3D() const override { return false; }
  bool Direct3DSnapshot(const std::string&, bool, bool, bool) override { return false; }
  std::string SnapshotFolder() const override { return folder; }
  int SnapshotType() const override { return type; }
  std::optional<std::string> ChooseSnapshotFile() override { return dialogAnswer; }
  void ShowMessageBox(const std::string& text) override { boxes.push_back(text); }
  void PostSavePath(uint32_t message, const std::string& path) override { posts.emplace_back(message, path); }
};

// A bottom-up 24-bit picture with a pattern that a wrong row length shears.
void FillPicture(SnapshotSource& s, int w, int h) {
  s.width = w;
  s.height = h;
  const size_t row = vornimage::BmpRowBytes(w);
  s.bits.assign(row * size_t(h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Blue changes with the column, green with the row, and red is a checkerboard of 8-pixel
      // squares, so a shifted, flipped or sheared copy differs from the source. The casts wrap:
      // column 37 gives 259, stored as 3.
      uint8_t* p = &s.bits[row * size_t(y) + size_t(x) * 3];
      p[0] = uint8_t(x * 7);
      p[1] = uint8_t(y * 5);
      p[2] = uint8_t((x / 8 + y / 8) % 2 ? 200 : 40);
    }
  s.hasFrame = true;
  s.header.dataLength = 1000;
  s.header.encoding = vornnet::kEncH264;
  s.header.seconds = 1367403630;
  s.siteName = "S1";
  s.channel = 3;
}

class SnapshotWriterTest : public rectest::ScratchFolderTest {
 protected:
  // Declared before snapshot_, which keeps a reference to it.
  FakeSnapshotHost host_;
  CPanelSnapshot snapshot_{host_};
};

TEST_F(SnapshotWriterTest, BmpHeaderRowsAndPixels) {
  for (int w : {92, 640}) {
    SCOPED_TRACE(w);
    const int h = w == 92 ? 10 : 480;
    FillPicture(host_.source, w, h);
    const std::string path = Path("s.bmp");
    ASSERT_TRUE(snapshot_.WriteCaptionedImage(host_.source, path, "", false, false, false, false));
    const auto b = rectest::ReadFile(path);
    // 92 pixels take 276 bytes, already a multiple of four, so this row has no padding. Both
    // widths therefore test the plain pixel bytes.
    const uint32_t row = vornimage::BmpRowBytes(w);
    EXPECT_EQ(row, w == 92 ? 276u : 1920u);
    // 54 bytes are the 14-byte file header and the 40-byte info header; offset 10 in the file
    // repeats that number as the start of the pixels.
    ASSERT_EQ(b.size(), size_t(row) * h + 54);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(rectest::U32At(b, 2), b.size());
    EXPECT_EQ(rectest::U32At(b, 6), 0u);
    EXPECT_EQ(rectest::U32At(b, 10), 54u);
    EXPECT_EQ(rectest::U32At(b, 14), 40u);
    EXPECT_EQ(rectest::U32At(b, 18), uint32_t(w));  // the true width, also for 92
    EXPECT_EQ(rectest::U32At(b, 22), uint32_t(h));
    EXPECT_EQ(b[26] | (b[27] << 8), 1);
    EXPECT_EQ(b[28] | (b[29] << 8), 24);
    // Compression, image size, resolution and palette counts. Zero is valid in each for an
    // uncompressed 24-bit picture.
    for (int at = 30; at < 54; ++at) EXPECT_EQ(b[size_t(at)], 0) << at;
    if (w == 640) {
      // 1,920 * 480 + 54.
      EXPECT_EQ(b.size(), 921654u);
    }
    // Same size: the stretch copies every pixel.
    EXPECT_TRUE(std::equal(host_.source.bits.begin(), host_.source.bits.end(), b.begin() + 54));
    const auto id = rectest::Run("identify -format '%w %h' " + path);
    EXPECT_EQ(id.out, std::to_string(w) + " " + std::to_string(h)) << id.err;
  }
}

TEST_F(SnapshotWriterTest, MemoAddsRowsBelowAndCaptionsMarkThePicture) {
  FillPicture(host_.source, 704, 240);  // one field: written 704 x 480
  host_.source.header.standard = 1;
  const std::string plain = Path("plain.bmp"), memo = Path("memo.bmp");
  ASSERT_TRUE(snapshot_.WriteCaptionedImage(host_.source, plain, "", false, false, false, false));
  ASSERT_TRUE(snapshot_.WriteCaptionedImage(host_.source, memo, "line1\r\nline2", true, true, true, false));
  const auto p = rectest::ReadFile(plain), m = rectest::ReadFile(memo);
  EXPECT_EQ(rectest::U32At(p, 22), 480u);
  // Each memo line adds 15 rows, so two lines turn 480 into 510.
  EXPECT_EQ(rectest::U32At(m, 22), 510u);  // two memo lines: 30 rows
  const size_t row = vornimage::BmpRowBytes(704);
  // Bottom-up: the memo rows come first in the file; the picture rows follow
  // and match the plain still outside the caption rows.
  bool memoDrawn = false;
  for (size_t i = 54; i < 54 + 30 * row; ++i) memoDrawn |= m[i] != 0;
  EXPECT_TRUE(memoDrawn);
  // Turns a row counted from the top into its place in a bottom-up file. Row 200 of the plain
  // still is file row 480 - 1 - 200 = 279; with 30 memo rows stored ahead of it, the same row is
  // 309.
  const auto pictureRow = [&](const std::vector<uint8_t>& f, int top, int extra) {
    return f.begin() + std::ptrdiff_t(54 + row * size_t(480 + extra - 1 - top));
  };
  // Row 200 lies clear of the captions and must be identical. Row 8 runs through the upper
  // caption, so there the two files have to differ.
  EXPECT_TRUE(std::equal(pictureRow(p, 200, 0), pictureRow(p, 200, 0) + std::ptrdiff_t(row), pictureRow(m, 200, 30)));
  EXPECT_FALSE(std::equal(pictureRow(p, 8, 0), pictureRow(p, 8, 0) + std::ptrdiff_t(row), pictureRow(m, 8, 30)));
  // The JPEG conversion keeps the whole bitmap, memo rows included.
  const std::string jpeg = Path("memo.jpg");
  ASSERT_TRUE(snapshot_.WriteCaptionedImage(host_.source, jpeg, "line1\r\nline2", true, true, true, true));
  const auto id = rectest::Run("djpeg -pnm " + jpeg + " | identify -format '%w %h' -");
  EXPECT_EQ(id.out, "704 510") << id.err;
}

TEST_F(SnapshotWriterTest, RefusalsAndFailures) {
  FillPicture(host_.source, 64, 48);
  SnapshotSource none = host_.source;
  // A source without pixels and an empty path are refused quietly. The message box is kept for a
  // write that fails, as the folder that does not exist shows.
  none.bits.clear();
  EXPECT_FALSE(snapshot_.WriteCaptionedImage(none, Path("a.bmp"), "", true, true, true, false));
  EXPECT_FALSE(snapshot_.WriteCaptionedImage(host_.source, "", "", true, true, true, false));
  EXPECT_TRUE(host_.boxes.empty());
  EXPECT_FALSE(snapshot_.WriteCaptionedImage(host_.source, Path("no/such/a.bmp"), "", true, true, true, false));
  EXPECT_EQ(host_.boxes, std::vector<std::string>{"Fail to save image."});
}

std::vector<uint8_t> JpegFrameData(int w, int h, uint8_t version) {
  vornimage::CImage image;
  std::vector<uint8_t> bgr(size_t(w) * h * 3, 90);
  // EXPECT instead of ASSERT, since a fatal assertion cannot be used in a function that returns a
  // value. The rows are passed without padding, so the stride is exactly w * 3.
  EXPECT_TRUE(image.SetPixels(bgr.data(), w, h, size_t(w) * 3));
  std::vector<uint8_t> data(20, 0);
  const auto jpeg = image.Encode(vornimage::ImageFormat::Jpeg);
  data.insert(data.end(), jpeg.begin(), jpeg.end());
  if (version >= 5) {
    data.insert(data.end(), {'C', 'a', 'm'});
    data.push_back(2);  // a title of 3 bytes: its length - 1
  }
  return data;
}

TEST_F(SnapshotWriterTest, JpegFrameCopyOnlyForJpegStreams) {
  vornnet::FrameHeader h;
  h.encoding = vornnet::kEncJpeg;
  h.version = 5;
  auto data = JpegFrameData(704, 240, 5);
  h.dataLength = uint32_t(data.size());
  h.standard = 1;
  const std::string path = Path("frame.jpg");
  ASSERT_TRUE(snapshot_.WriteJpegFrame(h, data.data(), data.size(), path));
  const auto id = rectest::Run("djpeg -pnm " + path + " | identify -format '%w %h' -");
  // One field of 240 lines comes out 480 high, so the copy is brought to its displayed size and is
  // not a plain copy of the bytes.
  EXPECT_EQ(id.out, "704 480") << id.err;

  // `keep` is the number of bytes left in the frame, with 0 for all of them. The h264 row keeps
  // valid JPEG data and the original trailer, so the encoding alone causes the refusal. In the
  // short row 51 - 20 - 1 leaves 30 bytes; in the last one the trailer takes 256 bytes where 180
  // are left.
  struct Case {
    const char* name;
    uint8_t encoding;
    size_t keep;
    uint8_t trailer;
  } refused[] = {{"h264", vornnet::kEncH264, 0, 2},
                 // 30 bytes of JPEG before a one-byte trailer: no picture in them.
                 {"short", vornnet::kEncJpeg, 51, 0},
                 {"trailer past the data", vornnet::kEncJpeg, 200, 255}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    vornnet::FrameHeader r = h;
    r.encoding = c.encoding;
    std::vector<uint8_t> d = data;
    if (c.keep) d.resize(c.keep);
    // Written after the resize, because the trailer is whatever byte comes last.
    d.back() = c.trailer;
    r.dataLength = uint32_t(d.size());
    const std::string p = Path(std::string(c.name) + ".jpg");
    EXPECT_FALSE(snapshot_.WriteJpegFrame(r, d.data(), d.size(), p));
    // A refusal must not leave an empty or partial file behind.
    EXPECT_FALSE(std::filesystem::exists(p));
  }
  vornnet::FrameHeader tiny = h;
  // The header still claims the full data length while ten bytes are passed in, fewer than the
  // 20-byte prefix. The length argument has to decide, or the read would run past the array.
  tiny.version = 2;
  const uint8_t few[10] = {};
  EXPECT_FALSE(snapshot_.WriteJpegFrame(tiny, few, sizeof few, Path("tiny.jpg")));
}

TEST_F(SnapshotWriterTest, SnapshotCommandNamesTheFileAndPostsIt) {
  FillPicture(host_.source, 320, 240);
  host_.folder = Path("snap");
  // The test makes the snapshot folder itself; the S1_CH3 folder inside it comes from the command.
  ASSERT_TRUE(std::filesystem::create_directories(host_.folder));
  snapshot_.SaveSnapshot();
  const std::string bmp = Path("snap/S1_CH3/20130501_10_20_30.bmp");
  EXPECT_TRUE(std::filesystem::exists(bmp));
  ASSERT_EQ(host_.posts.size(), 1u);
  EXPECT_EQ(host_.posts[0], std::make_pair(kMsgSaveBitmap, bmp));

  // JPEG type on a JPEG stream: the frame copy at once, the still posted.
  host_.type = 1;
  host_.source.header.encoding = vornnet::kEncJpeg;
  host_.source.header.version = 2;
  // 60 minutes apply to the frame copy alone, which is named 11_20_30. The still keeps 10_20_30,
  // so the two JPEG files of one command do not overwrite each other.
  host_.source.header.word56 = uint16_t(int16_t(60));
  // Version 2 data has no title at its end, so no trailer is appended.
  host_.source.data = JpegFrameData(320, 240, 2);
  host_.source.header.dataLength = uint32_t(host_.source.data.size());
  snapshot_.SaveSnapshot();
  EXPECT_TRUE(std::filesystem::exists(Path("snap/S1_CH3/20130501_11_20_30.jpg")));
  ASSERT_EQ(host_.posts.size(), 2u);
  EXPECT_EQ(host_.posts[1], std::make_pair(kMsgSaveJpeg, Path("snap/S1_CH3/20130501_10_20_30.jpg")));

  // No folder: the dialog; Cancel ends the command.
  host_.folder.clear();
  host_.dialogAnswer = std::nullopt;
  snapshot_.SaveSnapshot();
  // The count stays at 2: a cancelled dialog posts nothing.
  EXPECT_EQ(host_.posts.size(), 2u);
  host_.dialogAnswer = Path("chosen.bmp");
  snapshot_.SaveSnapshot();
  ASSERT_EQ(host_.posts.size(), 3u);
  // The type is still 1 and the stream still JPEG at this point, yet the chosen .bmp name is
  // posted with the bitmap message.
  EXPECT_EQ(host_.posts[2], std::make_pair(kMsgSaveBitmap, Path("chosen.bmp")));
}

}  // namespace
