// A user's picks from a playing panel's context menu on a control in a host's
// window with the simulator: a service group plays on the device and reaches
// the host once, and a stream plays on the device with the check mark
// following it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "control/vorn_monitor_ctrl.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"
#include "tests/control/connections/connection_doubles.h"
#include "tests/control/connections/host_calls.h"
#include "tests/control/window/hosted_control.h"
#include "viewer/viewer_windows.h"

namespace {

using plat::com::Variant;
namespace w = vornnet::wire;

constexpr RECT kPlace{0, 0, 400, 300};
constexpr int kKey = 1;

class MenuChoiceTest : public hosted_control::Fixture {
 public:
  void SetUp() override {
    TempRegistryFolderTest::SetUp();
    scoped_ = std::make_unique<plat::ScopedPrompter>(&prompter_);
  }
  void TearDown() override {
    StopHosted();
    scoped_.reset();
    Fixture::TearDown();
  }
  void StartPlaying(const devsim::SimConfig& config) {
    ASSERT_NO_FATAL_FAILURE(StartHosted(config, kPlace, kPlace));
    ASSERT_EQ(host_test::ConnectEx2(ctrl_.Get(), kKey, sim_.Port()), S_OK);
    ASSERT_TRUE(host_test::PumpUntil([&] { return host_test::State(ctrl_.Get(), kKey) == kStateLoggedIn; }));
    ASSERT_EQ(host_test::Play(ctrl_.Get(), kKey, 1, 5, 10), S_OK);
    ASSERT_TRUE(host_test::PumpUntil([&] { return Panel()->GetState() >= 6 && Panel()->FrameCounter() > 0; }));
  }
  vorn::viewer::CVORNViewerPanel* Panel() const { return Manager().Panel(0); }
  // A right click on panel 0 that picks `id`; the menu as it was shown.
  std::vector<plat::MenuItemView> Pick(UINT id) {
    // The menu opens over a playing picture.
    const int frames = Panel()->FrameCounter();
    EXPECT_TRUE(host_test::PumpUntil([&] { return Panel()->GetState() >= 6 && Panel()->FrameCounter() != frames; }));
    const size_t shown = prompter_.MenuRequests().size();
    prompter_.PushMenuChoice(id);
    const vorn::viewer::PanelRect r = Panel()->Rect();
    plat::MouseInput in;
    in.button = plat::MouseButton::Right;
    in.screen = {kPlace.left + r.x + 20 + shift_, kPlace.top + r.y + r.height / 2};
    shift_ += 10;  // clicks apart, so that none is a double click
    for (plat::MouseAction action : {plat::MouseAction::Down, plat::MouseAction::Up}) {
      in.action = action;
      EXPECT_TRUE(plat::InjectMouse(in));
      plat::PumpUntilIdle();
    }
    if (prompter_.MenuRequests().size() == shown) return {};
    return prompter_.MenuRequests().back().items;
  }
  // The sub-menu holding `id`, as "id" or "id*" when checked.
  static std::vector<std::string> SubMenuOf(const std::vector<plat::MenuItemView>& menu, UINT id) {
    for (const plat::MenuItemView& item : menu) {
      std::vector<std::string> out;
      bool holds = false;
      for (const plat::MenuItemView& sub : item.sub) {
        out.push_back(std::to_string(sub.id) + (sub.checked ? "*" : ""));
        holds = holds || sub.id == id;
      }
      if (holds) return out;
    }
    return {};
  }
  // `name` as each route heard it, "(arguments in order)".
  std::vector<std::string> Heard(DISPID dispid, const char* name) {
    auto text = [](const std::vector<Variant>& args) {
      std::string out = "(";
      for (size_t i = 0; i < args.size(); ++i) {
        int32_t v = 0;
        args[i].ToI4(&v);
        out += (i ? ", " : "") + std::to_string(v);
      }
      return out + ")";
    };
    std::vector<std::string> out;
    for (const auto& call : dispatch_->Calls())
      if (call.dispid == dispid) out.push_back("dispatch" + text({call.args.rbegin(), call.args.rend()}));
    for (const auto& call : direct_->Calls())
      if (call.name == name) out.push_back("direct" + text(call.args));
    return out;
  }
  // The channel bytes of each service-channel play the device received.
  std::vector<std::vector<uint8_t>> ServiceLists() {
    std::vector<std::vector<uint8_t>> out;
    for (const auto& m : host_test::Sent(sim_, w::kReqServiceChannels))
      out.emplace_back(m.begin() + 20, m.begin() + 20 + m[16]);
    return out;
  }
  // The 40-byte video request of the device's last video play.
  std::vector<uint8_t> LastPlayRequest() {
    const auto plays = host_test::Sent(sim_, w::kReqPlay);
    if (plays.empty()) return {};
    return {plays.back().begin() + 24, plays.back().begin() + 64};
  }

  plat::ScriptedPrompter prompter_;
  std::unique_ptr<plat::ScopedPrompter> scoped_;
  int shift_ = 0;
};

// Each pick hands the control its own copy of the group text: the group
// plays on the device and the host hears it once on each route.
TEST_F(MenuChoiceTest, AServiceGroupPickedFromThePanelPlaysAndReachesTheHostOnce) {
  devsim::SimConfig config = SimConfigWithAdmin();
  config.serviceChannels = 10;
  config.capabilities |= 1u << 5;
  ASSERT_NO_FATAL_FAILURE(StartPlaying(config));
  ASSERT_EQ(host_test::Call(ctrl_.Get(), u"PlayServiceChannel",
                            {Variant(int32_t(kKey)), Variant(int32_t(1)), Variant(u"4A")}),
            S_OK);
  ASSERT_TRUE(host_test::PumpUntil([&] { return ServiceLists().size() == 1; }));
  dispatch_->ClearCalls();
  direct_->ClearCalls();

  const struct {
    UINT id;
    std::vector<uint8_t> played;
    const char* heard;
  } picks[] = {
      {33223, {5, 6, 7, 8}, "(1, 4, 1)"},                      // 4B
      {33227, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "(1, 16, 0)"},  // 16, cut to the device's ten
  };
  size_t played = 1;
  for (const auto& pick : picks) {
    SCOPED_TRACE(pick.id);
    const std::vector<plat::MenuItemView> menu = Pick(pick.id);
    EXPECT_EQ(SubMenuOf(menu, 33222).size(), 6u) << "4A, 4B, 4C, 9A, 9B, 16";
    ASSERT_TRUE(host_test::PumpUntil([&] { return ServiceLists().size() == played + 1; }));
    ++played;
    EXPECT_EQ(ServiceLists().back(), pick.played);
    EXPECT_EQ(Heard(0x2C, "ServiceChannelGroupChanged"),
              (std::vector<std::string>{std::string("dispatch") + pick.heard, std::string("direct") + pick.heard}));
    dispatch_->ClearCalls();
    direct_->ClearCalls();
  }
  EXPECT_EQ(SubMenuOf(Pick(0), 33222),
            (std::vector<std::string>{"33222", "33223", "33224", "33225", "33226", "33227*"}));
}

// A stream picked from the menu plays on the device, which reports it to the
// host; the check mark moves to it, and back to Auto.
TEST_F(MenuChoiceTest, AStreamPickedFromThePanelPlaysOnTheDeviceAndTakesTheCheckMark) {
  devsim::SimConfig config = SimConfigWithAdmin();
  config.streams = {{1, 6, 25, 9, 5, false}, {2, 6, 12, 2, 3, false}};
  ASSERT_NO_FATAL_FAILURE(StartPlaying(config));
  ASSERT_TRUE(host_test::PumpUntil([&] {
    for (const auto& call : direct_->Calls())
      if (call.name == "StreamListReceived") return true;
    return false;
  }));
  dispatch_->ClearCalls();
  direct_->ClearCalls();

  EXPECT_EQ(SubMenuOf(Pick(33002), 33001), (std::vector<std::string>{"33000*", "33001", "33002"}));
  ASSERT_TRUE(host_test::PumpUntil([&] { return Heard(0x21, "PlayStreamChanged").size() == 2; }));
  EXPECT_EQ(Heard(0x21, "PlayStreamChanged"), (std::vector<std::string>{"dispatch(1, 2)", "direct(1, 2)"}));
  const std::vector<uint8_t> q = LastPlayRequest();
  ASSERT_EQ(q.size(), 40u);
  EXPECT_EQ(q[11], 12);  // stream 2's rate
  EXPECT_EQ(q[12], 2);   // its resolution code
  EXPECT_EQ(q[13], 3);   // its quality

  EXPECT_EQ(SubMenuOf(Pick(33000), 33001), (std::vector<std::string>{"33000", "33001", "33002*"}));
  ASSERT_TRUE(host_test::PumpUntil([&] { return LastPlayRequest().size() == 40 && LastPlayRequest()[13] == 0; }))
      << "the automatic choice plays";
  EXPECT_EQ(SubMenuOf(Pick(0), 33001), (std::vector<std::string>{"33000*", "33001", "33002"}));
}

}  // namespace
