#pragma once
// Outgoing interfaces: a container object offers one connection point per
// event interface; hosts Advise their sinks on it and get a cookie back.
//
// Sinks are kept in a list guarded by the point's lock. Firing walks a
// snapshot taken under that lock and calls each sink with the lock released,
// so a sink may Advise or Unadvise (itself or another sink) from inside an
// event: a sink unadvised during a fire is not called after that, and one
// advised during a fire is first called by the next fire. All calls are safe
// from any thread.
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

class IConnectionPointContainer;

struct CONNECTDATA {
  IUnknown* pUnk;  // with a reference for whoever received it
  DWORD dwCookie;
};

// Lists the connections of a point as they were when the list was made.
class IEnumConnections : public IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{B196B287-BAB4-101A-B69C-00AA00341D07}");
  // Fills up to `count` entries; S_FALSE when fewer were left. fetched may be
  // null only when count is 1.
  virtual HRESULT Next(ULONG count, CONNECTDATA* connections, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;  // S_FALSE past the end
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumConnections** copy) = 0;
};

class IConnectionPoint : public IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{B196B286-BAB4-101A-B69C-00AA00341D07}");
  virtual HRESULT GetConnectionInterface(IID* iid) = 0;
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
  // The point keeps a reference on the sink (its interface of the point's IID)
  // until Unadvise. E_POINTER for a null sink or cookie,
  // CONNECT_E_CANNOTCONNECT when the sink lacks the interface.
  virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
  // CONNECT_E_NOCONNECTION for a cookie that is not (or no longer) advised.
  virtual HRESULT Unadvise(DWORD cookie) = 0;
  virtual HRESULT EnumConnections(IEnumConnections** connections) = 0;
};

class IConnectionPointContainer : public IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{B196B284-BAB4-101A-B69C-00AA00341D07}");
  // CONNECT_E_NOCONNECTION (and *point null) when no point has that IID.
  virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;
};

inline constexpr IID IID_IConnectionPoint = IConnectionPoint::kIid;
inline constexpr IID IID_IConnectionPointContainer = IConnectionPointContainer::kIid;
inline constexpr IID IID_IEnumConnections = IEnumConnections::kIid;

namespace plat::com {

// One connection point, embedded in its container object (usually as a
// member). Its AddRef and Release count on the container, so a host holding
// the point keeps the container alive.
class ConnectionPoint final : public IConnectionPoint {
 public:
  ConnectionPoint(IConnectionPointContainer* container, const IID& iid) : container_(container), iid_(iid) {}
  ~ConnectionPoint() = default;  // releases every sink still advised
  ConnectionPoint(const ConnectionPoint&) = delete;
  ConnectionPoint& operator=(const ConnectionPoint&) = delete;

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override { return container_->AddRef(); }
  ULONG Release() override { return container_->Release(); }
  HRESULT GetConnectionInterface(IID* iid) override;
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT Unadvise(DWORD cookie) override;
  HRESULT EnumConnections(IEnumConnections** connections) override;

  const IID& Iid() const { return iid_; }

  struct Connection {
    DWORD cookie;
    ComPtr<IUnknown> sink;  // the sink's interface of the point's IID
  };
  std::vector<Connection> Snapshot() const;
  size_t Count() const;
  // Drops every sink (for the container's teardown).
  void UnadviseAll();

  // Calls fn(I*) for each sink advised when the call starts that is still
  // advised when its turn comes, in the order of advising. I must be the
  // interface of the point's IID. fn runs without the point's lock.
  template <class I, class Fn>
  void ForEachSink(Fn&& fn) const {
    for (const Connection& c : Snapshot())
      if (IsAdvised(c.cookie)) fn(static_cast<I*>(c.sink.Get()));
  }

  // Fires an event of a dispatch interface: Invoke(id, DISPATCH_METHOD) on
  // each sink with its own fresh copy of `args` (natural order; packed in
  // reverse as automation passes them). *lastResult, when given, receives the
  // result of the last sink called (empty when none was). Returns the last
  // Invoke's HRESULT (S_OK when no sink is advised), or E_OUTOFMEMORY when
  // the arguments could not be copied (that sink is skipped).
  HRESULT FireDispatch(DISPID id, std::span<const Variant> args, Variant* lastResult = nullptr) const;

 private:
  bool IsAdvised(DWORD cookie) const;

  IConnectionPointContainer* const container_;
  const IID iid_;
  mutable std::mutex lock_;
  std::vector<Connection> connections_;  // guarded by lock_
  DWORD nextCookie_ = 1;                 // guarded by lock_; 0 is never a cookie
};

// FindConnectionPoint for a container that holds `points`.
HRESULT FindConnectionPointIn(std::span<ConnectionPoint* const> points, REFIID iid, IConnectionPoint** point);

}  // namespace plat::com
