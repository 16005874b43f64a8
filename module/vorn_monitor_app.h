#pragma once
// The application object of the control's library: set up when the library
// is loaded, torn down when it is unloaded.
#include "platform/base/types.h"

class CVORNMonitorApp {
 public:
  // Initialises COM for the loading thread and the module with its object
  // map and type library.
  BOOL InitInstance();
  // Terminates the module.
  int ExitInstance();
  // Locks the application itself holds (none: the control keeps no
  // application-wide objects alive).
  LONG LockCount() const { return 0; }
};

extern CVORNMonitorApp theApp;
