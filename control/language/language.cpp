/*
 * Turns a string id into text in the current language. A load reads the language id, maps it to a
 * file name, joins that to the language folder and asks a cache keyed by path for the parsed
 * module. An id without a file name, a missing file and a refused file all end at the built-in
 * texts. The cache is shared between threads under one mutex, while the current language is a
 * separate atomic.
 */
#include "control/language/language.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "control/services/s_registry.h"
#include "platform/base/debug.h"
#include "platform/base/file.h"
#include "platform/base/library.h"
#include "platform/registry/atomic_file.h"

namespace {

std::atomic<SHORT> g_currentLanguage{0x0409};

constexpr char kLanguageServerKey[] =
    "SOFTWARE\\Classes\\CLSID\\{4E14C449-A61A-4BF7-8082-65A91298A6D8}\\InprocServer32";

struct LoadedFile {
  plat::registry::FileStamp stamp;
  const LanguageModule* module = nullptr;  // null: the file was refused
};

// Every module ever loaded stays alive, since callers keep the pointers.
struct LanguageCache {
  std::mutex m;
  std::unordered_map<std::string, LoadedFile> byPath;   // guarded by m
  std::vector<std::unique_ptr<LanguageModule>> loaded;  // guarded by m
};

// Allocated once and never deleted, so the modules also outlive static destruction at exit.
LanguageCache& Cache() {
  static auto* cache = new LanguageCache;
  return *cache;
}

}  // namespace

void SetCurrentLanguage(SHORT languageId) { g_currentLanguage.store(languageId); }
SHORT GetCurrentLanguage() { return g_currentLanguage.load(); }

const char* LanguageLibraryName(SHORT languageId) {
  switch (uint16_t(languageId)) {
    case 0x0404: return "SDKMonResChinese.lang";
    case 0x0405: return "SDKMonResCesky.lang";
    case 0x040A:
    case 0x0C0A: return "SDKMonResSpanish.lang";
    case 0x0411: return "SDKMonResJapan.lang";
    case 0x0412: return "SDKMonResKor.lang";
    case 0x0419: return "SDKMonResRussian.lang";
    case 0x041F: return "SDKMonResTurkish.lang";
    case 0x0804: return "SDKMonResSimpChinese.lang";
    case 0x0816: return "SDKMonResPortu.lang";
    default: return nullptr;
  }
}

std::string LanguageFolder() {
  char value[1024];
  CSRegistry registry;
  if (registry.QueryValueType(HKEY_LOCAL_MACHINE, kLanguageServerKey, "", value, sizeof value) == 1) {
    std::string server(value);
    // A value of /opt/a/b.so yields /opt/a; one with no slash, or with its only slash in front,
    // falls through to the module's own folder.
    size_t slash = server.rfind('/');
    if (slash != std::string::npos && slash > 0) return server.substr(0, slash);
  }
  std::string own = plat::DirectoryOf(plat::ModulePathOf(reinterpret_cast<const void*>(&GetLanguageModule)));
  while (own.size() > 1 && own.back() == '/') own.pop_back();
  return own;
}

const LanguageModule* GetLanguageModule(SHORT languageId) {
  const char* name = LanguageLibraryName(languageId);
  if (name == nullptr) return &LanguageModule::Own();
  const std::string path = LanguageFolder() + "/" + name;
  plat::registry::FileStamp stamp;
  // A file that has disappeared gives the built-in texts even if a module from it is cached; the
  // entry stays and serves again if the same stamp returns.
  if (!plat::registry::StampOf(path, &stamp) || !stamp.exists) return &LanguageModule::Own();

  LanguageCache& cache = Cache();
  std::lock_guard<std::mutex> hold(cache.m);
  auto it = cache.byPath.find(path);
  // A refused file has an entry too, with a null module, so an unchanged bad file is not parsed
  // again for every string.
  if (it != cache.byPath.end() && it->second.stamp == stamp) {
    return it->second.module ? it->second.module : &LanguageModule::Own();
  }
  std::string text, error;
  LoadedFile entry;
  if (plat::registry::ReadFileWithStamp(path, &text, &entry.stamp) == plat::registry::ReadResult::Read) {
    if (auto module = LanguageModule::Parse(text, &error)) {
      entry.module = module.get();
      cache.loaded.push_back(std::move(module));
    } else {
      OutputDebugStringA(("language library " + path + " refused, " + error + "\n").c_str());
    }
  }
  cache.byPath[path] = entry;
  return entry.module ? entry.module : &LanguageModule::Own();
}

int LoadResString(UINT id, char* buffer, int size) {
  // The language is read once per call, so a concurrent change takes effect from the next string
  // on.
  return GetLanguageModule(GetCurrentLanguage())->LoadString(id, buffer, size);
}

std::string LoadResText(UINT id) {
  char text[1024] = {};
  LoadResString(id, text, int(sizeof text));
  return text;
}
