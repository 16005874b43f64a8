/*
 * Answers the control's event calls through IDispatch and prints each as a line.
 */
#include "tools/viewer/event_printer.h"

#include "tools/viewer/script.h"

namespace viewer {

std::span<const plat::com::InterfaceEntry<EventPrinter>> EventPrinter::InterfaceTable() {
  // The events interface adds no methods of its own, so its identifier is answered with the same
  // IDispatch pointer.
  static const plat::com::InterfaceEntry<EventPrinter> table[] = {
      plat::com::Entry<EventPrinter, IDispatch>(),
      {&vorn::DIID__IVORNMonitorCtrlEvents, [](EventPrinter* p) -> IUnknown* { return static_cast<IDispatch*>(p); }},
  };
  return table;
}

HRESULT EventPrinter::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT EventPrinter::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
  const DISPPARAMS none;
  // Formatted before locking, so other writers wait only for the output itself.
  const std::string line = FormatEvent(id, params ? *params : none);
  std::lock_guard lock(*m_outputLock);
  std::fprintf(m_out, "%s\n", line.c_str());
  std::fflush(m_out);
  return S_OK;
}

}  // namespace viewer
