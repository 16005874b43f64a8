// Replaying a connection after a change of its parameters, and the decoding
// load its live streams cause.
#include <cstring>

#include "control/connections/connection_core.h"
#include "platform/base/my_lock.h"

// Plays a connection again with the parameters its session holds. If the resolution code belongs
// to the other address, the session is rebuilt there from a copy of those parameters; otherwise
// the existing one is asked to play. Both paths run under the control lock and restart the rate
// average.
void CConnectionCore::ReplayConnection(CConnectionRecord* r) {
  if (!r || !r->net) return;
  CMyLock lock(m_controlLock);
  const video_req_param request = r->net->GetVideoServiceParam();
  const uint8_t code = uint8_t(request.words[3]);  // byte 12: the resolution code
  const char* target = nullptr;
  // Codes below 9 belong to the alternate address, 9 and above to the main one: code 4 at the main
  // address moves, code 9 there stays. A zero word never moves the session.
  if (r->alternateAddress[0] && request.words[3] != 0) {
    const bool atAlternate = r->net->Address() == r->alternateAddress;
    if (code < 9 && !atAlternate) target = r->alternateAddress;
    else if (code >= 9 && atAlternate) target = r->address;
  }
  if (target) {
    r->net->Disconnect();
    DestroyVornLiveNetCtl(&r->net);
    CreateVornLiveNetCtl(&r->net, target, uint16_t(r->port), r->user, r->password, r->unitCompany,
                         short(r->securityType));
    if (r->net) {
      r->net->RegisterMessageCallback(2, &CConnectionCore::OnNetMessage, this);
      r->net->SetUserDefinedValue(uint32_t(r->lKey));
      r->net->SetSecurityType(r->securityType);
      r->net->SetVideoServiceParam(request);
      r->net->Login(r->user, r->password, 1);
      // The new session plays the same channel once its content table is in.
      SetAutoPlay(r, r->channel, code, int(request.words[2] >> 24));
    }
    r->SetState(kStatePlaying);
    if (!PanelLess()) m_panels->SetPanelState(r->monitor, kStatePlaying);
  } else {
    if (r->channel != kAllChannels) r->net->Play(CONTENT_VIDEO, uint8_t(r->channel), 1);
    else r->net->PlayServiceChannel(int(r->serviceChannels.size()), r->serviceChannels.data());
    // An RTSP session counts as playing at once.
    const ConnectionState next = r->unitCompany == UNIT_COMPANY_RTSP ? kStatePlaying : kStatePlayAsked;
    r->SetState(next);
    if (!PanelLess()) m_panels->SetPanelState(r->monitor, next);
  }
  r->fpsSum = 0.0;
  r->fpsCount = 0;
}

