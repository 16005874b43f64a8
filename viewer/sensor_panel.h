#pragma once
// The sensor and output strip over a panel: up to nine output buttons with
// on and off pictures, and in the nine-output form the temperature,
// humidity, wind and a fourth reading with two set points. Clicks go to the
// parent as 0x2449 (output k, its state), accepted set points as 0x2450.
#include <cstdint>
#include <string>

#include "platform/ui/dialogs/dialog.h"

namespace vorn::viewer {

class CDlgTavrel : public plat::CDialog {
 public:
  static constexpr int kTemplate = 294;
  static constexpr UINT kOutputMessage = 0x2449, kSetPointMessage = 0x2450;
  static constexpr int kFirstButton = 260, kFirstName = 278, kTemperature = 272, kTemperatureSet = 274,
                       kHumidity = 275, kHumiditySet = 276, kSet = 277, kWind = 273, kFourth = 287;
  CDlgTavrel();
  ~CDlgTavrel() override;

  double lastStatus = 0;
  double temperatureSetPoint = 0, humiditySetPoint = 0;
  int outputCount = 6;
  char outputNames[9][32] = {};
  uint8_t outputStates[9] = {};

  void UpdateLabels();
  void UpdateStatus(double bits, double value1, double value2);

  // The output pictures, drawn in code: on 4000..4008, off 4014..4022. Null
  // for any other id. The bitmaps live as long as the process.
  static HBITMAP OutputPicture(int id);

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(int id, WORD code, HWND from) override;

 private:
  void ShowPicture(int i, bool on);
  HFONT labelFont_ = nullptr;
};

// A '+' or '-' only first, one '.' never first, digits, and at least one
// digit or '.'.
bool IsDecimalText(const char* text, size_t length);
// A device's double as an integer: not finite gives 0, out of range is
// clamped.
int32_t DeviceInteger(double v);

}  // namespace vorn::viewer
