#pragma once
// The host's event sink: every event of _IVORNMonitorCtrlEvents that reaches
// it is written as one "event NAME arg..." line, in arrival order. Events from
// worker threads are written whole, one line at a time.
#include <cstdio>
#include <mutex>
#include <span>

#include "automation/monitor_ctrl_tables.h"
#include "platform/com/dispatch.h"
#include "platform/com/unknown.h"

namespace viewer {

class EventPrinter final : public plat::com::ComObject<EventPrinter, IDispatch> {
 public:
  explicit EventPrinter(std::FILE* out, std::mutex* outputLock) : m_out(out), m_outputLock(outputLock) {}

  static std::span<const plat::com::InterfaceEntry<EventPrinter>> InterfaceTable();

  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, OLECHAR**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argError) override;

 private:
  std::FILE* m_out;
  std::mutex* m_outputLock;  // shared with whoever else writes m_out
};

}  // namespace viewer
