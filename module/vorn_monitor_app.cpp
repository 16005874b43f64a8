#include "module/vorn_monitor_app.h"

#include "automation/monitor_ctrl_tables.h"
#include "control/vorn_monitor_ctrl.h"
#include "module/vorn_monitor_module.h"
#include "platform/com/class_factory.h"

namespace {

// The classes a host may create. The data objects of the automation interface
// are made by the control itself and are not listed.
const plat::com::ClassEntry kObjectMap[] = {
    {&vorn::CLSID_VORNMonitorCtrl, &plat::com::CreateObject<CVORNMonitorCtrl>},
};

}  // namespace

CVORNMonitorApp theApp;

BOOL CVORNMonitorApp::InitInstance() {
  plat::com::CoInitializeEx(nullptr, 0);
  _Module.Init(kObjectMap, &theApp, &vorn::LIBID_VORNMONITORLib);
  return TRUE;
}

int CVORNMonitorApp::ExitInstance() {
  _Module.Term();
  return 0;
}
