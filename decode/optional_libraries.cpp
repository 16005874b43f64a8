/*
 * Binds five optional decoder libraries at run time and keeps their entry points in one
 * process-wide set of tables behind a single mutex. A loader replaces its table under the lock; a
 * getter hands out a copy, whose shared handle keeps the library mapped for as long as the caller
 * needs it. EnsureOptionalLibraries is the lazy way in and covers three of the libraries.
 * UnloadOptionalLibraries empties the tables and forgets the folder, so the lazy path can run
 * again.
 */
#include "decode/optional_libraries.h"

namespace vorn::decode {

const char* const kZideFile = "libKIRODec.so";
const char* const kIppFiles[2] = {"libIPPDecoder5.so", "libIPPDecoder.so"};
const char* const kSdFile = "libOpen264SD.so";
const char* const kVoiceFile = "libVoiceEngine.so";
const char* const kClientFile = "libClientSDK.so";

namespace {

struct Tables {
  std::mutex lock;
  ZideTable zide;
  IppTable ipp[2];
  SdTable sd;
  VoiceTable voice;
  ClientTable client;
  std::string loadedFolder;  // folder EnsureOptionalLibraries last tried
};
// A function-local static is built on first use and thread-safely, so it does not depend on the
// order of static initialisation.
Tables& All() {
  static Tables tables;
  return tables;
}

// The ".." test matches anywhere in the path, so a name such as "/opt/a..b.so" is refused too.
bool SafePath(const std::string& path) {
  return !path.empty() && path[0] == '/' && path.find("..") == std::string::npos;
}

// Opens the file and binds each entry; the status tells what was missing.
template <typename Table, typename Bind>
LoadStatus Load(Table& table, const std::string& path, Bind bind) {
  // Clearing first means a failed load leaves an empty table, not the previous library's pointers.
  table = Table{};
  if (!SafePath(path)) return LoadStatus::RefusedName;
  std::shared_ptr<plat::Library> lib(plat::Library::OpenAbsolute(path));
  if (!lib) return LoadStatus::NotFound;
  bool complete = true;
  // The binder receives this lambda by value, but its captures are references, so each copy
  // updates the same `complete`. One missing name does not stop the others from being bound.
  auto get = [&](auto& slot, const char* name) {
    slot = lib->Function<std::remove_reference_t<decltype(slot)>>(name);
    complete = complete && slot != nullptr;
  };
  bind(get);
  // The handle is set for an incomplete library as well, so a non-null handle does not prove that
  // a given entry point exists.
  table.handle = lib;
  return complete ? LoadStatus::Loaded : LoadStatus::Incomplete;
}

}  // namespace

LoadStatus LoadZideLibrary(const std::string& path) {
  Tables& t = All();
  std::lock_guard<std::mutex> guard(t.lock);
  return Load(t.zide, path, [&](auto get) {
    get(t.zide.open, "decompress601_open");
    get(t.zide.close, "decompress601_close");
    get(t.zide.decode, "decompress601_ex");
  });
}

LoadStatus LoadIppLibrary(int row, const std::string& path) {
  if (row < 0 || row > 1) return LoadStatus::RefusedName;
  Tables& t = All();
  std::lock_guard<std::mutex> guard(t.lock);
  IppTable& r = t.ipp[row];
  return Load(r, path, [&](auto get) {
    get(r.create, "CreateIPPDecoder");
    get(r.remove, "DeleteIPPDecoder");
    get(r.init, "IPPDecoder_Init");
    get(r.jpeg, "IPPDecoder_JpegDecodingImage");
    get(r.mpeg4, "IPPDecoder_MPEG4DecodingImage");
    get(r.h264, "IPPDecoder_H264DecodingImage");
    get(r.initAudio, "IPPDecoder_InitAudioInfo");
    get(r.aac, "IPPDecoder_ACCDecodingAudio");
  });
}

LoadStatus LoadSdLibrary(const std::string& path) {
  Tables& t = All();
  std::lock_guard<std::mutex> guard(t.lock);
  return Load(t.sd, path, [&](auto get) {
    get(t.sd.get, "GetIOpen264SD");
    get(t.sd.remove, "DeleteIOpen264SD");
  });
}

LoadStatus LoadVoiceLibrary(const std::string& path) {
  Tables& t = All();
  std::lock_guard<std::mutex> guard(t.lock);
  return Load(t.voice, path, [&](auto get) {
    get(t.voice.decodeFrame, "HI_VOICE_DecodeFrame");
    get(t.voice.decReset, "HI_VOICE_DecReset");
    get(t.voice.encodeFrame, "HI_VOICE_EncodeFrame");
    get(t.voice.encReset, "HI_VOICE_EncReset");
  });
}

LoadStatus LoadClientLibrary(const std::string& path) {
  Tables& t = All();
  std::lock_guard<std::mutex> guard(t.lock);
  return Load(t.client, path, [&](auto get) {
    get(t.client.init, "CLIENT_Init");
    get(t.client.cleanup, "CLIENT_Cleanup");
    get(t.client.login, "CLIENT_LoginEx2");
    get(t.client.logout, "CLIENT_Logout");
    get(t.client.ptz, "CLIENT_ExtPTZControlEx");
  });
}

ZideTable Zide() {
  std::lock_guard<std::mutex> guard(All().lock);
  return All().zide;
}
IppTable Ipp(int row) {
  std::lock_guard<std::mutex> guard(All().lock);
  return row == 0 || row == 1 ? All().ipp[row] : IppTable{};
}
SdTable Sd() {
  std::lock_guard<std::mutex> guard(All().lock);
  return All().sd;
}
VoiceTable Voice() {
  std::lock_guard<std::mutex> guard(All().lock);
  return All().voice;
}
ClientTable Client() {
  std::lock_guard<std::mutex> guard(All().lock);
  return All().client;
}

void UnloadOptionalLibraries() {
  Tables& t = All();
  std::lock_guard<std::mutex> guard(t.lock);
  // Cleanup has to run while the handle still holds the library; resetting the table first could
  // unmap the function.
  if (t.client.handle && t.client.cleanup) t.client.cleanup();
  t.sd = {};
  t.zide = {};
  t.ipp[0] = {};
  t.ipp[1] = {};
  t.voice = {};
  t.client = {};
  t.loadedFolder.clear();
}

void EnsureOptionalLibraries(const std::string& folder) {
  {
    // This scope ends before the loaders run: they and the getters take the same non-recursive
    // mutex and would deadlock.
    std::lock_guard<std::mutex> guard(All().lock);
    if (folder.empty() || All().loadedFolder == folder) return;
    // Recorded before loading, so a folder with missing files is not searched again on each call.
    All().loadedFolder = folder;
  }
  // The names are appended without a separator, so `folder` must end in "/".
  if (!Zide().handle) LoadZideLibrary(folder + kZideFile);
  if (!Ipp(1).handle) LoadIppLibrary(1, folder + kIppFiles[1]);
  if (!Voice().handle) LoadVoiceLibrary(folder + kVoiceFile);
}

}  // namespace vorn::decode
