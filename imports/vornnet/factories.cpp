#include <cstring>

#include "imports/vornnet/rtsp_live_net_ctl.h"
#include "imports/vornnet/vornnet.h"

void DestroyNetObject(CNetCtrlBase* object);

namespace {
// Addresses and names are copied into fixed fields by the control; longer
// ones are refused here rather than cut short there.
bool TextOk(const char* s, size_t width) { return s != nullptr && strnlen(s, width) < width; }
}  // namespace

int CreateVornLiveNetCtl(CVornLiveNetCtl** out, const char* address, uint16_t port, const char* user,
                         const char* password, int company, short securityType) {
  if (out == nullptr) return 0;
  *out = nullptr;
  if (!TextOk(address, 128) || !TextOk(user ? user : "", 128) || !TextOk(password ? password : "", 128))
    return 0;
  const bool rtsp = company == UNIT_COMPANY_RTSP || std::strstr(address, "rtsp://") != nullptr;
  CVornLiveNetCtl* object = rtsp ? new CRTSPLiveNetCtl() : new CVornLiveNetCtl();
  object->InitEndpoint(address, port, user ? user : "", password ? password : "",
                       rtsp ? int(UNIT_COMPANY_RTSP) : company);
  object->SetSecurityType(securityType);
  *out = object;
  return 1;
}

void DestroyVornLiveNetCtl(CVornLiveNetCtl** object) {
  if (object == nullptr) return;
  DestroyNetObject(*object);
  *object = nullptr;
}

template <class T>
static int CreatePlain(T** out, const char* address, uint16_t port, const char* user, const char* password) {
  if (out == nullptr) return 0;
  *out = nullptr;
  if (!TextOk(address, 128) || !TextOk(user ? user : "", 128) || !TextOk(password ? password : "", 128))
    return 0;
  T* object = new T();
  object->InitEndpoint(address, port, user ? user : "", password ? password : "");
  *out = object;
  return 1;
}

int CreateVornControlNetCtl(CVornControlNetCtrl** out, const char* address, uint16_t port, const char* user,
                            const char* password) {
  return CreatePlain(out, address, port, user, password);
}
void DestroyVornControlNetCtl(CVornControlNetCtrl** object) {
  if (object == nullptr) return;
  DestroyNetObject(*object);
  *object = nullptr;
}
int CreateVornConfigNetCtrl(CVornConfigNetCtrl** out, const char* address, uint16_t port, const char* user,
                            const char* password) {
  return CreatePlain(out, address, port, user, password);
}
void DestroyVornConfigNetCtrl(CVornConfigNetCtrl** object) {
  if (object == nullptr) return;
  DestroyNetObject(*object);
  *object = nullptr;
}
