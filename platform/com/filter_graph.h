#pragma once
// A small in-process stand-in for media filter graphs: filters with pins
// (direction, connection), a graph that connects and disconnects pins, item
// monikers and a running-object table of this process. Nothing flows
// through it: it holds the structure only, for code that builds graphs by
// hand. Objects are reference counted like every object of this layer; the
// stand-ins may be used from one thread at a time.
#include <string>
#include <vector>

#include "platform/com/unknown.h"

enum PIN_DIRECTION : int { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };

// Success codes of an intelligent connect that did not render everything.
constexpr HRESULT VFW_S_PARTIAL_RENDER = MakeHresult(0x00040242);
constexpr HRESULT VFW_E_ALREADY_CONNECTED = MakeHresult(0x80040204);
constexpr HRESULT VFW_E_NOT_CONNECTED = MakeHresult(0x80040209);
constexpr HRESULT VFW_E_CANNOT_CONNECT = MakeHresult(0x80040217);

struct AM_MEDIA_TYPE;  // media types are not modelled: always null

class IPin : public IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{97761CEC-AEE6-4982-AAFB-7A057BC0FEA8}");
  virtual HRESULT QueryDirection(PIN_DIRECTION* direction) = 0;
  // The connected pin with a reference for the caller; VFW_E_NOT_CONNECTED.
  virtual HRESULT ConnectedTo(IPin** pin) = 0;
};

class IEnumPins : public IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{E07958AD-0D06-4351-AC09-02C517D8DAAD}");
  // Up to `count` pins with a reference each; S_OK when all came, S_FALSE.
  virtual HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) = 0;
  virtual HRESULT Reset() = 0;
};

class IBaseFilter : public IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{0922C1C0-E32D-4B1B-8BFA-7AB70A805B1F}");
  virtual HRESULT EnumPins(IEnumPins** pins) = 0;
};

class IGraphBuilder : public IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{818B872D-189C-459B-B486-E462EDCF5A16}");
  // Connects an output pin to an input pin, inserting filters as needed.
  virtual HRESULT Connect(IPin* output, IPin* input) = 0;
  // Connects two pins directly, no filters between them.
  virtual HRESULT ConnectDirect(IPin* output, IPin* input, const AM_MEDIA_TYPE* type) = 0;
  // Breaks the connection of this one pin; S_FALSE when it had none.
  virtual HRESULT Disconnect(IPin* pin) = 0;
};

class IMoniker : public IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{FD7A9138-AA4E-4E4B-9D8A-DB1E5C307201}");
  virtual std::u16string DisplayName() const = 0;  // delimiter and item
};

class IRunningObjectTable : public IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{00B8F172-3B26-42BC-ADE6-19680EA769B5}");
  virtual HRESULT Register(DWORD flags, IUnknown* object, IMoniker* name, DWORD* cookie) = 0;
  virtual HRESULT Revoke(DWORD cookie) = 0;
};

HRESULT GetRunningObjectTable(DWORD reserved, IRunningObjectTable** table);
HRESULT CreateItemMoniker(const char16_t* delimiter, const char16_t* item, IMoniker** moniker);

namespace plat::com {

// A filter with `inputs` input pins, then `outputs` output pins.
ComPtr<IBaseFilter> MakeStandInFilter(int inputs, int outputs);
// A graph whose intelligent Connect answers `connectResult` (S_OK, a partial
// render, or a failure, which connects nothing).
ComPtr<IGraphBuilder> MakeStandInGraph(HRESULT connectResult = S_OK);
// The graph's Connect calls so far.
int ConnectCalls(IGraphBuilder* graph);
// Display names of what the running-object table holds now.
std::vector<std::u16string> RunningObjectNames();
// A pin enumeration of the filter fails with this result from now on.
void FailPinEnumeration(IBaseFilter* filter, HRESULT result);

}  // namespace plat::com
