#include "platform/com/connection_point.h"

#include <algorithm>

namespace plat::com {

namespace {

class ConnectionList final : public ComObject<ConnectionList, IEnumConnections> {
 public:
  explicit ConnectionList(std::vector<ConnectionPoint::Connection> list, size_t position = 0)
      : list_(std::move(list)), position_(position) {}

  HRESULT Next(ULONG count, CONNECTDATA* out, ULONG* fetched) override {
    if (!out || (!fetched && count != 1)) return E_POINTER;
    ULONG n = 0;
    for (; n < count && position_ < list_.size(); ++n, ++position_) {
      out[n].pUnk = list_[position_].sink.Get();
      out[n].pUnk->AddRef();
      out[n].dwCookie = list_[position_].cookie;
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    const size_t left = list_.size() - position_;
    position_ += std::min<size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    position_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumConnections** copy) override {
    if (!copy) return E_POINTER;
    *copy = MakeObject<ConnectionList>(list_, position_).Detach();
    return S_OK;
  }

 private:
  const std::vector<ConnectionPoint::Connection> list_;
  size_t position_;
};

}  // namespace

HRESULT ConnectionPoint::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (iid != IID_IUnknown && iid != IID_IConnectionPoint) return E_NOINTERFACE;
  AddRef();
  *object = static_cast<IConnectionPoint*>(this);
  return S_OK;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = iid_;
  return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (!container) return E_POINTER;
  container_->AddRef();
  *container = container_;
  return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!cookie) return E_POINTER;
  *cookie = 0;
  if (!sink) return E_POINTER;
  ComPtr<IUnknown> typed;
  if (FAILED(sink->QueryInterface(iid_, typed.ReceiveVoid())) || !typed) return CONNECT_E_CANNOTCONNECT;
  std::lock_guard guard(lock_);
  if (nextCookie_ == 0) ++nextCookie_;
  *cookie = nextCookie_++;
  connections_.push_back({*cookie, std::move(typed)});
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
  ComPtr<IUnknown> released;  // released after the lock: a sink's Release may call back
  {
    std::lock_guard guard(lock_);
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
      if (it->cookie == cookie) {
        released = std::move(it->sink);
        connections_.erase(it);
        break;
      }
    }
  }
  return released ? S_OK : CONNECT_E_NOCONNECTION;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** connections) {
  if (!connections) return E_POINTER;
  *connections = MakeObject<ConnectionList>(Snapshot()).Detach();
  return S_OK;
}

std::vector<ConnectionPoint::Connection> ConnectionPoint::Snapshot() const {
  std::lock_guard guard(lock_);
  return connections_;
}

size_t ConnectionPoint::Count() const {
  std::lock_guard guard(lock_);
  return connections_.size();
}

bool ConnectionPoint::IsAdvised(DWORD cookie) const {
  std::lock_guard guard(lock_);
  for (const Connection& c : connections_)
    if (c.cookie == cookie) return true;
  return false;
}

void ConnectionPoint::UnadviseAll() {
  std::vector<Connection> released;
  {
    std::lock_guard guard(lock_);
    released.swap(connections_);
  }
}

HRESULT ConnectionPoint::FireDispatch(DISPID id, std::span<const Variant> args, Variant* lastResult) const {
  if (lastResult) lastResult->Receive();
  HRESULT last = S_OK;
  ForEachSink<IDispatch>([&](IDispatch* sink) {
    std::vector<VARIANT> packed(args.size());
    for (VARIANT& v : packed) VariantInit(&v);
    auto clear = [&] { for (VARIANT& v : packed) VariantClear(&v); };
    for (size_t i = 0; i < args.size(); ++i) {
      if (FAILED(VariantCopy(&packed[args.size() - 1 - i], &args[i]))) {
        clear();
        last = E_OUTOFMEMORY;
        return;
      }
    }
    DISPPARAMS params;
    params.rgvarg = packed.data();
    params.cArgs = UINT(packed.size());
    Variant result;
    last = sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
    clear();
    if (lastResult) *lastResult = std::move(result);
  });
  return last;
}

HRESULT FindConnectionPointIn(std::span<ConnectionPoint* const> points, REFIID iid, IConnectionPoint** point) {
  if (!point) return E_POINTER;
  *point = nullptr;
  for (ConnectionPoint* p : points) {
    if (p->Iid() == iid) {
      p->AddRef();
      *point = p;
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

}  // namespace plat::com
