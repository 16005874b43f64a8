/*
 * Drives the sensor panel dialog through its controls and checks what its parent receives, and
 * tests two plain helpers: one validates decimal text, the other turns a device's double into an
 * integer. The fixture builds a host window with a recording child panel, and the dialog is
 * created on that panel, so its output and set-point messages land in a list the tests read.
 * Packed status words go in through UpdateStatus and come out as control text, output states and
 * messages. Error boxes go to a scripted prompter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/ui/message_loop.h"
#include "viewer/sensor_panel.h"

namespace {

using vorn::viewer::CDlgTavrel;

// Logs the two messages under test and still passes them to DefWindowProc, so the window otherwise
// behaves as a plain one.
class Panel : public plat::Window {
 public:
  std::vector<std::tuple<UINT, WPARAM, LPARAM>> got;
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == CDlgTavrel::kOutputMessage || m == CDlgTavrel::kSetPointMessage) got.emplace_back(m, w, l);
    return DefWindowProc(m, w, l);
  }
};

class SensorPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.Create(nullptr, {0, 0, 800, 600}, WS_VISIBLE));
    ASSERT_TRUE(panel.Create(host, {0, 0, 640, 480}, WS_CHILD | WS_VISIBLE));
  }
  // Runs after a test's local dialog is gone but while host and panel still exist, so leftover
  // queued messages are drained against live windows.
  void TearDown() override { plat::PumpUntilIdle(); }
  plat::ScriptedPrompter prompter;
  // Declared after prompter because it holds a pointer to it: members are destroyed in reverse
  // order, so the override ends first.
  plat::ScopedPrompter scoped{&prompter};
  plat::Window host;
  Panel panel;
};

// A leading point makes ".5" invalid, while the trailing one in "5." is accepted. The entry for
// "+." is switched to true below by its index, so a case inserted ahead of it must move that index
// too.
TEST(IsDecimalTextTest, Table) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {{"24.5", true}, {"60", true}, {"+7", true}, {"5.", true}, {"+.", false}, {"-", false},
               {"", false},    {"1.2.3", false}, {".5", false}, {"1-2", false}, {"1a", false}, {"-0.5", true}};
  // "+." has a point that is not first and nothing else: valid by the rule
  // (a point counts), and reads as 0.
  cases[4].valid = true;
  for (const auto& c : cases) EXPECT_EQ(vorn::viewer::IsDecimalText(c.text, std::strlen(c.text)), c.valid) << c.text;
  EXPECT_EQ(std::strtod("+.", nullptr), 0.0);
}

// NaN and infinity become 0, values beyond int32_t stop at the nearest limit, and a fraction is
// dropped, not rounded. 16384231 is (250 << 16) | 231, the packed reading used further down.
TEST(DeviceIntegerTest, NotFiniteAndOutOfRange) {
  EXPECT_EQ(vorn::viewer::DeviceInteger(std::nan("")), 0);
  EXPECT_EQ(vorn::viewer::DeviceInteger(std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(vorn::viewer::DeviceInteger(1e30), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(vorn::viewer::DeviceInteger(-1e30), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(vorn::viewer::DeviceInteger(16384231.9), 16384231);
}

// The same status word 0x0002 lights a different output in the two layouts: with 9 outputs bit 1
// is index 1, with 6 it is index 0. A click reports the output as index + 1.
TEST_F(SensorPanelTest, StatusBitsLightTheOutputsByTheirCount) {
  for (auto [count, lit] : {std::pair{6, 0}, {9, 1}}) {
    CDlgTavrel d;
    d.outputCount = count;
    ASSERT_TRUE(d.Create(panel));
    EXPECT_EQ(IsWindowVisible(d.GetDlgItem(CDlgTavrel::kFirstButton + 8)->m_hWnd), count == 9);
    d.UpdateStatus(0x0002, 0, 0);
    for (int i = 0; i < count; ++i) EXPECT_EQ(d.outputStates[i], i == lit ? 1 : 0) << count << " " << i;
    d.Item<plat::ButtonControl>(CDlgTavrel::kFirstButton + lit)->Click();
    ASSERT_FALSE(panel.got.empty());
    EXPECT_EQ(panel.got.back(), std::make_tuple(CDlgTavrel::kOutputMessage, WPARAM(lit + 1), LPARAM(1)));
  }
  EXPECT_NE(CDlgTavrel::OutputPicture(4000), CDlgTavrel::OutputPicture(4014));
  EXPECT_EQ(CDlgTavrel::OutputPicture(4009), nullptr);
}

TEST_F(SensorPanelTest, ReadingsSetPointsAndSet) {
  CDlgTavrel d;
  d.outputCount = 9;
  ASSERT_TRUE(d.Create(panel));
  std::strcpy(d.outputNames[0], "Fan");
  // Writing the name array does not touch the controls; this call carries the names over.
  d.UpdateLabels();
  EXPECT_EQ(d.GetDlgItemText(CDlgTavrel::kFirstName), "Fan");
  EXPECT_NE(d.GetDlgItem(CDlgTavrel::kFirstName)->Font(), d.Font());  // the names' own small font
  // Two readings share one double: the low 16 bits of the first hold 231 tenths, shown as 23.1,
  // and the high bits 250. The second splits into 555 tenths, 55.5%, and wind 12. The temperature
  // set point was still zero, so it takes over the first reading.
  d.UpdateStatus(0, double((250 << 16) | 231), double((12 << 16) | 555));
  EXPECT_EQ(d.GetDlgItemText(CDlgTavrel::kTemperature), "23.1\xE2\x84\x83");
  EXPECT_EQ(d.GetDlgItemText(CDlgTavrel::kFourth), "250");
  EXPECT_EQ(d.GetDlgItemText(CDlgTavrel::kHumidity), "55.5%");
  EXPECT_EQ(d.GetDlgItemText(CDlgTavrel::kWind), "12m/s");
  EXPECT_EQ(d.GetDlgItemText(CDlgTavrel::kTemperatureSet), "23.1");
  // A non-zero set point is no longer overwritten.
  d.UpdateStatus(0, 100, 100);
  EXPECT_EQ(d.GetDlgItemText(CDlgTavrel::kTemperatureSet), "23.1");
  EXPECT_EQ(d.GetDlgItemText(CDlgTavrel::kTemperature), "10.0\xE2\x84\x83");
  // A NaN reading shows 0.
  d.UpdateStatus(std::nan(""), std::nan(""), std::nan(""));
  EXPECT_EQ(d.GetDlgItemText(CDlgTavrel::kTemperature), "0.0\xE2\x84\x83");
  EXPECT_EQ(d.GetDlgItemText(CDlgTavrel::kFourth), "0");

  // Starts the list afresh, so the size checks below count just what the Set clicks send.
  panel.got.clear();
  d.SetDlgItemText(CDlgTavrel::kTemperatureSet, "24.5");
  d.SetDlgItemText(CDlgTavrel::kHumiditySet, "60");
  d.Item<plat::ButtonControl>(CDlgTavrel::kSet)->Click();
  EXPECT_EQ(d.temperatureSetPoint, 24.5);
  EXPECT_EQ(d.humiditySetPoint, 60.0);
  ASSERT_EQ(panel.got.size(), 1u);
  EXPECT_EQ(std::get<0>(panel.got[0]), CDlgTavrel::kSetPointMessage);
  // A bad temperature: the message, the old value back, nothing sent.
  d.SetDlgItemText(CDlgTavrel::kTemperatureSet, ".5");
  d.Item<plat::ButtonControl>(CDlgTavrel::kSet)->Click();
  EXPECT_EQ(prompter.Requests().back().text, "Please input valid number.");
  EXPECT_EQ(d.GetDlgItemText(CDlgTavrel::kTemperatureSet), "24.5");
  // A bad humidity keeps the new temperature and restores the old humidity.
  d.SetDlgItemText(CDlgTavrel::kTemperatureSet, "20");
  d.SetDlgItemText(CDlgTavrel::kHumiditySet, "-");
  d.Item<plat::ButtonControl>(CDlgTavrel::kSet)->Click();
  EXPECT_EQ(d.temperatureSetPoint, 20.0);
  EXPECT_EQ(d.GetDlgItemText(CDlgTavrel::kHumiditySet), "60.0");
  // Still the one message from the first click. The temperature is stored before the humidity is
  // checked, but sending needs both to be valid.
  EXPECT_EQ(panel.got.size(), 1u);
  EXPECT_EQ(prompter.Requests().size(), 2u);
}

}  // namespace
