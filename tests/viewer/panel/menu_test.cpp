#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include <filesystem>

#include "imports/vornnet/frame_header.h"
#include "platform/com/class_factory.h"
#include "platform/registry/registry.h"
#include "tests/control/core/temp_registry_folder.h"
#include "tests/imports/ptz/ptz_library.h"
#include "tools/devsim/device_sim.h"
#include "panel_fixture.h"
#include "platform/ui/input.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"

namespace vorn::viewer::test {
namespace {

// A menu as one line: "A|B[x,y*,-,z~]" (* checked, ~ greyed, - separator).
std::string Flatten(const std::vector<plat::MenuItemView>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    const auto& v = items[i];
    // The bar separates items, so none is written before the first one, nor while the items so far
    // have left the text empty.
    if (i) out += out.empty() || out.back() == '[' ? "" : "|";
    if (v.separator) out += "-";
    else out += v.text;
    // The marks stand before a submenu's bracket: a greyed popup with items would read
    // "PTZ~[...]", while a greyed entry without a submenu is just "PTZ~".
    if (v.checked) out += "*";
    if (v.grayed) out += "~";
    if (v.popup) out += "[" + Flatten(v.sub) + "]";
  }
  return out;
}

// The ids of a menu tree, depth first.
void Ids(const std::vector<plat::MenuItemView>& items, std::vector<UINT>& out) {
  // A popup contributes its children's ids but not its own, and separators are left out, so a
  // count over an id range counts only commands that can be chosen.
  for (const auto& v : items) {
    if (v.popup) Ids(v.sub, out);
    else if (!v.separator) out.push_back(v.id);
  }
}

// `scoped` is built from the address of `prompter` and so must be declared after it: members are
// destroyed in reverse order, and the prompter has to outlive the object that points to it.
struct MenuPanel : PanelWithLink {
  plat::ScriptedPrompter prompter;
  plat::ScopedPrompter scoped{&prompter};
  // The header fed here names channel 1 whatever `channel` is. That keeps the panel's own channel
  // and the header's channel apart: a panel on 254 or 255 still has a header that lets its menu
  // open.
  explicit MenuPanel(int channel = 1, uint8_t streamLevel = 0, uint8_t byte64 = 0) {
    Move(640, 480);
    panel->SetChannel(channel);
    panel->SetState(6, 0, 0, false);
    FeedHeader(streamLevel, byte64, 1);
  }
  // Patches a built header at fixed byte offsets and parses it again, so the panel receives values
  // that went through the parser, as from the wire. `streamLevel` goes to byte 33, `byte64` to
  // byte 64, the channel to byte 2, `word4` to bytes 4 to 7 and the time to bytes 44 to 47. A
  // parse failure ends only this function, not the test that called it.
  void FeedHeader(uint8_t streamLevel, uint8_t byte64, uint8_t channel, uint32_t word4 = 0, uint32_t time = 0) {
    uint8_t bytes[vornnet::kFrameHeaderSize];
    vornnet::FrameHeader h = Video(6, true);
    vornnet::BuildFrameHeader(h, bytes);
    bytes[2] = channel;
    bytes[33] = streamLevel;
    bytes[64] = byte64;
    std::memcpy(bytes + 4, &word4, 4);
    std::memcpy(bytes + 44, &time, 4);
    vornnet::FrameHeader parsed;
    ASSERT_TRUE(vornnet::ParseFrameHeader(bytes, sizeof bytes, parsed));
    // The payload is 64 zero bytes because these tests use only the header; later ones show its
    // channel, word 4 and time taking effect.
    Feed(MakeFrame(parsed, std::vector<uint8_t>(64, 0)));
  }
  // Right click, cancelled: the tree shown, or "" when no menu opened.
  std::string Click() {
    // The prompter keeps the requests of earlier clicks, so the counts are compared. Without that,
    // a refused click would return the tree of the menu before it, and the tests for "no menu"
    // could not tell the difference.
    const size_t before = prompter.MenuRequests().size();
    panel->ProcessWindowMessage(msg::kRButtonDown, 0, LPARAM(PackPoint(10, 10)));
    auto shown = prompter.MenuRequests();
    return shown.size() > before ? Flatten(shown.back().items) : std::string();
  }
  // Reads the newest request without the count check that Click makes, so it belongs where the
  // click is known to open a menu.
  std::vector<UINT> ClickIds() {
    Click();
    std::vector<UINT> ids;
    auto shown = prompter.MenuRequests();
    if (!shown.empty()) Ids(shown.back().items, ids);
    return ids;
  }
  // Chooses `id` from the menu and runs the command as the panel's loop would.
  void Choose(UINT id) {
    prompter.PushMenuChoice(id);
    Click();
    link->Pump([&](UINT m, WPARAM w, LPARAM l) { panel->ProcessWindowMessage(m, w, l); });
  }
  // Looks only at messages the panel sent, in their order. Posted messages are kept in
  // postedToParent and postedToSelf, and tests for those must read them there.
  std::vector<Message> Sent(UINT m) {
    std::vector<Message> out;
    for (const auto& s : link->sent)
      if (s.msg == m) out.push_back(s);
    return out;
  }
};

// The caption submenu of a panel whose captions nobody changed: Channel Name, Time, Event and
// Speed are on. A change to these defaults shows in every golden tree below.
const std::string kCaption =
    "Caption[Show All|Hide All|-|Channel #|Channel Name*|Time*|Event*|Speed*|Timezone|HW Decoding]";
// The mark stands on 8 because no golden case sets a frame rate; RightClickGuards covers how other
// values choose their mark.
const std::string kRates =
    "Frame Rate[30 frames/sec|15 frames/sec|10 frames/sec|8 frames/sec*|5 frames/sec|4 frames/sec|3 frames/sec|2 "
    "frames/sec|1 frames/sec]";
const std::string kResolutions = "Resolution[Auto*|TINY|QCIF|CIF|HALF|FULL]";

// Whole trees are compared as text, so order, separators, check marks and greying all count.
// Against the first row, style 1 loses Camera Setup and gains Close; style 2 with `dvrs` and
// `alone` gains Digital Zoom, Go Webpage and Show in Original Size; style 0x4004 gains Instant
// Playback; class 102 loses Listen and Buffering.
TEST(PanelMenuTest, GoldenMenuTrees) {
  struct Case {
    const char* name;
    uint16_t iconStyle;
    int deviceClass;
    bool dvrs, alone;
    std::string expected;
  } cases[] = {
      {"style 0", 0, 0, false, false,
       "PTZ~|REC Start|Save As|Listen~|Microphone~|Buffering|-|Camera Setup~|" + kCaption + "|" + kRates + "|" +
           kResolutions},
      {"style 1", 1, 0, false, false,
       "PTZ~|REC Start|Save As|Listen~|Microphone~|Buffering|-|" + kCaption + "|" + kRates + "|" + kResolutions +
           "|Close"},
      {"style 2 dvrs alone", 2, 0, true, true,
       "PTZ~|REC Start|Save As|Listen~|Microphone~|Digital Zoom|Buffering|-|Camera Setup~|" + kCaption + "|" + kRates +
           "|" + kResolutions + "|Go Webpage|Show in Original Size"},
      {"instant playback", 0x4004, 0, false, false,
       "PTZ~|REC Start|Save As|Listen~|Microphone~|Instant Playback|Buffering|-|Camera Setup~|" + kCaption + "|" +
           kRates + "|" + kResolutions},
      {"class 102", 0, 102, false, false,
       "PTZ~|REC Start|Save As|Microphone~|-|Camera Setup~|" + kCaption + "|" + kRates + "|" + kResolutions},
  };
  for (const Case& c : cases) {
    // A new panel for each row, so no style, grid or device fact carries over from the row before.
    MenuPanel p;
    p.panel->SetIconStyle(c.iconStyle);
    p.panel->SetGridState(c.alone ? 1 : 4, false);
    CVORNViewerPanel::DeviceFacts facts;
    facts.deviceClass = c.deviceClass;
    facts.dvrs = c.dvrs;
    p.panel->SetDeviceFacts(facts);
    EXPECT_EQ(p.Click(), c.expected) << c.name;
  }
}

TEST(PanelMenuTest, StreamsServiceGroupsAndRemoteControl) {
  {  // Stream level 3: the stream table replaces frame rate and resolution.
    MenuPanel p(1, 3);
    // A row gives stream number, encoding, frame rate, resolution and quality, which the menu
    // prints in another order: {2, 6, 15, 2, 3} becomes "2.H264,CIF,15fps,Q3". Resolution 12 has
    // no name in the menu and appears as its number, R12.
    p.panel->SetStreamTable({{2, 6, 15, 2, 3}, {3, 3, 5, 12, 1}});
    const std::string tree = p.Click();
    EXPECT_NE(tree.find("Stream[Auto*|2.H264,CIF,15fps,Q3|3.MJPEG,R12,5fps,Q1]"), std::string::npos) << tree;
    EXPECT_EQ(tree.find("Frame Rate"), std::string::npos);
  }
  {  // An empty table: none of the three.
    MenuPanel p(1, 3);
    const std::string tree = p.Click();
    EXPECT_EQ(tree.find("Stream"), std::string::npos);
    EXPECT_EQ(tree.find("Frame Rate"), std::string::npos);
    EXPECT_EQ(tree.find("Resolution"), std::string::npos);
  }
  {  // Channel 254: the remote-control menu.
    MenuPanel p(254);
    // While remote control is active, a plain right click is forwarded instead of opening a menu
    // (see RightClickGuards), so it is switched off first.
    p.panel->SetRemoteControlActive(false);
    EXPECT_EQ(p.Click(), "REC Start|Save As|Buffering|Remote Control");
  }
  // For sizes 4, 9 and 16 the menu lists as many groups as cover n channels, and stops at the
  // first size where one group is enough. With n = 17 that is 5 fours, 2 nines and 2 sixteens;
  // with n = 5 it is 2 fours and 1 nine, and no sixteen. A size with one group has no letter, and
  // the last entry is the checked one.
  struct Group {
    int n;
    const char* items;
  } groups[] = {{4, "4*"},
                {5, "4A|4B|9*"},
                {9, "4A|4B|4C|9*"},
                {10, "4A|4B|4C|9A|9B|16*"},
                {16, "4A|4B|4C|4D|9A|9B|16*"},
                {17, "4A|4B|4C|4D|4E|9A|9B|16A|16B*"}};
  for (const Group& g : groups) {
    MenuPanel p(255);
    p.panel->SetServiceChannelCount(g.n);
    const std::string tree = p.Click();
    EXPECT_NE(tree.find(std::string("Service Channel Group[") + g.items + "]"), std::string::npos) << g.n << tree;
  }
  {  // Ids stay in their range for large counts.
    MenuPanel p(255);
    p.panel->SetServiceChannelCount(200);
    const auto ids = p.ClickIds();
    int groupItems = 0;
    for (UINT id : ids) {
      // 200 channels would need 50 + 23 + 13 = 86 groups, but the range 33222 to 33266 holds 45
      // ids. The window reaches four ids past that end so that an overrun is caught instead of
      // going uncounted.
      if (id >= 33222 && id <= 33270) {
        EXPECT_LE(id, 33266u);
        ++groupItems;
      }
    }
    EXPECT_EQ(groupItems, 45);
  }
}

// The rows vary the conditions around a click that does open the menu, the last row. A refused
// click has two outcomes: with no channel, or under remote control without Ctrl, it is forwarded
// to the control; in the other refusals it is dropped with no message.
TEST(PanelMenuTest, RightClickGuards) {
  struct Case {
    const char* name;
    int channel;
    bool remote, ctrl;
    int state;
    int popups;
    uint8_t headerChannel;
    uint32_t word4;
    bool menu, forwarded;
  } cases[] = {
      {"no channel", 0, false, false, 6, 1, 1, 0, false, true},
      {"remote control", 254, true, false, 6, 1, 1, 0, false, true},
      {"remote control with ctrl", 254, true, true, 6, 1, 1, 0, true, false},
      {"state 5", 1, false, false, 5, 1, 1, 0, false, false},
      {"popups off", 1, false, false, 6, 0, 1, 0, false, false},
      {"header names no channel", 1, false, false, 6, 1, 0, 0, false, false},
      {"header word 4", 1, false, false, 6, 1, 1, 7, false, false},
      {"playing", 1, false, false, 6, 1, 1, 0, true, false},
  };
  for (const Case& c : cases) {
    MenuPanel p(c.channel);
    // Replaces the header fed by the constructor, which always names channel 1 and has 0 in word
    // 4; the guard looks at the last header received.
    p.FeedHeader(0, 0, c.headerChannel, c.word4);
    p.panel->SetRemoteControlActive(c.remote);
    p.panel->SetShowPopupMenu(c.popups);
    p.panel->SetStateValue(c.state);
    // Ctrl is keyboard state outside the panel, so it is set explicitly both ways. The release at
    // the end of the loop keeps one row's key from reaching the next.
    plat::InjectKey(c.ctrl ? WM_KEYDOWN : WM_KEYUP, VK_CONTROL, p.link->Handle());
    EXPECT_EQ(!p.Click().empty(), c.menu) << c.name;
    auto fwd = p.Sent(msg::kMouseForward);
    EXPECT_EQ(!fwd.empty(), c.forwarded) << c.name;
    if (!fwd.empty()) {
      EXPECT_EQ(fwd[0].w, 3u) << c.name;
    }
    // Clicks again while Ctrl is still down, so this must come before the release below. The
    // std::string makes the comparison one of text; two char pointers would compare addresses.
    if (c.name == std::string("remote control with ctrl")) {
      EXPECT_NE(p.Click().find("Remote Control*"), std::string::npos);
    }
    plat::InjectKey(WM_KEYUP, VK_CONTROL, p.link->Handle());
    plat::PumpUntilIdle();
  }
  // A rate between two offered ones marks the next higher: 7 marks 8 and 12 marks 15. A rate above
  // the highest offered, such as 40, marks 5, and 0 marks 8.
  struct Rate {
    int fps;
    const char* checked;
  } rates[] = {
      {7, "8 frames/sec*"}, {12, "15 frames/sec*"}, {40, "5 frames/sec*"}, {0, "8 frames/sec*"}, {3, "3 frames/sec*"}};
  for (const Rate& r : rates) {
    MenuPanel p;
    p.panel->SetFrameRateValue(r.fps);
    EXPECT_NE(p.Click().find(r.checked), std::string::npos) << r.fps;
  }
}

// The result is a position in the table counted from 0, not a stream number: stream 5 stands at
// position 2, and 9 is not in the table, so -1. For the automatic choice, 0, the first row is
// passed over even though it is H.264 too.
TEST(PanelMenuTest, FindStreamIndexCountsFromOneForTheAutoChoice) {
  MenuPanel p;
  p.panel->SetStreamTable({{1, 6, 30, 4, 1}, {2, 3, 30, 4, 1}, {5, 6, 15, 2, 3}});
  p.panel->SetResolutionIndex(2);
  EXPECT_EQ(p.panel->FindStreamIndex(0), 2);  // skips position 0 and the MJPEG stream
  EXPECT_EQ(p.panel->FindStreamIndex(5), 2);
  EXPECT_EQ(p.panel->FindStreamIndex(9), -1);
}

}  // namespace
}  // namespace vorn::viewer::test

namespace vorn::viewer::test {
namespace {

// Channel() answers 3 while MenuPanel sets the panel to channel 1, so a 3 in a recorded call
// proves that the channel came from the device link. Each entry of `videoTypes` is that channel
// followed by the six parameters.
struct RecordingDevice : CPanelDeviceLink {
  bool net = true;
  std::vector<std::array<int, 7>> videoTypes;
  std::vector<std::pair<int, int>> osd;
  bool HasNetObject() const override { return net; }
  int Channel() const override { return 3; }
  void ChangeVideoType(int channel, const int (&p)[6]) override {
    videoTypes.push_back({channel, p[0], p[1], p[2], p[3], p[4], p[5]});
  }
  void OsdCommand(int channel, int code) override { osd.push_back({channel, code}); }
};

TEST(PanelCommandTest, DeviceListsForVideoTypeCommands) {
  // Kind and model decide together: kind 3 takes 0x4001 but not 0x8001, and with kind 0 and `dvrs`
  // set 0x2107 is taken but 0x2102 is not.
  struct Case {
    int kind;
    bool dvrs;
    uint16_t model;
    bool takes;
  } cases[] = {{3, false, 0x4001, true},
               {3, false, 0x8001, false},
               {0, true, 0x2107, true},
               {0, true, 0x2102, false},
               {2, false, 0x2001, false}};
  for (const Case& c : cases)
    EXPECT_EQ(CVORNViewerPanel::TakesVideoTypeCommands(c.kind, c.dvrs, c.model), c.takes) << c.kind << " " << c.model;
}

// The panel keeps six parameters; a command changes at most one of them and then sends the whole
// set. The steps therefore build on each other, and their order matters: the 15 set by the frame
// rate command is still in every later row.
TEST(PanelCommandTest, VideoTypeCommandsSendAllSixParameters) {
  MenuPanel p;
  auto device = std::make_shared<RecordingDevice>();
  p.panel->SetDeviceLink(device);
  CVORNViewerPanel::DeviceFacts facts;
  // Kind 3 with model 0x4001 is an accepted pair in the table of the test above. With a pair that
  // is not accepted, the same commands would go to the control as messages.
  facts.deviceKind = 3;
  facts.modelCode = 0x4001;
  p.panel->SetDeviceFacts(facts);
  struct Step {
    UINT id;
    std::array<int, 7> sent;
  } steps[] = {
      {32853, {3, 0, 2, 0, 0, 0, 0}},   // CIF
      {32851, {3, 0, 2, 0, 0, 0, 0}},   // TINY leaves index 1
      {32850, {3, 0, 2, 0, 0, 0, 0}},   // so does Auto
      {32852, {3, 0, 1, 0, 0, 0, 0}},   // QCIF
      {32805, {3, 0, 1, 15, 0, 0, 0}},  // 15 frames/sec
      {32869, {3, 0, 1, 15, 0, 3, 0}},  // quality
      {32865, {3, 2, 1, 15, 0, 3, 0}},  // resolution class
      {32866, {3, 2, 1, 15, 0, 3, 1}},  // toggle
      {32866, {3, 2, 1, 15, 0, 3, 0}},
  };
  for (const Step& s : steps) {
    p.panel->OnCommand(s.id);
    ASSERT_FALSE(device->videoTypes.empty()) << s.id;
    EXPECT_EQ(device->videoTypes.back(), s.sent) << s.id;
  }
  // One call per command, even for TINY and Auto, which change no parameter.
  EXPECT_EQ(device->videoTypes.size(), std::size(steps));
  EXPECT_TRUE(p.Sent(msg::kFrameRateChanged).empty());
  // The check mark moves within its group in the menu of the last click.
  p.Click();
  // MainMenu exists since the click above, so the check mark can be read from it. CIF gains the
  // mark and Auto loses it, because the two belong to one group.
  p.panel->OnCommand(32853);
  EXPECT_EQ(GetMenuState(p.panel->MainMenu(), 32853, MF_BYCOMMAND) & MF_CHECKED, UINT(MF_CHECKED));
  EXPECT_EQ(GetMenuState(p.panel->MainMenu(), 32850, MF_BYCOMMAND) & MF_CHECKED, 0u);
  // Not playing, or no network object: nothing is sent.
  const size_t before = device->videoTypes.size();
  // The two conditions are tried one at a time: the network object is given back before the state
  // changes, so the second refusal can only come from state 5.
  device->net = false;
  p.panel->OnCommand(32852);
  device->net = true;
  p.panel->SetStateValue(5);
  p.panel->OnCommand(32852);
  EXPECT_EQ(device->videoTypes.size(), before);
}

// No device link and no device facts are set here, so frame rate and resolution commands become
// messages to the control, and the panel remembers the value. CIF is 3 here, its place in the menu
// counted from Auto as 0, while the video type parameter for the same command is 2.
TEST(PanelCommandTest, WithoutVideoTypeSupportTheControlIsTold) {
  MenuPanel p;
  p.panel->OnCommand(32797);  // 7 frames/sec is not offered: 5
  p.panel->OnCommand(32800);
  p.panel->OnCommand(32853);
  auto rates = p.Sent(msg::kFrameRateChanged);
  ASSERT_EQ(rates.size(), 2u);
  EXPECT_EQ(rates[0].l, 5);
  EXPECT_EQ(rates[1].l, 10);
  EXPECT_EQ(p.panel->FrameRateValue(), 10);
  auto res = p.Sent(msg::kResolutionChanged);
  ASSERT_EQ(res.size(), 1u);
  EXPECT_EQ(res[0].l, 3);
  EXPECT_EQ(p.panel->ResolutionIndex(), 3);
}

TEST(PanelCommandTest, Captions) {
  int32_t flags[12];
  {  // Show All without a user count keeps User Count; the tenth flag stays.
    MenuPanel p;
    // Show All turns on flags 0, 1, 6 and 8, which their sum of 4 stands for. Flag 7, the user
    // count, stays off because the device reports none.
    p.panel->OnCommand(32768);
    p.panel->GetCaptionSwitches(flags);
    EXPECT_EQ(flags[7], 0);
    EXPECT_EQ(flags[9], 0);
    EXPECT_EQ(flags[0] + flags[1] + flags[6] + flags[8], 4);
    EXPECT_EQ(p.Sent(msg::kCaptionsChanged).size(), 1u);
  }
  {  // Reported user count shows, except in host styles 2 and 3.
    MenuPanel p;
    CVORNViewerPanel::DeviceFacts f;
    f.userCountReported = true;
    p.panel->SetDeviceFacts(f);
    p.panel->OnCommand(32768);
    p.panel->GetCaptionSwitches(flags);
    EXPECT_EQ(flags[7], 1);
    // The flag is 1 from the command before, so the second Show All has to clear it actively in
    // style 2; leaving it alone would fail here.
    p.panel->SetIconStyle(2);
    p.panel->OnCommand(32768);
    p.panel->GetCaptionSwitches(flags);
    EXPECT_EQ(flags[7], 0);
  }
  {  // Hide All, then one caption from the control with no menu built.
    MenuPanel p;
    p.panel->OnCommand(32769);
    p.panel->OnCommand(32773);
    p.panel->GetCaptionSwitches(flags);
    // Hide All clears the twelve flags and the next command flips only flag 3, so it is the single
    // one on.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(flags[i], i == 3 ? 1 : 0) << i;
    p.panel->OnCommand(32773);
    p.panel->GetCaptionSwitches(flags);
    EXPECT_EQ(flags[3], 0);
    // With a menu: the mark follows the flag.
    p.Click();
    p.panel->OnCommand(32773);
    EXPECT_EQ(GetMenuState(p.panel->MainMenu(), 32773, MF_BYCOMMAND) & MF_CHECKED, UINT(MF_CHECKED));
    // Four changes were reported: Hide All and the three switches of the same caption, whether or
    // not a menu existed at the time.
    EXPECT_EQ(p.Sent(msg::kCaptionsChanged).size(), 4u);
  }
  {  // Playing only.
    MenuPanel p;
    p.panel->SetStateValue(5);
    p.panel->OnCommand(32769);
    EXPECT_TRUE(p.Sent(msg::kCaptionsChanged).empty());
  }
}

TEST(PanelCommandTest, MenuChoicesReachTheirCommands) {
  {  // Chosen from the drawn tree: the command comes back as WM_COMMAND.
    MenuPanel p;
    // The path must be queued before the click, because the prompter answers while the menu is
    // being shown. The chosen command then waits in the link, and nothing reaches the panel until
    // Pump hands it over.
    p.prompter.PushMenuPath("Frame Rate/15 frames/sec");
    p.Click();
    p.link->Pump([&](UINT m, WPARAM w, LPARAM l) { p.panel->ProcessWindowMessage(m, w, l); });
    auto rates = p.Sent(msg::kFrameRateChanged);
    ASSERT_EQ(rates.size(), 1u);
    EXPECT_EQ(rates[0].l, 15);
  }
  {  // Instant playback: the last frame's time; nothing before any frame.
    // A bare PanelWithLink, because MenuPanel already feeds a header in its constructor. It is put
    // into state 6 so that the lack of a frame is the only reason for the silence.
    PanelWithLink bare;
    bare.panel->SetState(6, 0, 0, false);
    bare.panel->OnCommand(32875);
    EXPECT_EQ(bare.link->Count(bare.link->postedToParent, msg::kInstantPlayback), 0);
    MenuPanel p;
    p.FeedHeader(0, 0, 1, 0, 1000);
    p.panel->OnCommand(32875);
    ASSERT_EQ(p.link->Count(p.link->postedToParent, msg::kInstantPlayback), 1);
    EXPECT_EQ(p.link->postedToParent.back().l, 1000);
  }
  {  // Bookmark: a minute back, never below 0.
    MenuPanel p;
    // The bookmark is the last frame's time less 60 seconds, held at 0: a time of 30 gives 0
    // instead of -30, and 100 gives 40.
    p.FeedHeader(0, 0, 1, 0, 30);
    p.panel->OnCommand(32879);
    p.FeedHeader(0, 0, 1, 0, 100);
    p.panel->OnCommand(32879);
    auto marks = p.Sent(msg::kBookmark);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].l, 0);
    EXPECT_EQ(marks[1].l, 40);
  }
  {  // Close tells the control.
    MenuPanel p;
    p.panel->OnCommand(32862);
    EXPECT_EQ(p.Sent(msg::kClosePanelVideo).size(), 1u);
  }
  {  // Switch 33107 on, then off.
    MenuPanel p;
    p.panel->OnCommand(33107);
    p.panel->OnCommand(33107);
    ASSERT_EQ(p.link->postedToParent.size(), 2u);
    for (int i = 0; i < 2; ++i) {
      // The message carries a heap block of two 32-bit numbers. The first is 7 both times, the
      // second is 1 for on and 2 for off. Whoever takes the message must free the block, so the
      // test does it here.
      auto* rec = reinterpret_cast<std::array<int32_t, 2>*>(p.link->postedToParent[size_t(i)].l);
      EXPECT_EQ((*rec)[0], 7);
      EXPECT_EQ((*rec)[1], i == 0 ? 1 : 2);
      delete rec;  // the receiver's
    }
  }
  {  // Listen while muted: start, and the volume goes to 127.
    MenuPanel p;
    CVORNViewerPanel::DeviceFacts f;
    f.audioAvailable = true;
    p.panel->SetDeviceFacts(f);
    p.panel->SetTimerHold(true, 50);
    p.panel->OnCommand(32856);
    std::vector<Message> posted = p.link->postedToParent;
    ASSERT_EQ(posted.size(), 2u);
    // The order is fixed: listening starts first, then the volume is raised. The second command
    // posts a stop with lParam 0 and leaves the panel muted again.
    EXPECT_EQ(posted[0], (Message{msg::kListen, 0, 1}));
    EXPECT_EQ(posted[1], (Message{msg::kListenVolume, 0, 127}));
    EXPECT_FALSE(p.panel->Muted());
    p.panel->OnCommand(32856);
    EXPECT_EQ(p.link->postedToParent.back(), (Message{msg::kListen, 0, 0}));
    EXPECT_TRUE(p.panel->Muted());
  }
}

TEST(PanelCommandTest, ServiceGroupsHandACopyOfTheText) {
  MenuPanel p(255);
  p.panel->SetServiceChannelCount(10);
  // The group name is found inside a longer text. Ids count through the menu from 33222: with 10
  // channels 4A, 4B and 4C are 33222 to 33224, 9A is 33225 and 9B is 33226. A text that names no
  // group keeps the selection.
  p.panel->SelectServiceGroup("group 9B of the site");
  EXPECT_EQ(p.panel->SelectedServiceGroup(), 33226);
  p.panel->SelectServiceGroup("nothing here");
  EXPECT_EQ(p.panel->SelectedServiceGroup(), 33226);
  EXPECT_NE(p.Click().find("4A|4B|4C|9A|9B*|16"), std::string::npos);
  // The same group twice: two copies.
  p.panel->OnCommand(33223);
  p.panel->OnCommand(33223);
  ASSERT_EQ(p.link->postedToParent.size(), 2u);
  for (const Message& m : p.link->postedToParent) {
    EXPECT_EQ(m.msg, msg::kServiceGroupChosen);
    auto* text = reinterpret_cast<std::string*>(m.l);
    EXPECT_EQ(*text, "4B");
    delete text;  // the receiver's
  }
  // Both strings were allocated before either was freed, so different addresses prove two separate
  // blocks. A shared one would be deleted twice by the receivers.
  EXPECT_NE(p.link->postedToParent[0].l, p.link->postedToParent[1].l);
  EXPECT_EQ(p.panel->SelectedServiceGroup(), 33223);
}

}  // namespace
}  // namespace vorn::viewer::test

#include <unistd.h>

#include "platform/registry/registry.h"
#include "tests/control/core/temp_registry_folder.h"

namespace vorn::viewer::test {
namespace {

class VideoTypeDefaultsTest : public TempRegistryFolderTest {};

TEST_F(VideoTypeDefaultsTest, FromTheFrameHeaderOrTheRegistry) {
  {  // Not kind 3: from the last header.
    // Kind 3 is not set, so the registry plays no part: the values come from the frame header,
    // except the third of the six, which is the panel's own frame rate, 12.
    MenuPanel p;
    uint8_t bytes[vornnet::kFrameHeaderSize];
    vornnet::BuildFrameHeader(Video(6, true), bytes);
    bytes[2] = 1;
    bytes[33] = 6;  // H.264, at least 4
    bytes[90] = 2;
    bytes[8] = 3;
    vornnet::FrameHeader h;
    ASSERT_TRUE(vornnet::ParseFrameHeader(bytes, sizeof bytes, h));
    p.Feed(MakeFrame(h, std::vector<uint8_t>(200, 0)));
    p.panel->SetFrameRateValue(12);
    p.panel->LoadVideoTypeDefaults("cam");
    const int expected[6] = {1, 2, 12, 2, 2, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(p.panel->VideoTypeParams()[i], expected[i]) << i;
  }
  // The panel is never given this path and has to arrive at the same key itself, process id
  // included. The value name "cam-ch3" joins the text handed to LoadVideoTypeDefaults with the
  // device link's channel, 3, and not the panel's channel, 1.
  const std::string key = "Software\\VORNSDK\\ExtSolmar\\" + std::to_string(getpid());
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  // Up to six numbers separated by colons. Fields that are missing become 0, and so does one that
  // is no number or too large, without shifting those after it: "x:9" gives 0 and 9. Fields after
  // the sixth are ignored.
  struct Case {
    const char* value;  // null: no value
    std::array<int, 6> expected;
  } cases[] = {{"2:3:15:4:3:0", {2, 3, 15, 4, 3, 0}},
               {"7:8", {7, 8, 0, 0, 0, 0}},
               {"NULL", {0, 0, 0, 0, 0, 0}},
               {"x:9", {0, 9, 0, 0, 0, 0}},
               {"1:2:3:4:5:6:7:8", {1, 2, 3, 4, 5, 6}},
               {"99999999999:4", {0, 4, 0, 0, 0, 0}},
               {nullptr, {0, 0, 0, 0, 0, 0}}};
  for (const Case& c : cases) {
    // The length includes the terminating zero. For the null case the value is deleted, as the
    // text of the row before would otherwise still be read.
    if (c.value)
      RegSetValueExA(k, "cam-ch3", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.value), DWORD(strlen(c.value) + 1));
    else RegDeleteValueA(k, "cam-ch3");
    MenuPanel p;
    p.panel->SetDeviceLink(std::make_shared<RecordingDevice>());
    CVORNViewerPanel::DeviceFacts f;
    f.deviceKind = 3;
    p.panel->SetDeviceFacts(f);
    const int junk[6] = {9, 9, 9, 9, 9, 9};
    // Fills the six parameters with 9 first, so that the expected zeros show the loader wrote them
    // and did not just leave untouched fields alone.
    p.panel->SetVideoTypeParams(junk);
    p.panel->LoadVideoTypeDefaults("cam");
    std::array<int, 6> got;
    std::copy(p.panel->VideoTypeParams(), p.panel->VideoTypeParams() + 6, got.begin());
    EXPECT_EQ(got, c.expected) << (c.value ? c.value : "(none)");
  }
  // 128 bytes without a terminator are read as 128 bytes.
  std::string longText(128, '1');
  // The size given is exactly the 128 digits, with no zero byte after them, so the reader has to
  // go by the length. The digits form one number far beyond an int.
  RegSetValueExA(k, "cam-ch3", 0, REG_BINARY, reinterpret_cast<const BYTE*>(longText.data()), 128);
  MenuPanel p;
  p.panel->SetDeviceLink(std::make_shared<RecordingDevice>());
  CVORNViewerPanel::DeviceFacts f;
  f.deviceKind = 3;
  p.panel->SetDeviceFacts(f);
  p.panel->LoadVideoTypeDefaults("cam");
  EXPECT_EQ(p.panel->VideoTypeParams()[0], 0);  // too large for a number: left 0
  RegCloseKey(k);
}

}  // namespace
}  // namespace vorn::viewer::test

namespace vorn::viewer::test {
namespace {

// A PTZ control that answers from tables and records what it is told.
struct TablePtz : CPtzControlLink {
  std::map<int, std::string> presets, outputs;
  std::map<int, std::pair<std::string, int>> groups;  // number -> name, id
  // The counts are separate from the tables, so a number within the count can lack an entry, as on
  // a device with unused presets.
  int presetCount = 0, outputCount = 0, groupCount = 0, current = 0;
  std::vector<std::string> calls;
  void Move(int, int, int) override {}
  void Zoom(int, int) override {}
  void Focus(int, int) override {}
  void Stop() override {}
  void Close() override {}
  void AreaZoom(int, int, int, int) override {}
  void Refresh() override {}
  void MiddleButton() override {}
  std::string ModelText() override { return ""; }
  std::string CameraName() override { return ""; }
  int PresetCount() override { return presetCount; }
  int PresetInfo(int n, std::string* name) override {
    // Returns 0 when the name was filled in and 1 when the number has no entry, leaving `name`
    // untouched. The output and group queries below follow the same rule.
    auto it = presets.find(n);
    if (it == presets.end()) return 1;
    *name = it->second;
    return 0;
  }
  void GotoPreset(int n) override { calls.push_back("goto " + std::to_string(n)); }
  void SetPreset(int n) override { calls.push_back("set " + std::to_string(n)); }
  void ClearPreset(int n) override { calls.push_back("clear " + std::to_string(n)); }
  int AuxiliaryCount() override { return outputCount; }
  int AuxiliaryInfo(int n, std::string* name) override {
    auto it = outputs.find(n);
    if (it == outputs.end()) return 1;
    *name = it->second;
    return 0;
  }
  void SwitchAuxiliary(int n, int on) override {
    calls.push_back("output " + std::to_string(n) + (on ? " on" : " off"));
  }
  int GroupCount() override { return groupCount; }
  // A group has a number, counted from 1 and used to select it, and an id, which is what
  // CurrentGroup reports. The menu has to match the current group by id, not by number.
  int GroupInfo(int n, std::string* name, int* id) override {
    auto it = groups.find(n);
    if (it == groups.end()) return 1;
    *name = it->second.first;
    *id = it->second.second;
    return 0;
  }
  void SelectGroup(int n) override { calls.push_back("group " + std::to_string(n)); }
  // Logged although it is only a query, so that a test can prove the panel asks again after
  // choosing a group.
  int CurrentGroup() override {
    calls.push_back("current");
    return current;
  }
  void SetAreaZoomSize(int w, int h) override {
    calls.push_back("area " + std::to_string(w) + "x" + std::to_string(h));
  }
};

// The base constructor has already put the panel into the playing state with a header; this adds a
// control and PTZ mode. Both are needed, since without the mode the preset section disappears.
struct PtzPanel : MenuPanel {
  TablePtz ptz;
  PtzPanel() {
    panel->SetPtzControl(&ptz);
    panel->SetPtzMode(true);
  }
};

TEST(PanelPtzMenuTest, PresetsOutputsAndGroups) {
  {
    PtzPanel p;
    p.ptz.presetCount = 3;
    // Preset 2 is missing on purpose: a gap must drop the entry without renumbering those behind
    // it.
    p.ptz.presets = {{1, "Door"}, {3, "Gate"}};
    p.ptz.outputCount = 2;
    p.ptz.outputs = {{1, "Lamp"}, {2, "Horn"}};
    p.ptz.groupCount = 2;
    p.ptz.groups = {{1, {"Tour", 7}}, {2, {"Park", 8}}};
    p.ptz.current = 5;  // no group has it
    const std::string tree = p.Click();
    EXPECT_NE(tree.find("Goto Preset[Door|Gate]"), std::string::npos) << tree;
    EXPECT_NE(tree.find("Preset Setup[Set[Door|Gate]|Clear[Door|Gate]]"), std::string::npos) << tree;
    EXPECT_NE(tree.find("Auxiliary[Lamp On|Lamp Off|Horn On|Horn Off]"), std::string::npos) << tree;
    EXPECT_NE(tree.find("Enable Group[None*|Tour|Park]"), std::string::npos) << tree;
    std::vector<UINT> ids = p.ClickIds();
    // Ids follow the device's numbers: go to is 4000 + n, set 4543 + n, clear 4799 + n. Gate,
    // preset 3, is therefore 4003, 4546 and 4802, and 4002 stays unused. Outputs take two ids each
    // from 4257, on before off. Group None is 4510 and group n is 4510 + n.
    for (UINT id : {4001u, 4003u, 4544u, 4546u, 4800u, 4802u, 4257u, 4258u, 4259u, 4260u, 4510u, 4511u, 4512u})
      EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
    EXPECT_EQ(std::find(ids.begin(), ids.end(), 4002u), ids.end());
  }
  {  // Kind 101: Add, Set, Remove; the current group is checked.
    PtzPanel p;
    CVORNViewerPanel::DeviceFacts f;
    f.deviceKind = 101;
    p.panel->SetDeviceFacts(f);
    p.ptz.presetCount = 1;
    p.ptz.presets = {{1, "Door"}};
    p.ptz.groupCount = 2;
    p.ptz.groups = {{1, {"Tour", 7}}, {2, {"Park", 8}}};
    // This is the id of Park, whose number is 2, so the mark shows the match by id.
    p.ptz.current = 8;
    const std::string tree = p.Click();
    EXPECT_NE(tree.find("Preset Setup[Add|Set[Door]|Remove[Door]]"), std::string::npos) << tree;
    EXPECT_NE(tree.find("Enable Group[None|Tour|Park*]"), std::string::npos) << tree;
  }
  {  // No PTZ mode or preset setup not allowed.
    PtzPanel p;
    p.ptz.presetCount = 1;
    p.ptz.presets = {{1, "Door"}};
    // The two switches are separate: forbidding preset setup removes only that submenu, while
    // leaving PTZ mode removes Goto Preset as well.
    p.panel->SetPresetSetupAllowed(false);
    EXPECT_EQ(p.Click().find("Preset Setup"), std::string::npos);
    p.panel->SetPtzMode(false);
    EXPECT_EQ(p.Click().find("Goto Preset"), std::string::npos);
  }
}

TEST(PanelPtzMenuTest, LargeCountsStayInTheirRangesAndNamesAreText) {
  PtzPanel p;
  p.ptz.presetCount = 300;
  p.ptz.outputCount = 40;
  p.ptz.groupCount = 40;
  for (int i = 1; i <= 300; ++i) p.ptz.presets[i] = "P" + std::to_string(i);
  for (int i = 1; i <= 40; ++i) p.ptz.outputs[i] = "O";
  for (int i = 1; i <= 40; ++i) p.ptz.groups[i] = {"G", i};
  // A device name is shown as it stands, cut at a character boundary.
  p.ptz.presets[1] = "%s%n" + std::string(130, 'x');
  // Names are limited to 127 bytes. The first preset, 4 + 130 bytes, keeps its percent signs as
  // plain text and 123 of the x. Here 126 bytes are followed by a two-byte character, of which
  // only half would fit, so the whole character is dropped.
  p.ptz.presets[2] = std::string(126, 'a') + "\xC3\xA9";
  const std::vector<UINT> ids = p.ClickIds();
  // The devices offer more than the id ranges hold, so the lists are cut. 31 outputs with two ids
  // each make 62 entries, and None with 31 groups makes 32.
  struct Range {
    UINT first, last;
    int count;
  } ranges[] = {{4001, 4254, 254}, {4544, 4798, 255}, {4800, 5054, 255}, {4257, 4318, 62}, {4510, 4541, 32}};
  for (const Range& r : ranges) {
    EXPECT_EQ(std::count_if(ids.begin(), ids.end(), [&](UINT id) { return id >= r.first && id <= r.last; }), r.count)
        << r.first;
  }
  // The clear range ends at 5054 because 5055 is the command for adding a preset; one more entry
  // would run that command instead.
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 5055u), 0);
  char text[256];
  GetMenuStringA(p.panel->MainMenu(), 4001, text, sizeof text, MF_BYCOMMAND);
  EXPECT_EQ(std::string(text), "%s%n" + std::string(123, 'x'));
  GetMenuStringA(p.panel->MainMenu(), 4002, text, sizeof text, MF_BYCOMMAND);
  EXPECT_EQ(std::string(text), std::string(126, 'a'));  // the two-byte character does not fit
}

TEST(PanelPtzMenuTest, CommandsCallTheControl) {
  PtzPanel p;
  p.ptz.current = 3;
  struct Case {
    // Mostly the ends of the ranges, to catch an offset that is wrong by one. 4318 is 61 past
    // 4257, an odd distance, so it switches output 31 off. 4510, the None entry, selects group 0.
    UINT id;
    const char* call;
  } cases[] = {{4001, "goto 1"},       {4254, "goto 254"},      {4544, "set 1"},
               {4798, "set 255"},      {4800, "clear 1"},       {4257, "output 1 on"},
               {4258, "output 1 off"}, {4318, "output 31 off"}, {4510, "group 0"}};
  for (const Case& c : cases) {
    p.ptz.calls.clear();
    p.panel->OnCommand(c.id);
    ASSERT_FALSE(p.ptz.calls.empty()) << c.id;
    // Only the first call is compared, because a group command makes a second one to read the
    // current group.
    EXPECT_EQ(p.ptz.calls[0], c.call) << c.id;
  }
  // A group command reads the current group again.
  p.ptz.calls.clear();
  p.panel->OnCommand(4512);
  EXPECT_EQ(p.ptz.calls, (std::vector<std::string>{"group 2", "current"}));
  // The panel takes over what the control reports, 3, and not the number just chosen, 2.
  EXPECT_EQ(p.panel->CurrentPtzGroup(), 3);
  // Add preset asks the control window for the dialog.
  p.panel->OnCommand(5055);
  EXPECT_EQ(p.Sent(msg::kAddPreset).size(), 1u);
  // No control: nothing.
  p.panel->SetPtzControl(nullptr);
  p.panel->OnCommand(5055);
  EXPECT_EQ(p.Sent(msg::kAddPreset).size(), 1u);
  // Nothing to compare here: the command must simply return when no control is set.
  p.panel->OnCommand(4001);
}

TEST(PanelPtzMenuTest, ModeItemAppearsOnceAndSwitchesItsTitle) {
  PtzPanel p;
  p.panel->SetAreaZoomCapable(true);
  for (int i = 0; i < 2; ++i) {
    const std::string tree = p.Click();
    size_t n = 0;
    for (size_t at = tree.find("Zoom in Mode"); at != std::string::npos; at = tree.find("Zoom in Mode", at + 1)) ++n;
    EXPECT_EQ(n, 1u) << tree;
  }
  // A rebuild of the section on the same menu adds no second item.
  p.panel->BuildPresetMenu();
  // Each of the two clicks told the control the panel's size once. The rebuild on the same menu
  // neither adds the item nor sends the size again.
  EXPECT_EQ(std::count(p.ptz.calls.begin(), p.ptz.calls.end(), "area 640x480"), 2);
  p.panel->OnCommand(32781);
  EXPECT_TRUE(p.panel->ZoomInMode());
  char text[64];
  GetMenuStringA(p.panel->MainMenu(), 32781, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "Normal PTZ Mode");
  p.panel->OnCommand(32781);
  GetMenuStringA(p.panel->MainMenu(), 32781, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "Zoom in Mode");
}

TEST(PanelPtzMenuTest, FindMenuItemByTextComparesTheWholeText) {
  PtzPanel p;
  p.Click();
  // The first title is the beginning of the second, so a search that stops at a fixed length or at
  // the shorter text would return the wrong item. The second was appended last, so its index is
  // the item count less one.
  AppendMenuA(p.panel->MainMenu(), MF_STRING, 1, "A title much longer than twenty-four bytes");
  AppendMenuA(p.panel->MainMenu(), MF_STRING, 2, "A title much longer than twenty-four bytes, too");
  EXPECT_EQ(p.panel->FindMenuItemByText("A title much longer than twenty-four bytes, too"),
            GetMenuItemCount(p.panel->MainMenu()) - 1);
  EXPECT_EQ(p.panel->FindMenuItemByText("A title much longer than twenty-four"), -1);
}

}  // namespace
}  // namespace vorn::viewer::test

namespace vorn::viewer::test {
namespace {

// Writes into a log owned by the factory, so the entries can still be read after the panel has
// closed and destroyed the dialog.
struct RecordingDialog : CPanelDialog {
  int w, h;
  std::vector<std::string>* log;
  RecordingDialog(int w, int h, std::vector<std::string>* log) : w(w), h(h), log(log) {}
  int Width() const override { return w; }
  int Height() const override { return h; }
  void Place(int x, int y, int width, int height, UINT flags) override {
    // The flags are the Win32 values SWP_SHOWWINDOW, 0x40, and SWP_HIDEWINDOW, 0x80. Any other
    // value adds nothing to the entry.
    log->push_back("place " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) + "x" +
                   std::to_string(height) +
                   (flags == 0x40   ? " show"
                    : flags == 0x80 ? " hide"
                                    : ""));
  }
  void Show() override { log->push_back("show"); }
  void Close() override { log->push_back("close"); }
  void SetKeyMode(bool on) override { log->push_back(on ? "key mode" : "osd mode"); }
};

struct RecordingFactory : CPanelDialogFactory {
  std::vector<std::string> log;
  std::vector<std::string> gotoNames;
  std::string addName = "Porch";
  std::unique_ptr<CPanelDialog> CreateCameraSetup(HWND) override {
    log.push_back("camera setup");
    // A fixed odd size, so that the expected placements can be worked out by hand and width and
    // height cannot be confused.
    return std::make_unique<RecordingDialog>(117, 83, &log);
  }
  std::unique_ptr<CPanelDialog> CreateCameraSetupPanel(HWND) override {
    log.push_back("keypad");
    return std::make_unique<RecordingDialog>(100, 60, &log);
  }
  void RunGotoPreset(const std::vector<std::string>& names) override { gotoNames = names; }
  // Answers as if the user had typed a name and confirmed it.
  bool RunAddPreset(std::string* name) override {
    *name = addName;
    return true;
  }
  void SendRemoteKey(int key) override { log.push_back("remote key " + std::to_string(key)); }
};

// The fixture and the panel share the factory and the device, so the tests can read what was
// recorded whatever the panel does with its own reference.
struct SetupPanel : PtzPanel {
  std::shared_ptr<RecordingFactory> factory = std::make_shared<RecordingFactory>();
  std::shared_ptr<RecordingDevice> device = std::make_shared<RecordingDevice>();
  explicit SetupPanel(int kind, bool dvrs = false) {
    panel->SetDialogFactory(factory);
    panel->SetDeviceLink(device);
    CVORNViewerPanel::DeviceFacts f;
    f.deviceKind = kind;
    f.dvrs = dvrs;
    panel->SetDeviceFacts(f);
  }
};

TEST(PanelCameraSetupTest, PlacementAndOsdCodes) {
  {  // Kind 3: shown 20 lower and shorter, the camera's menu opened; a second command closes it.
    SetupPanel p(3);
    p.panel->OnCommand(32872);
    // The 117x83 dialog in a 640x480 panel: the top is 480 - 83 = 397, the width is one less than
    // the dialog's own, 116, and the height 83 - 20 = 63. The osd entry holds the device's
    // channel, 3, and a code: 0 opens the camera's menu, 1 leaves it.
    EXPECT_EQ(p.factory->log, (std::vector<std::string>{"camera setup", "place 503,397 116x63 show"}));
    EXPECT_EQ(p.device->osd, (std::vector<std::pair<int, int>>{{3, 0}}));
    EXPECT_TRUE(p.panel->CameraSetupOpen());
    p.panel->OnCommand(32872);
    EXPECT_EQ(p.factory->log.back(), "close");
    EXPECT_EQ(p.device->osd.back(), (std::pair<int, int>{3, 1}));
    EXPECT_FALSE(p.panel->CameraSetupOpen());
  }
  {  // Other kinds: hidden, in key mode.
    SetupPanel p(2);
    p.panel->OnCommand(32872);
    EXPECT_EQ(p.factory->log, (std::vector<std::string>{"camera setup", "place 518,417 116x58 hide", "key mode"}));
    EXPECT_TRUE(p.device->osd.empty());
  }
  {  // Close with the camera setup open leaves the camera's menu.
    SetupPanel p(3);
    p.panel->OnCommand(32872);
    // Closing the video also has to leave the camera's menu, which would otherwise stay open on
    // the device after the panel is gone from view.
    p.panel->OnCommand(32862);
    EXPECT_EQ(p.device->osd.back(), (std::pair<int, int>{3, 1}));
    EXPECT_EQ(p.Sent(msg::kClosePanelVideo).size(), 1u);
  }
  {  // Not playing: nothing opens.
    SetupPanel p(3);
    p.panel->SetStateValue(5);
    p.panel->OnCommand(32872);
    EXPECT_TRUE(p.factory->log.empty());
  }
  {  // The keypad: placed, PTZ item greyed; 0x6BC forgets it.
    SetupPanel p(3);
    // The click builds the main menu first; without it there would be no item 32779 to grey.
    p.Click();
    p.panel->OnCommand(32873);
    EXPECT_EQ(p.factory->log, (std::vector<std::string>{"keypad", "show", "place 520,400 99x60"}));
    EXPECT_EQ(GetMenuState(p.panel->MainMenu(), 32779, MF_BYCOMMAND) & MF_GRAYED, UINT(MF_GRAYED));
    // The keypad reports that it has closed itself, so the panel only drops its reference. The
    // last log entry is still the placement, with no "close" after it.
    p.panel->ProcessWindowMessage(msg::kKeypadClosed, 0, 0);
    EXPECT_FALSE(p.panel->CameraSetupPanelOpen());
    EXPECT_EQ(p.factory->log.back(), "place 520,400 99x60");  // not closed twice
  }
}

TEST(PanelCameraSetupTest, CameraKeysAndPresetDialogs) {
  // A key goes to exactly one receiver: the remote key path for kind 101 without `dvrs`, otherwise
  // the PTZ control.
  struct Case {
    int kind;
    bool dvrs, remote;
  } cases[] = {{101, false, true}, {101, true, false}, {3, false, false}};
  for (const Case& c : cases) {
    SetupPanel p(c.kind, c.dvrs);
    struct KeyPtz : TablePtz {
      std::vector<int> keys;
      void CameraKey(int k) override { keys.push_back(k); }
    } ptz;
    p.panel->SetPtzControl(&ptz);
    p.panel->SendCameraKey(42);
    EXPECT_EQ(!p.factory->log.empty(), c.remote) << c.kind << c.dvrs;
    EXPECT_EQ(ptz.keys.size(), c.remote ? 0u : 1u) << c.kind << c.dvrs;
    // The local control is declared after the panel and so is destroyed before it; the panel must
    // let go of the pointer first. The same goes for the control at the end of the test.
    p.panel->SetPtzControl(nullptr);
  }
  // The go-to dialog gets at most 254 names, each cut to the item size.
  SetupPanel p(3);
  p.ptz.presetCount = 300;
  for (int i = 1; i <= 300; ++i) p.ptz.presets[i] = std::string(200, 'n');
  // A missing preset leaves an empty name in its place and does not move the others up, so
  // position n - 1 in the dialog's list still belongs to preset n.
  p.ptz.presets.erase(2);
  p.panel->OnCommand(32863);
  ASSERT_EQ(p.factory->gotoNames.size(), 254u);
  EXPECT_EQ(p.factory->gotoNames[0].size(), 127u);
  EXPECT_TRUE(p.factory->gotoNames[1].empty());
  // Add preset: the entered name reaches the control.
  struct AddPtz : TablePtz {
    std::string added;
    void AddPreset(const std::string& n) override { added = n; }
  } add;
  p.panel->SetPtzControl(&add);
  p.panel->ShowAddPresetDialog();
  EXPECT_EQ(add.added, "Porch");
  p.panel->SetPtzControl(nullptr);
}

}  // namespace
}  // namespace vorn::viewer::test

namespace vorn::viewer::test {
namespace {

// Two sizes are on offer, the whole panel at 300x90 and control 249 at 200x40, so the logged
// placement shows which one was used for a given number of outputs.
struct RecordingSensorPanel : CSensorPanel {
  int outputs = 6;
  std::map<int, std::string> names;
  std::vector<std::string>* log;
  double points[3] = {1.5, 2.0, 3.0};
  explicit RecordingSensorPanel(std::vector<std::string>* log) : log(log) {}
  int Width() const override { return 300; }
  int Height() const override { return 90; }
  void Place(int x, int y, int w, int h, UINT) override {
    log->push_back("place " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                   std::to_string(h));
  }
  void Show() override { log->push_back("show"); }
  void Close() override {}
  int OutputCount() const override { return outputs; }
  void SetOutputCount(int n) override { outputs = n; }
  void SetOutputName(int i, const std::string& n) override { names[i] = n; }
  int Control249Width() const override { return 200; }
  int Control249Height() const override { return 40; }
  void Initialise() override { log->push_back("init"); }
  void SetPoints(double, double, double) override { log->push_back("points"); }
  void Points(double (&out)[3]) const override { std::copy(points, points + 3, out); }
};

struct SensorFactory : RecordingFactory {
  // Only a look at an object the panel owns: valid until the panel drops it or the factory makes
  // another.
  RecordingSensorPanel* last = nullptr;
  std::unique_ptr<CSensorPanel> CreateSensorPanel(HWND) override {
    auto p = std::make_unique<RecordingSensorPanel>(&log);
    last = p.get();
    return p;
  }
};

struct OrvaPtz : TablePtz {
  std::string model;
  std::string ModelText() override { return model; }
  void RelativeMove(int a, int pan, int tilt) override {
    calls.push_back("move " + std::to_string(a) + "," + std::to_string(pan) + "," + std::to_string(tilt));
  }
  void ZoomStep(int a, int z) override { calls.push_back("zoom " + std::to_string(a) + "," + std::to_string(z)); }
  void AbsolutePosition(double p, double t, double z) override {
    char text[64];
    std::snprintf(text, sizeof text, "absolute %.1f,%.1f,%.1f", p, t, z);
    calls.push_back(text);
  }
  void RequestSensorStatus() override { calls.push_back("sensors"); }
};

struct OrvaPanel : MenuPanel {
  OrvaPtz ptz;
  std::shared_ptr<SensorFactory> factory = std::make_shared<SensorFactory>();
  // The order matters. The control with its model text and the dialog factory must be in place
  // before status 5 makes the panel read the model, because the sensor panel is created as a
  // result of that message.
  explicit OrvaPanel(const std::string& model) {
    ptz.model = model;
    panel->SetPtzControl(&ptz);
    panel->SetDialogFactory(factory);
    panel->ProcessWindowMessage(msg::kPtzStatus, 4, 0);  // PTZ mode on
    panel->ProcessWindowMessage(msg::kPtzStatus, 5, 0);  // the model text
  }
};

TEST(PanelSensorTest, SensorPanelOfTheOrvaRecorders) {
  {
    OrvaPanel p("ORVA-K240");
    ASSERT_TRUE(p.panel->SensorPanelShown());
    // Six outputs: placed by control 249, centred on the bottom edge.
    EXPECT_EQ(p.factory->log, (std::vector<std::string>{"init", "place 220,439 200x40", "points", "show"}));
    EXPECT_EQ(p.ptz.calls.back(), "sensors");
    // The values are offsets around a centre of 64: tilt for keys 1 and 2 and pan for keys 3 and 4
    // differ from it by 20, zoom for keys 5 and 6 by 10. Key 7 has no meaning for this model and
    // makes no call.
    struct Key {
      WPARAM w;
      const char* call;
    } keys[] = {{1, "move 0,64,84"}, {2, "move 0,64,44"}, {3, "move 0,44,64"},
                {4, "move 0,84,64"}, {5, "zoom 0,74"},    {6, "zoom 0,54"}};
    for (const Key& k : keys) {
      p.panel->ProcessWindowMessage(msg::kSensorKey, k.w, 0);
      EXPECT_EQ(p.ptz.calls.back(), k.call) << k.w;
    }
    const size_t n = p.ptz.calls.size();
    p.panel->ProcessWindowMessage(msg::kSensorKey, 7, 0);
    EXPECT_EQ(p.ptz.calls.size(), n);
  }
  {
    OrvaPanel p("ORVA-K360");
    p.ptz.presets = {{1, std::string(40, 'a')}, {2, std::string(30, 'b') + "\xC3\xA9"}};
    // The constructor has already shown the sensor panel once, before the presets were filled in;
    // showing it again fetches the names.
    p.panel->ShowSensorPanel();
    RecordingSensorPanel* s = p.factory->last;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->outputs, 9);
    // Output names hold at most 31 bytes: 40 letters are cut to 31, and 30 letters with a two-byte
    // character keep only the letters.
    EXPECT_EQ(s->names[1], std::string(31, 'a'));
    EXPECT_EQ(s->names[2], std::string(30, 'b'));  // the character does not fit whole
    // Each showing ends with place, points and show, so the placement is third from the end. With
    // nine outputs the full 300x90 panel is centred: (640 - 300) / 2 = 170 and 480 - 90 - 1 = 389.
    EXPECT_EQ(p.factory->log[p.factory->log.size() - 3], "place 170,389 300x90");
    p.panel->ProcessWindowMessage(msg::kSensorPosition, 0, 0);
    // The second and third points are multiplied by ten on the way to the control, the first is
    // passed as it is: 1.5, 2.0, 3.0 become 1.5, 20.0, 30.0.
    EXPECT_EQ(p.ptz.calls.back(), "absolute 1.5,20.0,30.0");
    // Other models: the key is a preset, lParam says set.
    p.panel->ProcessWindowMessage(msg::kSensorKey, 4, 1);
    EXPECT_EQ(p.ptz.calls.back(), "set 4");
    p.panel->ProcessWindowMessage(msg::kSensorKey, 4, 0);
    EXPECT_EQ(p.ptz.calls.back(), "goto 4");
  }
  {  // Not an ORVA recorder: no sensor panel, no absolute position.
    OrvaPanel p("DV-9");
    EXPECT_FALSE(p.panel->SensorPanelShown());
    p.panel->ProcessWindowMessage(msg::kSensorPosition, 0, 0);
    // The test is for calls that begin with "absolute": rfind with position 0 can match only at
    // the start.
    EXPECT_EQ(std::count_if(p.ptz.calls.begin(), p.ptz.calls.end(),
                            [](const std::string& c) { return c.rfind("absolute", 0) == 0; }),
              0);
  }
}

}  // namespace
}  // namespace vorn::viewer::test

namespace vorn::viewer::test {
namespace {

TEST(PanelPtzMenuTest, ReadingsReachTheControlAsACopy) {
  MenuPanel p;
  double record[3] = {1.5, 2.0, 3.0};
  // The record lives on the sender's stack, while the posted message is handled later, so the
  // panel has to post a heap copy. The receiver frees it.
  p.panel->ProcessWindowMessage(msg::kPtzReadings, 0, LPARAM(record));
  ASSERT_EQ(p.link->postedToParent.size(), 1u);
  auto* copy = reinterpret_cast<std::array<double, 3>*>(p.link->postedToParent[0].l);
  EXPECT_NE(static_cast<void*>(copy), static_cast<void*>(record));
  EXPECT_EQ(*copy, (std::array<double, 3>{1.5, 2.0, 3.0}));
  delete copy;  // the receiver's
}

}  // namespace
}  // namespace vorn::viewer::test

namespace vorn::viewer::test {
namespace {

// The real PTZ control, created from the registry as a panel creates it,
// logged in to the simulator: its presets fill the menu and a choice moves
// the simulated camera.
class PanelPtzHostTest : public TempRegistryFolderTest {
 protected:
  void SetUp() override {
    TempRegistryFolderTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(ptz_test::RegisterPtzLibrary());
  }
  // Looks through all requests so far and pumps messages between rounds, at most 300 times. A
  // request that arrived before the call is found at once, and false means it never came within
  // that time.
  bool SimSaid(devsim::DeviceSimulator& sim, const std::string& what) {
    for (int i = 0; i < 300; ++i) {
      for (const auto& r : sim.PtzRequests())
        if (r.Describe() == what) return true;
      plat::PumpFor(10);
    }
    return false;
  }
};

TEST_F(PanelPtzHostTest, TheSimulatorsPresetsFillTheMenuAndAChoiceMovesTheCamera) {
  devsim::DeviceSimulator sim;
  devsim::SimConfig config;
  config.users.push_back(devsim::MakeUser("admin", "pw"));
  config.ptz[1].presets = {{1, "Door"}, {3, "Gate"}};
  ASSERT_TRUE(sim.Start(config));
  CPanelPtzHost host;
  ASSERT_TRUE(host.Create(nullptr));
  PtzLogin login;
  login.address = "127.0.0.1";
  login.user = "admin";
  login.password = "pw";
  login.port = sim.Port();
  // The channel is selected before the login, and the port is known only once the simulator has
  // started.
  host.Link()->SelectChannel(1);
  ASSERT_TRUE(host.Link()->Login(login));
  // The presets come from the device, so the menu is not built until the simulator has been asked
  // for its capabilities.
  ASSERT_TRUE(SimSaid(sim, "capability"));
  {
    MenuPanel p;
    p.panel->SetPtzControl(host.Link());
    p.panel->SetPtzMode(true);
    const std::string tree = p.Click();
    EXPECT_NE(tree.find("Goto Preset[Door|Gate]"), std::string::npos) << tree;
    p.prompter.PushMenuPath("Goto Preset/Gate");
    p.Click();
    p.link->Pump([&](UINT m, WPARAM w, LPARAM l) { p.panel->ProcessWindowMessage(m, w, l); });
    // Gate is the second entry in the menu but preset 3 on the device; the request must carry the
    // preset's number.
    EXPECT_TRUE(SimSaid(sim, "go to preset 3"));
    // The panel lets go of the control before the host destroys it below.
    p.panel->SetPtzControl(nullptr);
  }
  host.Destroy();
}

TEST_F(PanelPtzHostTest, OnlyAnInProcessServerByAbsolutePathIsCreated) {
  using plat::registry::Tree;
  const std::string server = plat::com::InprocServerKey(CLSID_VORNPTZCtrl);
  CPanelPtzHost host;
  // A library named without its folder would be looked for where the loader chooses.
  ASSERT_EQ(plat::registry::SetString(Tree::LocalMachine, server, "", "libvornptz.so"), ERROR_SUCCESS);
  EXPECT_FALSE(host.Create(nullptr));
  EXPECT_EQ(host.Link(), nullptr);
  // Registered out of process only.
  ASSERT_EQ(plat::registry::DeleteKey(Tree::LocalMachine, server, plat::registry::Subkeys::DeleteToo), ERROR_SUCCESS);
  // The in-process key was deleted first, so the refusal now comes from the out-of-process
  // registration alone and not from the relative path tried before.
  const std::string local = "SOFTWARE\\Classes\\CLSID\\" + plat::com::GuidToString(CLSID_VORNPTZCtrl) + "\\LocalServer32";
  ASSERT_EQ(plat::registry::SetString(Tree::LocalMachine, local, "", "/usr/bin/true"), ERROR_SUCCESS);
  EXPECT_FALSE(host.Create(nullptr));
  EXPECT_EQ(host.Dispatch(), nullptr);
}

}  // namespace
}  // namespace vorn::viewer::test
