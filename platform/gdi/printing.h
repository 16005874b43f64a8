#pragma once
// Printer device contexts: pages drawn through the usual drawing calls onto
// a cairo PDF surface, kept as a file or handed to a CUPS printer.
//
// Units: in MM_LOMETRIC one logical unit is 0.1 mm and y grows upward; the
// window origin (SetWindowOrgEx) is the logical point at the printable
// area's top-left corner. Lines, rectangles, text (TextOut, with the font's
// face through fontconfig and FreeType, embedded in the PDF) and DIBs
// (StretchDIBits) are drawn; other drawing calls draw nothing on a printer.
//
// A document is written to a temporary file; EndDoc moves it to the chosen
// file or submits it to the printer, and the temporary file is removed in
// every case. A document that is aborted, or whose context is deleted while
// open, leaves nothing behind. One thread at a time per context.
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/ui/message_box.h"

struct DOCINFOA {
  int cbSize = sizeof(DOCINFOA);
  const char* lpszDocName = nullptr;  // the PDF's title and the print job's name
  const char* lpszOutput = nullptr;
  const char* lpszDatatype = nullptr;
  DWORD fwType = 0;
};
using DOCINFO = DOCINFOA;

constexpr int SP_ERROR = -1;
constexpr int MM_TEXT = 1;
constexpr int MM_LOMETRIC = 2;

// A positive job number, or SP_ERROR (not a printer context, a document
// already open, the file cannot be made, or the printer is unknown).
int StartDocA(HDC hdc, const DOCINFOA* info);
inline int StartDoc(HDC hdc, const DOCINFOA* info) { return StartDocA(hdc, info); }
int StartPage(HDC hdc);  // > 0, or SP_ERROR
int EndPage(HDC hdc);
// > 0 once the file is in place or the printer took the job; SP_ERROR
// otherwise (the document is then gone).
int EndDoc(HDC hdc);
int AbortDoc(HDC hdc);
int SetMapMode(HDC hdc, int mode);  // the previous mode; 0 on failure
BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* previous);

namespace plat {

// A printer context for `target`: a PDF file (A4, no margins) or a CUPS
// destination by name (its default media and margins; A4 when unknown).
HDC CreatePrinterDC(const PrintTarget& target);
// The print dialog through the prompter: a printer context for what was
// chosen, null when cancelled. The caller deletes it with DeleteDC.
HDC PrintDialog(HWND owner);
// Printable area of a printer context in 0.1 mm (tests); false for others.
bool PrinterPageSize(HDC hdc, int* width, int* height);

}  // namespace plat
