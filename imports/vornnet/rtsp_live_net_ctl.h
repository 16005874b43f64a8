#pragma once
// A live object served by libavformat's RTSP client (company 100): login is
// the RTSP session set-up with the connect call's credentials over TCP; each
// video packet becomes a frame record with a header built from the stream.
#include <string>

#include "imports/vornnet/vornnet.h"

class CRTSPLiveNetCtl : public CVornLiveNetCtl {
 public:
  CRTSPLiveNetCtl();
  ~CRTSPLiveNetCtl() override;

  int Login(const char* user, const char* password, int flag) override;
  int Login4RADIUS(const char* user, const char* password, const char* additionalCode, int flag) override;
  int Logout() override;
  void Disconnect() override;
  int GetStreamInfo(int channel) override;
  int Play(content_t content, unsigned char channel, int flag) override;
  int Stop(content_t content, unsigned char channel) override;
  int PlayStream(unsigned char channel, int stream) override;
  int SendAudioFrame(int channel, int length, char* data) override;

  // The URL with the credentials put in, percent-encoded (never logged).
  static std::string UrlWithCredentials(const std::string& url, const std::string& user,
                                        const std::string& password);

 private:
  void RtspSession();
  std::atomic<bool> playing_{false};
  std::atomic<int> pending_{0};  // requests the library thread still has to answer
  std::atomic<uint64_t> deadline_{0};  // steady ms at which a blocking call gives up; 0 none
  std::atomic<int> encoding_{0};
  std::atomic<int> width_{0}, height_{0};
  friend int RtspInterrupt(void* opaque);
};
