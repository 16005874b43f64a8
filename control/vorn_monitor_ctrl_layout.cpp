// The grid's division and its maximum.
#include <cstdio>

#include "control/vorn_monitor_ctrl.h"
#include "platform/base/debug.h"
#include "platform/base/my_lock.h"

namespace {
constexpr int kMostPanels = 144;
}  // namespace

HRESULT CVORNMonitorCtrl::SetMaxDivision(LONG nMaxDiv) {
  if (nMaxDiv < 0 || nMaxDiv > kMostPanels) return S_FALSE;
  const SHORT first = nMaxDiv > m_Division ? 4 : 1;
  m_maxDivision = nMaxDiv;
  char line[48];
  std::snprintf(line, sizeof line, "SetMaxDivision[%d]\n", first);
  OutputDebugStringA(line);
  return put_Division(first);
}

HRESULT CVORNMonitorCtrl::put_Division(SHORT newVal) {
  if (newVal < 1 || newVal > kMostPanels) return S_FALSE;
  if (newVal > m_maxDivision) SetMaxDivision(kMostPanels);
  if (newVal == 2) return S_OK;  // two panels is no layout of the grid
  char line[48];
  std::snprintf(line, sizeof line, "put_Division[%d]\n", newVal);
  OutputDebugStringA(line);
  CMyLock lock(&m_controlLock);
  if (newVal == m_Division) return S_OK;
  const int old = m_Division;
  CConnectionCore& core = Connections();
  // Panels that leave the grid stop their video; panels that come back
  // play it again with the request they had.
  for (CConnectionRecord* r = core.Head(); r; r = r->next) {
    if (newVal < old && r->monitor >= newVal && r->monitor < old && r->state.load() >= kStatePlayAsked &&
        r->state.load() <= kStatePlaying)
      core.StopChannel(r);
    else if (newVal > old && r->monitor >= old && r->monitor < newVal && r->channel > 0 && r->playSaved)
      core.PlayChannel(r, r->channel, r->savedParams, false);
  }
  if (!m_viewerManager->SetDivision(newVal)) return S_FALSE;
  m_Division = newVal;
  return S_OK;
}

HRESULT CVORNMonitorCtrl::put_IconStyle(LONG newVal) {
  if (newVal < 0 || newVal > 0xFFFF) return S_FALSE;
  m_viewerManager->SetIconStyle(uint16_t(newVal));
  return S_OK;
}
