// Saving to and loading from streams and storages: the same properties as
// the property bag, and nothing changed by a stream that is not the
// control's.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "control/vorn_monitor_ctrl.h"
#include "platform/base/byte_io.h"
#include "platform/com/stream.h"
#include "tests/control/core/temp_registry_folder.h"

namespace {

using plat::com::ComPtr;
using plat::com::MakeObject;
using plat::com::MemoryPropertyBag;
using plat::com::MemoryStream;
using plat::com::Variant;

// What a save and load carries, read back from a control.
struct Persisted {
  int32_t stretch;
  uint16_t pulling;
  uint32_t cx, cy;
  // Part of the comparison although saving leaves it out: a control loaded from a saved record has
  // an empty src, while a record that does name src sets it.
  std::string src;
  friend bool operator==(const Persisted&, const Persisted&) = default;
};

Persisted Read(CVORNMonitorCtrl& c) {
  // The text is copied into a std::string, so a snapshot taken before a load stays as it was when
  // the control changes.
  return {c.Stretch(), c.ClientPullingModeValue(), c.ExtentX(), c.ExtentY(), c.Src()};
}

// ASSERT leaves only this helper, not the calling test, and requires it to return void.
void Set(CVORNMonitorCtrl& c, int32_t stretch, uint16_t pulling, LONG cx, LONG cy) {
  c.SetStretchValue(stretch);
  c.SetClientPullingModeValue(pulling);
  const SIZE extent{cx, cy};
  ASSERT_EQ(c.SetContentExtent(&extent), S_OK);
}

// A host's document: named streams, each opened at its start.
class MemoryStorage final : public plat::com::ComObject<MemoryStorage, IStorage> {
 public:
  HRESULT CreateStream(const OLECHAR* name, DWORD, IStream** stream) override {
    // Creating a name again replaces the stream stored under it. The storage keeps one reference
    // and the caller receives another, which the caller must release.
    streams_[name] = MakeObject<MemoryStream>();
    *stream = ComPtr<IStream>(streams_[name].Get()).Detach();
    return S_OK;
  }
  HRESULT OpenStream(const OLECHAR* name, DWORD, IStream** stream) override {
    *stream = nullptr;
    // The output is already null at this point, so a missing name returns STG_E_FILENOTFOUND
    // without a stale pointer.
    auto it = streams_.find(name);
    if (it == streams_.end()) return STG_E_FILENOTFOUND;
    *stream = MakeObject<MemoryStream>(it->second->Bytes()).Detach();
    return S_OK;
  }
  // The names come out in the map's sorted order, whatever order the streams were created in, so
  // tests can compare the whole vector.
  std::vector<std::u16string> Names() const {
    std::vector<std::u16string> names;
    for (const auto& [name, stream] : streams_) names.push_back(name);
    return names;
  }

 private:
  std::map<std::u16string, ComPtr<MemoryStream>> streams_;
};

// A record written by hand, as another writer of the control's format would.
class Record {
 public:
  // Writes the eight-byte header: tag, version and count, all little-endian. The defaults are the
  // tag and version that Load accepts. The count is only what the header claims; nothing ties it
  // to the properties appended later, which lets tests write records that contradict themselves.
  explicit Record(uint16_t count, uint32_t tag = 0x50434D56, uint16_t version = 1) {
    U32(tag);
    U16(version);
    U16(count);
  }
  // A name is its length in UTF-16 units followed by the units, with no terminator: "src" takes 2
  // + 6 = 8 bytes.
  Record& Name(std::u16string_view name) {
    U16(uint16_t(name.size()));
    for (char16_t c : name) U16(c);
    return *this;
  }
  // Name, two-byte type, four-byte value: "Stretch" takes 16 + 2 + 4 = 22 bytes.
  Record& I4(std::u16string_view name, int32_t v) { Name(name).U16(VT_I4).U32(uint32_t(v)); return *this; }
  // The text length is also counted in UTF-16 units, not bytes, but is four bytes wide where a
  // name's length is two.
  Record& Text(std::u16string_view name, std::u16string_view text) {
    Name(name).U16(VT_BSTR).U32(uint32_t(text.size()));
    for (char16_t c : text) U16(c);
    return *this;
  }
  // Appends raw little-endian bytes and returns the record, so a test can chain pieces and stop in
  // the middle of a property.
  Record& U16(uint16_t v) { uint8_t b[2]; plat::WriteLE16(b, v); bytes.insert(bytes.end(), b, b + 2); return *this; }
  Record& U32(uint32_t v) { uint8_t b[4]; plat::WriteLE32(b, v); bytes.insert(bytes.end(), b, b + 4); return *this; }
  std::vector<uint8_t> bytes;
};

class PersistenceTest : public TempRegistryFolderTest {
 protected:
  ComPtr<CVORNMonitorCtrl> NewControl() { return MakeObject<CVORNMonitorCtrl>(); }
  // The saved bytes of `c`, checked against what GetSizeMax promised.
  std::vector<uint8_t> SaveToStream(CVORNMonitorCtrl& c) {
    auto stream = MakeObject<MemoryStream>();
    uint64_t promised = 0;
    // EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT. The
    // promise has to be exact here, not just an upper bound.
    EXPECT_EQ(c.GetSizeMax(&promised), S_OK);
    EXPECT_EQ(c.Save(static_cast<IStream*>(stream.Get()), TRUE), S_OK);
    EXPECT_EQ(stream->Bytes().size(), promised);
    return stream->Bytes();
  }
};

// Each case saves one control both ways and loads each result into a fresh control. The cases
// cover zeros, a negative stretch and values at the top of the signed ranges.
TEST_F(PersistenceTest, StreamSaveThenLoadRestoresWhatThePropertyBagRestores) {
  struct Case {
    int32_t stretch;
    uint16_t pulling;
    LONG cx, cy;
  } cases[] = {{0, 0, 0, 0}, {1, 1, 16933, 12700}, {-5, 4, 1, 2}, {0x7FFFFFFF, 0x7FFF, 0x7FFFFFFF, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stretch);
    auto saved = NewControl();
    Set(*saved, c.stretch, c.pulling, c.cx, c.cy);
    saved->SetSrc("http://127.0.0.1/cam");

    auto bag = MakeObject<MemoryPropertyBag>();
    ASSERT_EQ(static_cast<IPersistPropertyBag*>(saved.Get())->Save(bag.Get(), TRUE, TRUE), S_OK);
    auto fromBag = NewControl();
    ASSERT_EQ(fromBag->Load(bag.Get(), nullptr), S_OK);

    // A new stream made from the bytes begins at its start, whereas the one written to stands at
    // its end.
    auto stream = MakeObject<MemoryStream>(SaveToStream(*saved));
    auto fromStream = NewControl();
    ComPtr<IPersistStreamInit> persist = fromStream.As<IPersistStreamInit>();
    ASSERT_EQ(persist->Load(stream.Get()), S_OK);

    EXPECT_EQ(Read(*fromStream), Read(*fromBag));
    // Comparing the two loaded controls would miss an error common to both paths, so the values
    // are also checked against the case. The empty src is expected although one was set before
    // saving.
    EXPECT_EQ(Read(*fromStream), (Persisted{c.stretch, c.pulling, uint32_t(c.cx), uint32_t(c.cy), ""}));
    EXPECT_EQ(stream->Position(), stream->Bytes().size());  // read exactly its record
  }
}

TEST_F(PersistenceTest, StreamRecordTakesWhatTheBagTakesIncludingSrcAndNumbersAsText) {
  Record record(3);
  // Differs from what the control writes itself: src is present, the names are partly in lower
  // case, and stretch arrives as text. Load still finds each property and turns "7" into the
  // number 7.
  record.Text(u"src", u"rtsp://127.0.0.1/x").Text(u"stretch", u"7").I4(u"ClientPullingMode", 2);
  auto ctrl = NewControl();
  auto stream = MakeObject<MemoryStream>(record.bytes);
  ASSERT_EQ(ctrl.As<IPersistStreamInit>()->Load(stream.Get()), S_OK);
  EXPECT_STREQ(ctrl->Src(), "rtsp://127.0.0.1/x");
  EXPECT_EQ(ctrl->Stretch(), 7);
  EXPECT_EQ(ctrl->ClientPullingModeValue(), 2);
}

TEST_F(PersistenceTest, StreamLoadRefusesWhatIsNotTheControlsRecordAndChangesNothing) {
  auto source = NewControl();
  Set(*source, 3, 1, 100, 200);
  const std::vector<uint8_t> good = SaveToStream(*source);

  // The expected code tells two failures apart: STG_E_READFAULT when the bytes run out, E_FAIL
  // when the bytes present are wrong.
  struct Case {
    std::string what;
    std::vector<uint8_t> bytes;
    HRESULT expected;
  };
  std::vector<Case> cases;
  // Every cut of a good record ends early.
  for (size_t n = 0; n < good.size(); ++n)
    cases.push_back({"cut at " + std::to_string(n), {good.begin(), good.begin() + n}, STG_E_READFAULT});
  cases.push_back({"other tag", Record(0, 0x12345678).bytes, E_FAIL});
  cases.push_back({"other version", Record(0, 0x50434D56, 2).bytes, E_FAIL});
  // Nothing follows the header, so reading on would end in STG_E_READFAULT. E_FAIL shows that the
  // count is judged before any property is read.
  cases.push_back({"too many properties", Record(17).bytes, E_FAIL});
  cases.push_back({"empty name", Record(1).Name(u"").U16(VT_I4).U32(1).bytes, E_FAIL});
  cases.push_back({"name too long", Record(1).Name(std::u16string(65, u'a')).U16(VT_I4).U32(1).bytes, E_FAIL});
  // Eight bytes follow the type, a full VT_R8 value, so the record fails for its type and not for
  // being short.
  cases.push_back({"unknown type", Record(1).Name(u"Stretch").U16(VT_R8).U32(0).U32(0).bytes, E_FAIL});
  // No text follows the length; E_FAIL therefore means that 4097 is refused before any of the text
  // is read.
  cases.push_back({"text too long", Record(1).Name(u"src").U16(VT_BSTR).U32(4097).bytes, E_FAIL});
  // A good first property does not survive a bad second one.
  cases.push_back({"bad after good", Record(2).I4(u"Stretch", 9).Name(u"x").U16(VT_R8).bytes, E_FAIL});
  std::vector<uint8_t> garbage(64);
  // The first four bytes are 11, 48, 85 and 122, which do not form the tag, so this record is
  // refused at its start.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 37 + 11);
  cases.push_back({"garbage", garbage, E_FAIL});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto target = NewControl();
    // All four values differ from those of the source control (3, 1, 100, 200), so a cut record
    // applied even in part would be noticed.
    Set(*target, 5, 4, 7, 8);
    target->SetSrc("kept");
    const Persisted before = Read(*target);
    auto stream = MakeObject<MemoryStream>(c.bytes);
    EXPECT_EQ(target.As<IPersistStreamInit>()->Load(stream.Get()), c.expected);
    EXPECT_EQ(Read(*target), before);
  }
}

// IsDirty answers S_OK for changed and S_FALSE for unchanged. Both are success codes, so they must
// be compared exactly and not tested with SUCCEEDED.
TEST_F(PersistenceTest, DirtyAfterAChangeUntilLoadedOrSavedWithClearDirty) {
  auto ctrl = NewControl();
  ComPtr<IPersistStreamInit> persist = ctrl.As<IPersistStreamInit>();
  ComPtr<IPersistStorage> storage = ctrl.As<IPersistStorage>();
  EXPECT_EQ(persist->IsDirty(), S_FALSE);  // as constructed
  ctrl->SetStretchValue(1);
  EXPECT_EQ(persist->IsDirty(), S_OK);
  // The stream and storage interfaces report one shared state.
  EXPECT_EQ(storage->IsDirty(), S_OK);
  auto stream = MakeObject<MemoryStream>();
  ASSERT_EQ(persist->Save(stream.Get(), FALSE), S_OK);
  EXPECT_EQ(persist->IsDirty(), S_OK);  // saved without clearing
  ASSERT_EQ(persist->Save(stream.Get(), TRUE), S_OK);
  EXPECT_EQ(persist->IsDirty(), S_FALSE);
  const SIZE extent{5, 6};
  ctrl->SetContentExtent(&extent);
  EXPECT_EQ(persist->IsDirty(), S_OK);
  // The two saves left the stream's position behind their records. Without going back to the
  // start, Load would find no bytes to read.
  ASSERT_EQ(stream->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
  ASSERT_EQ(persist->Load(stream.Get()), S_OK);
  EXPECT_EQ(persist->IsDirty(), S_FALSE);
  ctrl->SetClientPullingModeValue(4);
  ASSERT_EQ(persist->InitNew(), S_OK);
  EXPECT_EQ(persist->IsDirty(), S_FALSE);
}

TEST_F(PersistenceTest, StorageKeepsTheRecordInItsContentsStream) {
  auto saved = NewControl();
  Set(*saved, 2, 1, 640, 480);
  auto storage = MakeObject<MemoryStorage>();
  ASSERT_EQ(saved.As<IPersistStorage>()->Save(storage.Get(), TRUE), S_OK);
  EXPECT_EQ(storage->Names(), std::vector<std::u16string>{u"Contents"});
  EXPECT_EQ(saved.As<IPersistStorage>()->SaveCompleted(storage.Get()), S_OK);

  auto loaded = NewControl();
  // Goes through OpenStream, which hands out a new stream at its start, so no seek is needed after
  // the save.
  ASSERT_EQ(loaded.As<IPersistStorage>()->Load(storage.Get()), S_OK);
  EXPECT_EQ(Read(*loaded), Read(*saved));

  auto untouched = NewControl();
  Set(*untouched, 9, 4, 1, 1);
  const Persisted before = Read(*untouched);
  auto empty = MakeObject<MemoryStorage>();
  // The error of OpenStream comes out of Load unchanged, and the control keeps its values. InitNew
  // keeps them too, as the last comparison shows.
  EXPECT_EQ(untouched.As<IPersistStorage>()->Load(empty.Get()), STG_E_FILENOTFOUND);
  EXPECT_EQ(untouched.As<IPersistStorage>()->InitNew(empty.Get()), S_OK);
  EXPECT_EQ(Read(*untouched), before);
}

}  // namespace
