#pragma once
// Sinks for both event routes that record every call, and a container that
// holds the control's event source as the control does.
#include <atomic>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "control/events/monitor_ctrl_event_source.h"
#include "platform/com/dispatch.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace events_test {

using plat::com::ComPtr;
using plat::com::InterfaceEntry;
using plat::com::Variant;

// Who was called, in order, across all sinks of one test.
struct CallLog {
  std::mutex lock;
  std::vector<std::string> calls;
  void Add(std::string call) {
    std::lock_guard guard(lock);
    calls.push_back(std::move(call));
  }
};

// What one sink saw of one call. `args` are copies in the order the sink got
// them; `raw` keeps the BSTR or interface pointer each one carried.
struct Call {
  DISPID dispid = 0;
  std::string name;  // direct sinks
  IID riid{};
  LCID locale = 0;
  WORD flags = 0;
  UINT namedArgs = 0;
  std::vector<Variant> args;
  std::vector<const void*> raw;
};

inline const void* RawPointer(const VARIANT& v) {
  if (v.vt == VT_BSTR) return v.bstrVal;
  if (v.vt == VT_DISPATCH) return v.pdispVal;
  return nullptr;
}

// IDispatch without names or type information; Invoke answers E_NOTIMPL
// unless the sink overrides it.
template <class Derived, class Interface>
class PlainDispatch : public plat::com::ComObject<Derived, Interface> {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override { *count = 0; return S_OK; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, OLECHAR**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
};

// A plain IDispatch object for interface arguments; only its count matters.
class ArgumentObject final : public PlainDispatch<ArgumentObject, IDispatch> {
 public:
  ULONG AddRef() override {
    ++addRefs;
    return PlainDispatch::AddRef();
  }
  std::atomic<int> addRefs{0};
};

// What a recording sink keeps; shared by both kinds.
class CallRecorder {
 public:
  CallRecorder(std::string label, CallLog* log) : label_(std::move(label)), log_(log) {}
  std::vector<Call> Calls() {
    std::lock_guard guard(lock_);
    return calls_;
  }
  size_t CallCount() {
    std::lock_guard guard(lock_);
    return calls_.size();
  }
  // Drops the recorded copies (and the references they hold).
  void ClearCalls() {
    std::lock_guard guard(lock_);
    calls_.clear();
  }

 protected:
  void Add(Call call) {
    {
      std::lock_guard guard(lock_);
      calls_.push_back(std::move(call));
    }
    if (log_) log_->Add(label_);
  }

 private:
  std::string label_;
  CallLog* log_;
  std::mutex lock_;
  std::vector<Call> calls_;
};

// A host's dispatch sink for _IVORNMonitorCtrlEvents.
class DispatchSink final : public PlainDispatch<DispatchSink, IDispatch>, public CallRecorder {
 public:
  DispatchSink(std::string label, CallLog* log) : CallRecorder(std::move(label), log) {}

  static std::span<const InterfaceEntry<DispatchSink>> InterfaceTable() {
    static const InterfaceEntry<DispatchSink> table[] = {
        plat::com::Entry<DispatchSink, IDispatch>(),
        {&vorn::DIID__IVORNMonitorCtrlEvents, [](DispatchSink* s) -> IUnknown* { return static_cast<IDispatch*>(s); }},
    };
    return table;
  }

  HRESULT Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                 UINT*) override {
    Call call;
    call.dispid = id;
    call.riid = riid;
    call.locale = locale;
    call.flags = flags;
    call.namedArgs = params->cNamedArgs;
    for (UINT i = 0; i < params->cArgs; ++i) {
      call.args.emplace_back(params->rgvarg[i]);
      call.raw.push_back(RawPointer(params->rgvarg[i]));
    }
    Add(std::move(call));
    if (onInvoke) onInvoke(params);
    if (result) VariantCopy(result, &answer);
    return S_OK;
  }


  Variant answer;  // what each Invoke puts in the result
  std::function<void(DISPPARAMS*)> onInvoke;

 private:
};

// A host's direct sink: IVORNMonitorCtrlEvents.
class DirectSink final : public PlainDispatch<DirectSink, IVORNMonitorCtrlEvents>, public CallRecorder {
 public:
  DirectSink(std::string label, CallLog* log) : CallRecorder(std::move(label), log) {}

  static std::span<const InterfaceEntry<DirectSink>> InterfaceTable() {
    static const InterfaceEntry<DirectSink> table[] = {
        plat::com::Entry<DirectSink, IDispatch>(),
        plat::com::Entry<DirectSink, IVORNMonitorCtrlEvents>(),
    };
    return table;
  }

#define VORN_EVENT_RECORD(name, dispid, routes, ...)                  \
  HRESULT name(VORN_EVENT_PARAMS(__VA_ARGS__)) override {             \
    return Record(#name __VA_OPT__(, ) VORN_EVENT_ARGS(__VA_ARGS__)); \
  }
  VORN_MONITOR_CTRL_EVENTS(VORN_EVENT_RECORD)
#undef VORN_EVENT_RECORD

  HRESULT answer = S_OK;
  std::function<void()> onCall;

 private:
  static Variant Value(LONG v) { return Variant(int32_t(v)); }
  static Variant Value(SHORT v) { return Variant(int16_t(v)); }
  static Variant Value(double v) { return Variant(v); }
  static Variant Value(uint64_t v) { return Variant::UI8(v); }
  static Variant Value(IDispatch* v) { return Variant(v); }
  static Variant Value(BSTR v) {
    Variant text(std::u16string_view(v ? v : u""));
    return text;
  }
  static const void* Raw(IDispatch* v) { return v; }
  static const void* Raw(BSTR v) { return v; }
  template <class T>
  static const void* Raw(T) { return nullptr; }

  template <class... A>
  HRESULT Record(const char* name, A... args) {
    Call call;
    call.name = name;
    (call.args.push_back(Value(args)), ...);
    (call.raw.push_back(Raw(args)), ...);
    Add(std::move(call));
    if (onCall) onCall();
    return answer;
  }

};

// Stands where the control will: a connection-point container that is its
// own event source. `failCopyAfter` makes the text copy number N+1 fail.
class TestControl final : public plat::com::ComObject<TestControl, IConnectionPointContainer>,
                          public CMonitorCtrlEventSource {
 public:
  TestControl() : CMonitorCtrlEventSource(this) {}
  ~TestControl() override { UnadviseAllEvents(); }

  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override { return FindEventPoint(iid, point); }

  // Advises `sink` on the point of `iid` the way a host does; the cookie.
  DWORD Advise(REFIID iid, IUnknown* sink) {
    ComPtr<IConnectionPoint> point;
    if (FAILED(FindConnectionPoint(iid, point.Receive()))) return 0;
    DWORD cookie = 0;
    point->Advise(sink, &cookie);
    return cookie;
  }
  HRESULT Unadvise(REFIID iid, DWORD cookie) {
    ComPtr<IConnectionPoint> point;
    if (FAILED(FindConnectionPoint(iid, point.Receive()))) return E_FAIL;
    return point->Unadvise(cookie);
  }

  int textCopies = 0;
  int failCopyAfter = -1;

 protected:
  BSTR CopyText(const OLECHAR* text) override {
    if (failCopyAfter >= 0 && textCopies >= failCopyAfter) return nullptr;
    ++textCopies;
    return CProxy_IVORNMonitorCtrlEvents::CopyText(text);
  }
};

}  // namespace events_test
