#pragma once
// Run-time tables of the optional decoder libraries. Each loader takes the
// absolute path of a file in the installation folder; a bare, relative or
// ".."-holding name is refused before anything is loaded.
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

#include "imports/codecs/codec_api.h"
#include "platform/base/library.h"

namespace vorn::decode {

enum class LoadStatus {
  Loaded,        // every entry point bound
  Incomplete,    // the library loaded, some entry points are missing (left null)
  NotFound,      // the file could not be loaded
  RefusedName,   // not an absolute path, or it holds ".."
};

struct ZideTable {
  std::shared_ptr<plat::Library> handle;
  decompress601_open_t open = nullptr;
  decompress601_close_t close = nullptr;
  decompress601_ex_t decode = nullptr;
};
struct IppTable {
  std::shared_ptr<plat::Library> handle;
  CreateIPPDecoder_t create = nullptr;
  DeleteIPPDecoder_t remove = nullptr;
  IppInit_t init = nullptr;
  IppDecodingImage_t jpeg = nullptr;
  IppDecodingImage_t mpeg4 = nullptr;
  IppDecodingImage_t h264 = nullptr;
  IppInitAudioInfo_t initAudio = nullptr;
  IppDecodingAudio_t aac = nullptr;
};
struct SdTable {
  std::shared_ptr<plat::Library> handle;
  GetIOpen264SD_t get = nullptr;
  DeleteIOpen264SD_t remove = nullptr;
};
struct VoiceTable {
  std::shared_ptr<plat::Library> handle;
  HI_VOICE_DecodeFrame_t decodeFrame = nullptr;
  HI_VOICE_DecReset_t decReset = nullptr;
  HI_VOICE_EncodeFrame_t encodeFrame = nullptr;  // the microphone's encoder
  HI_VOICE_EncReset_t encReset = nullptr;
};
struct ClientTable {
  std::shared_ptr<plat::Library> handle;
  CLIENT_Init_t init = nullptr;
  CLIENT_Cleanup_t cleanup = nullptr;
  CLIENT_LoginEx2_t login = nullptr;
  CLIENT_Logout_t logout = nullptr;
  CLIENT_ExtPTZControlEx_t ptz = nullptr;
};

// File names in the installation folder; IPP row 0 is "libIPPDecoder5.so",
// row 1 "libIPPDecoder.so".
extern const char* const kZideFile;
extern const char* const kIppFiles[2];
extern const char* const kSdFile;
extern const char* const kVoiceFile;
extern const char* const kClientFile;

// The process-wide tables. Copies are snapshots: a copy keeps its library
// loaded while it is used, also across UnloadOptionalLibraries.
LoadStatus LoadZideLibrary(const std::string& path);
LoadStatus LoadIppLibrary(int row, const std::string& path);
LoadStatus LoadSdLibrary(const std::string& path);
LoadStatus LoadVoiceLibrary(const std::string& path);
LoadStatus LoadClientLibrary(const std::string& path);
ZideTable Zide();
IppTable Ipp(int row);
SdTable Sd();
VoiceTable Voice();
ClientTable Client();
// Frees every optional library (the client library after its cleanup call).
void UnloadOptionalLibraries();

// Loads, once, the decoders' standard files from `folder` when they are not
// loaded yet (the decoding paths' linked libraries).
void EnsureOptionalLibraries(const std::string& folder);

}  // namespace vorn::decode
