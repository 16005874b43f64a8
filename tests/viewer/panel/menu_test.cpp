#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "imports/vornnet/frame_header.h"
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
    if (i) out += out.empty() || out.back() == '[' ? "" : "|";
    if (v.separator) out += "-";
    else out += v.text;
    if (v.checked) out += "*";
    if (v.grayed) out += "~";
    if (v.popup) out += "[" + Flatten(v.sub) + "]";
  }
  return out;
}

// The ids of a menu tree, depth first.
void Ids(const std::vector<plat::MenuItemView>& items, std::vector<UINT>& out) {
  for (const auto& v : items) {
    if (v.popup) Ids(v.sub, out);
    else if (!v.separator) out.push_back(v.id);
  }
}

struct MenuPanel : PanelWithLink {
  plat::ScriptedPrompter prompter;
  plat::ScopedPrompter scoped{&prompter};
  explicit MenuPanel(int channel = 1, uint8_t streamLevel = 0, uint8_t byte64 = 0) {
    Move(640, 480);
    panel->SetChannel(channel);
    panel->SetState(6, 0, 0, false);
    FeedHeader(streamLevel, byte64, 1);
  }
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
    Feed(MakeFrame(parsed, std::vector<uint8_t>(64, 0)));
  }
  // Right click, cancelled: the tree shown, or "" when no menu opened.
  std::string Click() {
    const size_t before = prompter.MenuRequests().size();
    panel->ProcessWindowMessage(msg::kRButtonDown, 0, LPARAM(PackPoint(10, 10)));
    auto shown = prompter.MenuRequests();
    return shown.size() > before ? Flatten(shown.back().items) : std::string();
  }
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
  std::vector<Message> Sent(UINT m) {
    std::vector<Message> out;
    for (const auto& s : link->sent)
      if (s.msg == m) out.push_back(s);
    return out;
  }
};

const std::string kCaption =
    "Caption[Show All|Hide All|-|Channel #|Channel Name*|Time*|Event*|Speed*|Timezone|HW Decoding]";
const std::string kRates =
    "Frame Rate[30 frames/sec|15 frames/sec|10 frames/sec|8 frames/sec*|5 frames/sec|4 frames/sec|3 frames/sec|2 "
    "frames/sec|1 frames/sec]";
const std::string kResolutions = "Resolution[Auto*|TINY|QCIF|CIF|HALF|FULL]";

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
    p.panel->SetRemoteControlActive(false);
    EXPECT_EQ(p.Click(), "REC Start|Save As|Buffering|Remote Control");
  }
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
      if (id >= 33222 && id <= 33270) {
        EXPECT_LE(id, 33266u);
        ++groupItems;
      }
    }
    EXPECT_EQ(groupItems, 45);
  }
}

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
    p.FeedHeader(0, 0, c.headerChannel, c.word4);
    p.panel->SetRemoteControlActive(c.remote);
    p.panel->SetShowPopupMenu(c.popups);
    p.panel->SetStateValue(c.state);
    plat::InjectKey(c.ctrl ? WM_KEYDOWN : WM_KEYUP, VK_CONTROL, p.link->Handle());
    EXPECT_EQ(!p.Click().empty(), c.menu) << c.name;
    auto fwd = p.Sent(msg::kMouseForward);
    EXPECT_EQ(!fwd.empty(), c.forwarded) << c.name;
    if (!fwd.empty()) EXPECT_EQ(fwd[0].w, 3u) << c.name;
    if (c.name == std::string("remote control with ctrl"))
      EXPECT_NE(p.Click().find("Remote Control*"), std::string::npos);
    plat::InjectKey(WM_KEYUP, VK_CONTROL, p.link->Handle());
    plat::PumpUntilIdle();
  }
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
