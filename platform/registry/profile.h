#pragma once
// Ini files with the Win32 profile-string calls (see ini_document.h for the
// syntax). The file name is used as given. Every call reads the file afresh,
// so changes by other processes are seen; a write replaces the file
// atomically under a lock shared by all writers of that file ("NAME.lock"
// beside it). All calls are safe from any thread.
#include "platform/base/types.h"

// Copies the value of section/key, else `defaultText` (null is "", trailing
// blanks dropped), into `returned`: at most size - 1 bytes, always terminated
// when size > 0. Returns the bytes copied, terminator excluded.
// A null section lists the section names, a null key the section's key names:
// each name terminated, the list ended by one more NUL; a list cut short ends
// with two NULs and returns size - 2.
// A missing or unreadable file reads as empty.
DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultText, char* returned,
                               DWORD size, const char* fileName);

// The value read as a number ("42", "-7", "0x1F"; digits up to the first
// other character, 0 when there are none); `defaultValue` when the key is
// missing or empty.
UINT GetPrivateProfileIntA(const char* section, const char* key, INT defaultValue, const char* fileName);

// Sets section/key to text, creating the file, section and key as needed; a
// null text deletes the key, a null key the whole section. FALSE when the
// file cannot be read or written, and for names or texts that would change
// the file's structure (a line break anywhere, "=" in a key or a leading "[",
// "]" in a section name); the file is then unchanged.
BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* text, const char* fileName);
