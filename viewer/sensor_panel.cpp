#include "viewer/sensor_panel.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>

#include "platform/ui/message_loop.h"
#include "record/panel_snapshot.h"

namespace vorn::viewer {
namespace {

using plat::ControlClass;

plat::DialogTemplate SensorTemplate() {
  plat::DialogTemplate t;
  t.id = CDlgTavrel::kTemplate;
  t.child = true;
  t.size = {235, 37};
  t.face = "Arial";
  t.items.push_back({248, ControlClass::Static, "", {0, 0, 235, 37}, WS_VISIBLE | SS_ETCHEDFRAME});
  for (int i = 0; i < 9; ++i) {
    const LONG x = 2 + i * 15;
    const std::string n = std::to_string(i + 1);
    t.items.push_back({CDlgTavrel::kFirstButton + i, ControlClass::Button, n, {x, 3, x + 14, 19},
                       WS_VISIBLE | WS_TABSTOP | BS_BITMAP});
    t.items.push_back({CDlgTavrel::kFirstName + i, ControlClass::Static, n, {x, 21, x + 14, 29}, WS_VISIBLE | SS_CENTER});
  }
  const DWORD v = WS_VISIBLE;
  t.items.insert(t.items.end(), {
      {CDlgTavrel::kTemperature, ControlClass::Static, "", {138, 3, 170, 11}, v},
      {CDlgTavrel::kTemperatureSet, ControlClass::Edit, "", {172, 2, 198, 12}, v | WS_TABSTOP},
      {CDlgTavrel::kHumidity, ControlClass::Static, "100%", {138, 13, 170, 21}, v},
      {CDlgTavrel::kHumiditySet, ControlClass::Edit, "", {172, 13, 198, 23}, v | WS_TABSTOP},
      {CDlgTavrel::kSet, ControlClass::Button, "Set", {200, 2, 232, 23}, v | WS_TABSTOP},
      {CDlgTavrel::kWind, ControlClass::Static, "250m/s", {138, 25, 180, 33}, v},
      {CDlgTavrel::kFourth, ControlClass::Static, "250", {182, 25, 232, 33}, v},
      {249, ControlClass::Static, "", {0, 0, 1, 1}, 0},
  });
  return t;
}

// A round lamp with the output's number: green when on, grey when off.
HBITMAP MakePicture(int number, bool on) {
  constexpr int kSize = 20;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = kSize;
  bi.bmiHeader.biHeight = -kSize;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateDIBSection(dc, &bi, 0, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT all{0, 0, kSize, kSize};
  HBRUSH face = CreateSolidBrush(kDialogFaceColor);
  FillRect(dc, &all, face);
  DeleteObject(face);
  HBRUSH lamp = CreateSolidBrush(on ? 0x0030C030 : 0x00808080);
  HPEN rim = CreatePen(PS_SOLID, 1, on ? 0x00106010 : 0x00404040);
  HGDIOBJ oldBrush = SelectObject(dc, lamp);
  HGDIOBJ oldPen = SelectObject(dc, rim);
  Ellipse(dc, 1, 1, kSize - 1, kSize - 1);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(rim);
  DeleteObject(lamp);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, on ? 0x00FFFFFF : 0x00202020);
  const std::string text = std::to_string(number);
  DrawTextA(dc, text.c_str(), -1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, old);
  DeleteDC(dc);
  return bmp;
}

std::string Format1(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

}  // namespace

bool IsDecimalText(const char* text, size_t length) {
  bool point = false, any = false;
  for (size_t i = 0; i < length && text[i]; ++i) {
    const char c = text[i];
    if (c == '+' || c == '-') {
      if (i != 0) return false;
    } else if (c == '.') {
      if (point || i == 0) return false;
      point = true;
      any = true;
    } else if (c >= '0' && c <= '9') {
      any = true;
    } else {
      return false;
    }
  }
  return any;
}

int32_t DeviceInteger(double v) {
  if (!std::isfinite(v)) return 0;
  if (v <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (v >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return int32_t(v);
}

HBITMAP CDlgTavrel::OutputPicture(int id) {
  const bool on = id >= 4000 && id <= 4008, off = id >= 4014 && id <= 4022;
  if (!on && !off) return nullptr;
  static std::mutex m;
  static std::map<int, HBITMAP> made;
  std::lock_guard lock(m);
  HBITMAP& b = made[id];
  if (!b) b = MakePicture(on ? id - 4000 + 1 : id - 4014 + 1, on);
  return b;
}

CDlgTavrel::CDlgTavrel() : CDialog(SensorTemplate()) {}

CDlgTavrel::~CDlgTavrel() {
  if (m_hWnd) DestroyWindow();
  if (labelFont_) DeleteObject(labelFont_);
}

void CDlgTavrel::ShowPicture(int i, bool on) {
  if (plat::Control* b = GetDlgItem(kFirstButton + i))
    SendMessage(b->m_hWnd, BM_SETIMAGE, 0, LPARAM(OutputPicture(on ? 4000 + i : 4014 + i)));
}

BOOL CDlgTavrel::OnInitDialog() {
  CDialog::OnInitDialog();
  for (int i = 0; i < 9; ++i) {
    if (i < outputCount) ShowPicture(i, false);
    else ShowWindow(GetDlgItem(kFirstButton + i)->m_hWnd, SW_HIDE);
  }
  labelFont_ = CreateFontA(-8, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                           "\xEB\xA7\x91\xEC\x9D\x80 \xEA\xB3\xA0\xEB\x94\x95");  // 맑은 고딕
  for (int i = 0; i < 9; ++i) GetDlgItem(kFirstName + i)->SetFont(labelFont_);
  return TRUE;
}

void CDlgTavrel::UpdateLabels() {
  for (int i = 0; i < 9; ++i) {
    char name[33] = {};
    std::memcpy(name, outputNames[i], 32);
    SetDlgItemText(kFirstName + i, name);
  }
}

void CDlgTavrel::UpdateStatus(double bits, double value1, double value2) {
  const auto word = uint16_t(uint32_t(DeviceInteger(bits)));
  for (int i = 0; i < outputCount && i < 9; ++i) {
    const int bit = outputCount == 6 ? i + 1 : i;
    const bool on = (word >> bit) & 1;
    outputStates[i] = on ? 1 : 0;
    ShowPicture(i, on);
  }
  if (outputCount != 9) return;
  const auto a = uint32_t(DeviceInteger(value1)), b = uint32_t(DeviceInteger(value2));
  const double temperature = (a & 0xFFFF) / 10.0, humidity = (b & 0xFFFF) / 10.0;
  const int wind = int((b >> 16) & 0xFFFF), fourth = int((a >> 16) & 0xFFFF);
  if (temperatureSetPoint == 0.0) {
    temperatureSetPoint = temperature;
    SetDlgItemText(kTemperatureSet, Format1(temperature));
  }
  if (humiditySetPoint == 0.0) {
    humiditySetPoint = humidity;
    SetDlgItemText(kHumiditySet, Format1(humidity));
  }
  SetDlgItemText(kTemperature, Format1(temperature) + "\xE2\x84\x83");  // ℃
  SetDlgItemText(kHumidity, Format1(humidity) + "%");
  SetDlgItemText(kWind, std::to_string(wind) + "m/s");
  SetDlgItemText(kFourth, std::to_string(fourth));
  lastStatus = bits;
}

bool CDlgTavrel::OnCommand(int id, WORD code, HWND from) {
  if (code == BN_CLICKED && id >= kFirstButton && id < kFirstButton + 9) {
    const int k = id - kFirstButton;
    if (HWND parent = GetParent(m_hWnd)) SendMessage(parent, kOutputMessage, WPARAM(k + 1), LPARAM(outputStates[k]));
    return true;
  }
  if (code == BN_CLICKED && id == kSet) {
    const auto invalid = [&](int edit, double keep) {
      const std::string text = record::LanguageText(374, "Please input valid number.");
      MessageBoxA(m_hWnd, text.c_str(), "", MB_OK);
      SetDlgItemText(edit, Format1(keep));
    };
    const std::string t = GetDlgItemText(kTemperatureSet);
    if (!IsDecimalText(t.c_str(), t.size())) {
      invalid(kTemperatureSet, temperatureSetPoint);
      return true;
    }
    temperatureSetPoint = std::strtod(t.c_str(), nullptr);
    const std::string h = GetDlgItemText(kHumiditySet);
    if (!IsDecimalText(h.c_str(), h.size())) {
      invalid(kHumiditySet, humiditySetPoint);
      return true;
    }
    humiditySetPoint = std::strtod(h.c_str(), nullptr);
    if (HWND parent = GetParent(m_hWnd)) SendMessage(parent, kSetPointMessage, 0, 0);
    return true;
  }
  return CDialog::OnCommand(id, code, from);
}

}  // namespace vorn::viewer
