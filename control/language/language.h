#pragma once
// Language resources: the process-wide current language, the language
// libraries by language id, and the string loader every menu, caption and
// message of the control goes through. All functions are safe from any
// thread.
#include <string>

#include "control/language/language_module.h"
#include "platform/base/types.h"

// put_Language/get_Language; 0x0409 at start.
void SetCurrentLanguage(SHORT languageId);
SHORT GetCurrentLanguage();

// File name of the library for a language id ("SDKMonResKor.lang"), or null
// for a language without one.
const char* LanguageLibraryName(SHORT languageId);

// Folder of the language libraries, without a trailing "/": the folder of
// the default value of HKEY_LOCAL_MACHINE
// "SOFTWARE\Classes\CLSID\{4E14C449-A61A-4BF7-8082-65A91298A6D8}\InprocServer32"
// when it names one, else the folder of the control library itself.
std::string LanguageFolder();

// The library of the language, looked up afresh at every call: loaded on
// first use and kept (a file changed on disk is loaded again), or the
// control's own texts when the language has none, its file is missing or is
// not well formed. Never null; the result lives as long as the process.
const LanguageModule* GetLanguageModule(SHORT languageId);

// LoadString from the current language's module (see LanguageModule).
int LoadResString(UINT id, char* buffer, int size);
// The same text as a string (up to 1,023 bytes); empty for an unknown id.
std::string LoadResText(UINT id);
