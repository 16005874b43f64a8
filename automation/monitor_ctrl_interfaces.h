/*
 * Defines two COM interfaces through which a host drives the monitor control: connections,
 * playback, recording, captions and settings. Both derive straight from IDispatch, and the second
 * follows its copy of the first's members with ones of its own, many of which take a key, lKey, as
 * first argument. A call arrives through the interface's virtual table or through IDispatch and
 * lands in the implementing class's override, or else in the default body here, which neither
 * reads nor writes its arguments. Declaration order and signatures are therefore a binary contract
 * with hosts. No state is kept here, so any call order the control needs is for the overrides to
 * enforce.
 */
#pragma once
// The control's automation interfaces. A host calls them directly or by name
// through IDispatch (the tables in monitor_ctrl_tables.h). IVORNMonitorCtrl2
// repeats every member of IVORNMonitorCtrl with the same DISPID; a class that
// implements both overrides each repeated member once, and that one body
// serves both interfaces.
//
// Every member has a default body that answers E_NOTIMPL; the control
// overrides the ones it implements, so later work fills bodies, not tables.
// All members run on the host's user-interface thread.
#include "automation/not_implemented.h"
#include "platform/base/hresult.h"
#include "platform/base/types.h"
#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

// A class that derives from both interfaces contains two IDispatch subobjects, so converting it
// directly to IDispatch* is ambiguous; the cast has to name one interface first. COM identity also
// requires QueryInterface to return the same pointer for IUnknown whichever interface the request
// came through.
class IVORNMonitorCtrl : public IDispatch {
 public:
  // The text becomes an IID during compilation, so it must be something Guid can evaluate as a
  // constant. Hosts ask for the interface by this value. A new value makes existing requests miss,
  // while changing the members under the old value lets a host call through a table laid out
  // differently from the one it was built for.
  static constexpr IID kIid = plat::com::Guid("{5C0E7A31-8D2B-4F6A-9E13-6B2D4A7C9F01}");
  // Declaration order fixes the table slots. With the seven standard IDispatch methods in slots 0
  // to 6, Connect takes slot 7 and GetIVORNPtzCtrl, the 44th member, slot 50; inserting or moving
  // a line shifts the slots after it. An override must match the parameter types exactly and
  // should be marked override, because a mismatch such as SHORT for LONG compiles as a new member
  // and leaves this default answering the host.
  virtual HRESULT Connect(BSTR IPAddr, LONG PortNum, BSTR UserID, BSTR Password) { return NotImplementedYet(); }
  virtual HRESULT Disconnect() { return NotImplementedYet(); }
  virtual HRESULT DisconnectAll() { return NotImplementedYet(); }
  // The default returns without storing anything through pVal, so a caller has to test the HRESULT
  // before it reads the value. The same holds for the other out-parameters in both interfaces.
  virtual HRESULT get_Connection(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT PlayVideo(LONG channelNum, LONG resolution, LONG FrameRate) { return NotImplementedYet(); }
  // The object is lent for the duration of the call: by COM rules an implementation that keeps the
  // pointer afterwards must AddRef it and later Release it. The parameter is a bare IDispatch*, so
  // a more specific interface has to be requested with QueryInterface, and a script can pass
  // Nothing, which arrives as null.
  virtual HRESULT PlayVideoEx(IDispatch* pIVideoTypeEx) { return NotImplementedYet(); }
  virtual HRESULT StopVideo() { return NotImplementedYet(); }
  // There is no out-parameter, so the HRESULT is all the call itself can return; a time value has
  // to reach the host by another route.
  virtual HRESULT GetCurrentServerTime() { return NotImplementedYet(); }
  // The answer goes through retVal and the outcome through the HRESULT, and the two must be kept
  // apart: the default's failure code says nothing about the channel, whereas a success code with
  // 0 stored is an actual answer.
  virtual HRESULT IsVideoAvailable(LONG ChannelNumber, LONG* retVal) { return NotImplementedYet(); }
  virtual HRESULT get_Division(SHORT* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_Division(SHORT newVal) { return NotImplementedYet(); }
  virtual HRESULT get_CurSelectedMon(SHORT* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_CurSelectedMon(SHORT newVal) { return NotImplementedYet(); }
  virtual HRESULT ChangeMonSel(LONG xpos, LONG ypos) { return NotImplementedYet(); }
  // The limit is a LONG while the Division property is a SHORT. A limit such as 40000 can be
  // passed here, yet Division can carry no more than 32767, so an implementation comparing the two
  // should do it in the wider type.
  virtual HRESULT SetMaxDivision(LONG nMaxDiv) { return NotImplementedYet(); }
  virtual HRESULT ResizeMonitor(LONG nWidth, LONG nHeight) { return NotImplementedYet(); }
  virtual HRESULT get_Stretch(LONG* pVal) { return NotImplementedYet(); }
  // On and off settings travel as LONG, not as VARIANT_BOOL. A script's True is -1 once converted
  // to a LONG, while C++ hosts usually pass 1, so an implementation has to test for nonzero
  // instead of comparing with 1.
  virtual HRESULT put_Stretch(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_ShowCaption(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_ShowCaption(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_ShowMenuButton(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_ShowMenuButton(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_RGBMode(SHORT* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_RGBMode(SHORT newVal) { return NotImplementedYet(); }
  virtual HRESULT get_VideoReceivingMode(SHORT* pVal) { return NotImplementedYet(); }
  // The values are those of EnumContentReceiveMethod, 0 to 5. For example, 1 decodes and draws in
  // the connection's panel, 2 hands the compressed frames to the host, and 5 does the same as 2
  // but on the user-interface thread. SHORT admits other numbers too, so the range has to be
  // checked in the implementation.
  virtual HRESULT put_VideoReceivingMode(SHORT newVal) { return NotImplementedYet(); }
  virtual HRESULT get_bUseDirectX(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_bUseDirectX(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_ClientPullingMode(SHORT* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_ClientPullingMode(SHORT newVal) { return NotImplementedYet(); }
  virtual HRESULT get_DrawFocusLineFlag(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_DrawFocusLineFlag(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_ShowPTZUI(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_ShowPTZUI(LONG newVal) { return NotImplementedYet(); }
  // The components are separate LONG arguments in the order red, green, blue, not one packed
  // colour. Nothing in the signature limits them to 0 to 255; a value such as 300 would spill into
  // the neighbouring component if it were packed into bytes unchecked.
  virtual HRESULT SetCaptionColor(LONG r, LONG g, LONG b) { return NotImplementedYet(); }
  virtual HRESULT SetShowPopupMenu(LONG bShow) { return NotImplementedYet(); }
  // The four arguments share one type, so a call with thread id and window handle swapped still
  // compiles; the order here is the only guide. The handle arrives as a LONG and has to be
  // converted back to a handle type before use.
  virtual HRESULT SetEventHandler(LONG bThread, LONG lThreadID, LONG hWnd, LONG identifier) { return NotImplementedYet(); }
  // By automation convention an input BSTR stays the caller's: an implementation copies what it
  // needs after the call returns and never frees the argument. A null BSTR counts as an empty
  // string, so it must be handled like one of zero length.
  virtual HRESULT StartRecording(BSTR DirPath, BSTR filename) { return NotImplementedYet(); }
  virtual HRESULT StopRecording() { return NotImplementedYet(); }
  virtual HRESULT StartPTZ(LONG ChannelNumber) { return NotImplementedYet(); }
  virtual HRESULT StopPTZ() { return NotImplementedYet(); }
  virtual HRESULT SaveImage(BSTR bstrFullPath) { return NotImplementedYet(); }
  // The Windows headers define LoadImage as a macro for LoadImageW or LoadImageA. Where that macro
  // is in force, this member is compiled under the expanded name, so the override and each use
  // have to see the same macro state as this declaration. LoadImageEx is a different token and is
  // not affected.
  virtual HRESULT LoadImage(BSTR bstrFullPath) { return NotImplementedYet(); }
  // An object returned here carries a reference that the caller must Release, as COM requires for
  // out-parameters. The default does not even set *ppInfo to null, so a caller that releases
  // whatever it finds has to start from a null pointer.
  virtual HRESULT GetIVORNPtzCtrl(IDispatch** ppInfo) { return NotImplementedYet(); }

 protected:
  // Being protected, the destructor stops a host from deleting the object through this pointer;
  // lifetime runs through AddRef and Release. It is also non-virtual, which keeps it out of the
  // virtual table, where it would add entries that are not part of the COM layout.
  ~IVORNMonitorCtrl() = default;
};

// Repeats every member of IVORNMonitorCtrl first, in the same order.
class IVORNMonitorCtrl2 : public IDispatch {
 public:
  // This value differs from the first interface's in the ends of the first and last groups: 31 and
  // 01 there, 32 and 02 here. Although slots 7 to 50 line up, the two classes are unrelated C++
  // types, so a host gets from one to the other by QueryInterface, not by a cast.
  static constexpr IID kIid = plat::com::Guid("{5C0E7A32-8D2B-4F6A-9E13-6B2D4A7C9F02}");
  // A signature in this repeated block can only change together with its twin above. If the types
  // of just one Connect changed, a single override would match one interface only, and the other
  // would silently fall back to its default body.
  virtual HRESULT Connect(BSTR IPAddr, LONG PortNum, BSTR UserID, BSTR Password) { return NotImplementedYet(); }
  virtual HRESULT Disconnect() { return NotImplementedYet(); }
  virtual HRESULT DisconnectAll() { return NotImplementedYet(); }
  virtual HRESULT get_Connection(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT PlayVideo(LONG channelNum, LONG resolution, LONG FrameRate) { return NotImplementedYet(); }
  virtual HRESULT PlayVideoEx(IDispatch* pIVideoTypeEx) { return NotImplementedYet(); }
  virtual HRESULT StopVideo() { return NotImplementedYet(); }
  virtual HRESULT GetCurrentServerTime() { return NotImplementedYet(); }
  virtual HRESULT IsVideoAvailable(LONG ChannelNumber, LONG* retVal) { return NotImplementedYet(); }
  virtual HRESULT get_Division(SHORT* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_Division(SHORT newVal) { return NotImplementedYet(); }
  virtual HRESULT get_CurSelectedMon(SHORT* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_CurSelectedMon(SHORT newVal) { return NotImplementedYet(); }
  virtual HRESULT ChangeMonSel(LONG xpos, LONG ypos) { return NotImplementedYet(); }
  virtual HRESULT SetMaxDivision(LONG nMaxDiv) { return NotImplementedYet(); }
  virtual HRESULT ResizeMonitor(LONG nWidth, LONG nHeight) { return NotImplementedYet(); }
  virtual HRESULT get_Stretch(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_Stretch(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_ShowCaption(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_ShowCaption(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_ShowMenuButton(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_ShowMenuButton(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_RGBMode(SHORT* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_RGBMode(SHORT newVal) { return NotImplementedYet(); }
  virtual HRESULT get_VideoReceivingMode(SHORT* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_VideoReceivingMode(SHORT newVal) { return NotImplementedYet(); }
  virtual HRESULT get_bUseDirectX(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_bUseDirectX(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_ClientPullingMode(SHORT* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_ClientPullingMode(SHORT newVal) { return NotImplementedYet(); }
  virtual HRESULT get_DrawFocusLineFlag(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_DrawFocusLineFlag(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_ShowPTZUI(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_ShowPTZUI(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT SetCaptionColor(LONG r, LONG g, LONG b) { return NotImplementedYet(); }
  virtual HRESULT SetShowPopupMenu(LONG bShow) { return NotImplementedYet(); }
  virtual HRESULT SetEventHandler(LONG bThread, LONG lThreadID, LONG hWnd, LONG identifier) { return NotImplementedYet(); }
  virtual HRESULT StartRecording(BSTR DirPath, BSTR filename) { return NotImplementedYet(); }
  virtual HRESULT StopRecording() { return NotImplementedYet(); }
  virtual HRESULT StartPTZ(LONG ChannelNumber) { return NotImplementedYet(); }
  virtual HRESULT StopPTZ() { return NotImplementedYet(); }
  virtual HRESULT SaveImage(BSTR bstrFullPath) { return NotImplementedYet(); }
  virtual HRESULT LoadImage(BSTR bstrFullPath) { return NotImplementedYet(); }
  virtual HRESULT GetIVORNPtzCtrl(IDispatch** ppInfo) { return NotImplementedYet(); }
  // The first member beyond the repeated block, in slot 51 after GetIVORNPtzCtrl in 50. The key is
  // passed by value and none is handed back, so the caller chooses lKey and must supply the same
  // number to later keyed calls.
  virtual HRESULT ConnectEx(LONG lKey, LONG bDvrs, BSTR IP, LONG Port, BSTR UserID, BSTR Password) { return NotImplementedYet(); }
  virtual HRESULT ConnectEx2(LONG lKey, LONG bDvrs, BSTR IP, LONG Port, BSTR UserID, BSTR Password, LONG extcompany) { return NotImplementedYet(); }
  // The argument list is that of ConnectEx2 with Type and AdditionalCode added, just as ConnectEx2
  // is ConnectEx with extcompany added. Shared arguments keep their positions, so one
  // implementation can forward to a longer form by supplying the missing tail.
  virtual HRESULT ConnectEx3(LONG lKey, LONG bDvrs, BSTR IP, LONG Port, BSTR UserID, BSTR Password, LONG extcompany, LONG Type, BSTR AdditionalCode) { return NotImplementedYet(); }
  // The signature is identical to that of ConnectEx3. The compiler therefore cannot notice if the
  // two are exchanged in an override or in a dispatch table entry.
  virtual HRESULT ConnectSession(LONG lKey, LONG bDvrs, BSTR IP, LONG Port, BSTR UserID, BSTR Password, LONG extcompany, LONG Type, BSTR AdditionalCode) { return NotImplementedYet(); }
  virtual HRESULT DisconnectEx(LONG lKey) { return NotImplementedYet(); }
  // The keyed form needs a name of its own: IDispatch resolves one name to one DISPID, so
  // Connection cannot be offered both with and without a key.
  virtual HRESULT get_ConnectionOf(LONG lKey, LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT IsVideoAvailableEx(LONG lKey, LONG ChannelNumber, LONG* retVal) { return NotImplementedYet(); }
  virtual HRESULT GetCurrentServerTimeEx(LONG lKey) { return NotImplementedYet(); }
  virtual HRESULT Play(LONG lKey, LONG channelNum, LONG resolution, LONG FrameRate) { return NotImplementedYet(); }
  virtual HRESULT PlayEx(LONG lKey, IDispatch* pIVideoTypeEx) { return NotImplementedYet(); }
  virtual HRESULT Stop(LONG lKey) { return NotImplementedYet(); }
  // The flags bName, bDate and bEvent are consecutive LONGs, as are the two strings before them as
  // BSTRs. Only position tells them apart, so a reordered argument compiles without complaint.
  virtual HRESULT SaveImageEx(LONG lKey, BSTR bstrFullPath, BSTR bstrMemo, LONG bName, LONG bDate, LONG bEvent) { return NotImplementedYet(); }
  virtual HRESULT LoadImageEx(LONG lKey, BSTR bstrFullPath) { return NotImplementedYet(); }
  virtual HRESULT GetIVORNPtzCtrlEx(LONG lKey, IDispatch** ppInfo) { return NotImplementedYet(); }
  virtual HRESULT get_FrameRate(LONG lKey, LONG* pVal) { return NotImplementedYet(); }
  // A property with an index. In an IDispatch property put, the new value is the argument named
  // DISPID_PROPERTYPUT and the key is an ordinary one, and arguments are stored last to first.
  // Setting key 7 to 15 thus arrives with 15 in rgvarg[0] and 7 in rgvarg[1].
  virtual HRESULT put_FrameRate(LONG lKey, LONG newVal) { return NotImplementedYet(); }
  // The name starts with a lower-case r, and an override spelled get_Resolution would be a
  // separate member that leaves this default in place. The value is a SHORT, while Play takes its
  // resolution as a LONG, so code that passes one to the other has to mind the narrowing.
  virtual HRESULT get_resolution(LONG lKey, SHORT* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_resolution(LONG lKey, SHORT newVal) { return NotImplementedYet(); }
  virtual HRESULT get_AutoResolution(LONG lKey, LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_AutoResolution(LONG lKey, LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_AudioPlay(LONG lKey, LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_AudioPlay(LONG lKey, LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_AudioVolume(LONG lKey, SHORT* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_AudioVolume(LONG lKey, SHORT newVal) { return NotImplementedYet(); }
  // SaveImageEx with three results added. The middle one is a SHORT between two LONGs, so a caller
  // has to supply storage of exactly that width: writing a LONG through pSecMiliTime would overrun
  // a two-byte variable.
  virtual HRESULT SaveImageEx2(LONG lKey, BSTR bstrFullPath, BSTR bstrMemo, LONG bName, LONG bDate, LONG bEvent, LONG* pSecTime, SHORT* pSecMiliTime, LONG* pDST) { return NotImplementedYet(); }
  virtual HRESULT get_MonOfKey(LONG lKey, LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT SetCurrentSelMonByKey(LONG lKey) { return NotImplementedYet(); }
  virtual HRESULT FillOrder() { return NotImplementedYet(); }
  // By automation convention the implementation allocates the returned string and the caller frees
  // it with SysFreeString. Returning a pointer to a string the control still owns would lead to it
  // being freed twice.
  virtual HRESULT get_CurEvent(LONG lKey, BSTR* pVal) { return NotImplementedYet(); }
  virtual HRESULT get_ShowCaption_SiteName(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_ShowCaption_SiteName(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_ShowCaption_Channel(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_ShowCaption_Channel(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_ShowCaption_Name(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_ShowCaption_Name(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_ShowCaption_Time(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_ShowCaption_Time(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_ShowCaption_Event(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_ShowCaption_Event(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_ShowCaption_Speed(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_ShowCaption_Speed(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_ShowMenuButton_Recording(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_ShowMenuButton_Recording(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_ShowMenuButton_Ptz(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_ShowMenuButton_Ptz(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_ShowMenuButton_Audio(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_ShowMenuButton_Audio(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_ShowMenuButton_Disconnect(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_ShowMenuButton_Disconnect(LONG newVal) { return NotImplementedYet(); }
  // Write-only through this interface: no get_SiteName is declared, so a host that needs the value
  // later has to remember it. put_ChannelName follows the same pattern.
  virtual HRESULT put_SiteName(LONG lKey, BSTR newVal) { return NotImplementedYet(); }
  virtual HRESULT put_ChannelName(LONG lKey, BSTR newVal) { return NotImplementedYet(); }
  virtual HRESULT StartRecordingEx(LONG lKey, BSTR DirPath, BSTR filename, LONG bSaveMotionArea) { return NotImplementedYet(); }
  virtual HRESULT SetRecordingPath(BSTR DirPath) { return NotImplementedYet(); }
  virtual HRESULT StopRecordingEx(LONG lKey) { return NotImplementedYet(); }
  // Not simply StartPTZ with a key in front: StartPTZ takes a channel number and this takes only
  // lKey. Both are a single LONG, so passing a channel number here compiles but is read as a key.
  virtual HRESULT StartPTZEx(LONG lKey) { return NotImplementedYet(); }
  virtual HRESULT StopPTZEx(LONG lKey) { return NotImplementedYet(); }
  // Like the other list requests that take a key, this has no out-parameter. A success code can
  // only describe the request, and the list itself has to be delivered separately.
  virtual HRESULT GetContentList(LONG lKey) { return NotImplementedYet(); }
  virtual HRESULT GetDVrSSiteInfo(LONG lKey, BSTR SerialNumber) { return NotImplementedYet(); }
  virtual HRESULT GetDVrSSiteList(LONG lKey) { return NotImplementedYet(); }
  virtual HRESULT OpenDVrSSite(LONG lKey, BSTR SiteSerialNumber) { return NotImplementedYet(); }
  virtual HRESULT get_MicVolume(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_MicVolume(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT PlayMic(LONG lKey, LONG micNo) { return NotImplementedYet(); }
  virtual HRESULT StopMic(LONG lKey, LONG micNo) { return NotImplementedYet(); }
  virtual HRESULT get_ViewMode(SHORT* pVal) { return NotImplementedYet(); }
  // The values are those of EnumViewMode, which start at 1: 1 full, 2 ratio, 3 caption area. Zero
  // is not among them, so a zero-initialised variable is not a listed mode.
  virtual HRESULT put_ViewMode(SHORT newVal) { return NotImplementedYet(); }
  virtual HRESULT GetStreamList(LONG lKey, LONG channelNum) { return NotImplementedYet(); }
  virtual HRESULT PlayStream(LONG lKey, LONG channelNum, LONG streamNo) { return NotImplementedYet(); }
  // The arguments are those of ConnectEx2 followed by the last three of Play, in the same order,
  // with the key given once. An implementation can therefore pass the first seven to one and the
  // key plus the last three to the other.
  virtual HRESULT AutoPlay(LONG lKey, LONG bDvrs, BSTR IP, LONG Port, BSTR UserID, BSTR Password, LONG extcompany, LONG channelNum, LONG resolution, LONG FrameRate) { return NotImplementedYet(); }
  // Unlike AutoPlay, this has neither bDvrs nor extcompany and takes a site serial number after
  // the password. The positions after lKey differ as a result, so the two argument lists are not
  // interchangeable.
  virtual HRESULT AutoPlayDVrS(LONG lKey, BSTR IP, LONG Port, BSTR UserID, BSTR Password, BSTR SiteSerialNumber, LONG channelNum, LONG resolution, LONG FrameRate) { return NotImplementedYet(); }
  virtual HRESULT AddRTSPStream(LONG lKey, BSTR Address) { return NotImplementedYet(); }
  virtual HRESULT get_PlayEncType(LONG lKey, LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_PlayEncType(LONG lKey, LONG newVal) { return NotImplementedYet(); }
  // The port comes before the address among the results, the reverse of the connect calls, where
  // IP precedes Port. The returned IP string is the caller's to free, while both input strings
  // remain the caller's throughout.
  virtual HRESULT GetIPbyDomain(BSTR SvrIP, BSTR Domain, LONG* Port, BSTR* IP) { return NotImplementedYet(); }
  virtual HRESULT get_SupportServiceChannel(LONG lKey, LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT PlayServiceChannel(LONG lKey, LONG Type, BSTR Channels) { return NotImplementedYet(); }
  virtual HRESULT put_ShowServiceChannelCaption(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT put_ServiceChannelShowDivision(SHORT newVal) { return NotImplementedYet(); }
  // Set is part of the property's name here: the member reads the property SetHWDecodingFlag.
  // SetHardLoadProcessingHW, by contrast, is a plain method without arguments.
  virtual HRESULT get_SetHWDecodingFlag(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_SetHWDecodingFlag(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT SetHardLoadProcessingHW() { return NotImplementedYet(); }
  // An override has to repeat this spelling letter for letter; any other spelling declares an
  // unrelated member and the default keeps answering.
  virtual HRESULT get_DecodeingTypeAutoSwitching(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_DecodeingTypeAutoSwitching(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_IsEnableMemory(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_SetQtFlag(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_Weight(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT get_AutoPerformanceMode(SHORT* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_AutoPerformanceMode(SHORT newVal) { return NotImplementedYet(); }
  virtual HRESULT get_LowBandwidthMode(SHORT* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_LowBandwidthMode(SHORT newVal) { return NotImplementedYet(); }
  virtual HRESULT SetClientPullingValue(LONG nAction, LONG nValue) { return NotImplementedYet(); }
  virtual HRESULT get_Reconnect(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_Reconnect(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_ReconnectTimeout(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_ReconnectTimeout(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_RcvVideoDataType(SHORT* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_RcvVideoDataType(SHORT newVal) { return NotImplementedYet(); }
  virtual HRESULT get_AudioReceivingMode(SHORT* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_AudioReceivingMode(SHORT newVal) { return NotImplementedYet(); }
  virtual HRESULT get_RcvAudioDataType(SHORT* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_RcvAudioDataType(SHORT newVal) { return NotImplementedYet(); }
  virtual HRESULT get_BufferingTime(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_BufferingTime(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_Buffering(LONG lKey, LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_Buffering(LONG lKey, LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_SecurityType(LONG lKey, SHORT* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_SecurityType(LONG lKey, SHORT newVal) { return NotImplementedYet(); }
  virtual HRESULT get_Deinterlace(SHORT* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_Deinterlace(SHORT newVal) { return NotImplementedYet(); }
  virtual HRESULT get_FieldOrder(SHORT* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_FieldOrder(SHORT newVal) { return NotImplementedYet(); }
  virtual HRESULT get_ColorSpace(SHORT* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_ColorSpace(SHORT newVal) { return NotImplementedYet(); }
  virtual HRESULT get_UseDirectShow(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_UseDirectShow(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_NoClearMode(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_NoClearMode(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_PTZTimeout(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_PTZTimeout(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT put_AdminActivityLogin(SHORT newVal) { return NotImplementedYet(); }
  virtual HRESULT put_UACMode(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT ReconnectAll() { return NotImplementedYet(); }
  virtual HRESULT Freeze() { return NotImplementedYet(); }
  virtual HRESULT get_ShowCaption_Timezone(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_ShowCaption_Timezone(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_ShowCaption_Size(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_ShowCaption_Size(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_ShowCaption_UserCount(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_ShowCaption_UserCount(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT put_ShowSWHWCount(LONG newVal) { return NotImplementedYet(); }
  // These keyed properties mostly mirror the ShowCaption group, but not one for one.
  // ShowCaption_Size has no keyed twin, and ShowCaptionMon_HW has no unkeyed one, so code that
  // pairs the two groups needs to treat both as exceptions.
  virtual HRESULT get_ShowCaptionMon(LONG lKey, LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_ShowCaptionMon(LONG lKey, LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_ShowCaptionMon_SiteName(LONG lKey, LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_ShowCaptionMon_SiteName(LONG lKey, LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_ShowCaptionMon_Channel(LONG lKey, LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_ShowCaptionMon_Channel(LONG lKey, LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_ShowCaptionMon_Name(LONG lKey, LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_ShowCaptionMon_Name(LONG lKey, LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_ShowCaptionMon_Time(LONG lKey, LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_ShowCaptionMon_Time(LONG lKey, LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_ShowCaptionMon_Event(LONG lKey, LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_ShowCaptionMon_Event(LONG lKey, LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_ShowCaptionMon_Speed(LONG lKey, LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_ShowCaptionMon_Speed(LONG lKey, LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_ShowCaptionMon_Timezone(LONG lKey, LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_ShowCaptionMon_Timezone(LONG lKey, LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_ShowCaptionMon_UserCount(LONG lKey, LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_ShowCaptionMon_UserCount(LONG lKey, LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_ShowCaptionMon_HW(LONG lKey, LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_ShowCaptionMon_HW(LONG lKey, LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_CaptionMode(SHORT* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_CaptionMode(SHORT newVal) { return NotImplementedYet(); }
  virtual HRESULT get_CaptionFontSize(SHORT* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_CaptionFontSize(SHORT newVal) { return NotImplementedYet(); }
  virtual HRESULT get_DateFormat(BSTR* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_DateFormat(BSTR newVal) { return NotImplementedYet(); }
  virtual HRESULT get_SetCaptionPos_Name(LONG lKey, LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_SetCaptionPos_Name(LONG lKey, LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT put_IconStyle(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT put_Outline(LONG lKey, LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT put_UserCaption(LONG lKey, BSTR newVal) { return NotImplementedYet(); }
  virtual HRESULT ShowUserCaptionEx(LONG lKey, BSTR caption, LONG position, LONG during) { return NotImplementedYet(); }
  // Nine LONGs in a row: key, type, position, size, then colour. The compiler cannot detect a
  // shifted argument, and negative positions or sizes are representable, so bounds are for the
  // implementation to check.
  virtual HRESULT DrawCustomShape(LONG lKey, LONG Type, LONG xpos, LONG ypos, LONG Width, LONG Height, LONG red, LONG green, LONG blue) { return NotImplementedYet(); }
  virtual HRESULT get_EventBlink(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_EventBlink(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_EventBlinkEx(LONG lKey, LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_EventBlinkEx(LONG lKey, LONG newVal) { return NotImplementedYet(); }
  // The index is Type, not a connection key as in EventBlinkEx just above, although both are a
  // LONG followed by the new value.
  virtual HRESULT put_EventHighlight(LONG Type, LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_ShowMDArea(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_ShowMDArea(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_ShowMenu_AutoResolution(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_ShowMenu_AutoResolution(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_ShowMenu_PresetSetup(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_ShowMenu_PresetSetup(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_EnableDragDrop(LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_EnableDragDrop(LONG newVal) { return NotImplementedYet(); }
  virtual HRESULT get_PTZAreaZoomInMode(SHORT* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_PTZAreaZoomInMode(SHORT newVal) { return NotImplementedYet(); }
  virtual HRESULT get_ShowCPWarning(SHORT* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_ShowCPWarning(SHORT newVal) { return NotImplementedYet(); }
  virtual HRESULT put_bFullScreen(SHORT newVal) { return NotImplementedYet(); }
  virtual HRESULT get_RecDuration(double* pVal) { return NotImplementedYet(); }
  // A double admits fractions, but also negative values, infinities and NaN. NaN fails every
  // ordered comparison, so a test such as newVal < 0 does not catch it.
  virtual HRESULT put_RecDuration(double newVal) { return NotImplementedYet(); }
  virtual HRESULT get_Language(SHORT* pVal) { return NotImplementedYet(); }
  virtual HRESULT put_Language(SHORT newVal) { return NotImplementedYet(); }
  virtual HRESULT SetSaveImagePath(BSTR DirPath, LONG FileType) { return NotImplementedYet(); }
  // The colour occupies the last three arguments, after the style and width. As with
  // SetCaptionColor, each component is a full LONG with no range implied by the type.
  virtual HRESULT SetFocusLine(LONG sUseNewFocus, LONG nStyle, LONG nWidth, LONG r, LONG g, LONG b) { return NotImplementedYet(); }
  virtual HRESULT SetDZoomDefault(LONG dz_Flag) { return NotImplementedYet(); }
  virtual HRESULT SwitchSingleMode(LONG bSingleMode) { return NotImplementedYet(); }
  // Read-only as a property: there is no matching put, and SwitchSingleMode is the member that
  // takes a value.
  virtual HRESULT get_IsSingleMode(LONG* pVal) { return NotImplementedYet(); }
  // On 64-bit Windows, WPARAM and LPARAM are 64 bits wide, so a host that forwards message
  // parameters has to narrow them to LONG first. The method name must be overridden exactly as
  // spelled here.
  virtual HRESULT MouseWeel(LONG wParam, LONG lParam) { return NotImplementedYet(); }
  virtual HRESULT ReceiveShiftKeyDown() { return NotImplementedYet(); }
  virtual HRESULT ReceiveShiftKeyUp() { return NotImplementedYet(); }
  virtual HRESULT SetWindowType(LONG nType) { return NotImplementedYet(); }
  virtual HRESULT put_PrintLog(SHORT newVal) { return NotImplementedYet(); }
  virtual HRESULT put_PrintLogPath(BSTR newVal) { return NotImplementedYet(); }
  virtual HRESULT PlayMicWave(LONG lKey, LONG micNo, BSTR FilePath) { return NotImplementedYet(); }
  // PlayMicWave with repeat and duration appended, so the shorter call can be served by the same
  // code once values for those two are chosen.
  virtual HRESULT PlayMicWaveEx(LONG lKey, LONG micNo, BSTR FilePath, LONG repeat, LONG duration) { return NotImplementedYet(); }
  virtual HRESULT StopMicWave(LONG lKey, LONG micNo) { return NotImplementedYet(); }
  virtual HRESULT put_FisheyeSetting(LONG lKey, BSTR newVal) { return NotImplementedYet(); }
  virtual HRESULT GetDeviceName(LONG lKey, LONG Type) { return NotImplementedYet(); }
  virtual HRESULT GetCurrentContentList(LONG lKey) { return NotImplementedYet(); }
  virtual HRESULT GetAllContentList(LONG lKey) { return NotImplementedYet(); }
  virtual HRESULT NVS_GetChannelList(LONG lKey) { return NotImplementedYet(); }
  virtual HRESULT get_SupportPTZ(LONG lKey, LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT get_SupportRelay(LONG lKey, LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT get_SupportRemoteDVR(LONG lKey, LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT get_SupportOSDCommand(LONG lKey, LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT get_ProhibitAudio(LONG lKey, LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT get_ProhibitMic(LONG lKey, LONG* pVal) { return NotImplementedYet(); }
  virtual HRESULT get_SupportTTA(LONG lKey, LONG* pVal) { return NotImplementedYet(); }
  // The result is a double, which is also the underlying type of automation's DATE. The three
  // inputs are all LONG, so their order is easily confused: time, zone, daylight flag.
  virtual HRESULT TimeToDate(LONG secTime, LONG nTimeZone, LONG bDayLight, double* pVal) { return NotImplementedYet(); }
  // The default leaves *pPicture untouched, so a caller must run VariantInit before the call if it
  // means to run VariantClear afterwards. This is the last entry, slot 263 by the same count; a
  // member added anywhere earlier would move this one, and COM practice calls for a new IID once
  // an interface is in use.
  virtual HRESULT FetchPicture(LONG lKey, VARIANT* pPicture) { return NotImplementedYet(); }

 protected:
  // Protected and non-virtual as in the first interface, so the object cannot be deleted through
  // this pointer either. An implementing class needs its own destruction path, normally run when
  // Release drops the last reference.
  ~IVORNMonitorCtrl2() = default;
};

#pragma GCC diagnostic pop

// The conventional IID_ names are taken from the class constants, so the GUID text exists once per
// interface and the two spellings cannot drift apart. Being inline, the constant is one object
// across the program even though the header is included in several sources.
inline constexpr IID IID_IVORNMonitorCtrl = IVORNMonitorCtrl::kIid;
// QueryInterface has to answer this value with the IVORNMonitorCtrl2 subobject. Returning the
// other subobject would give valid slots only up to 50, and a call to ConnectEx would run past
// that table.
inline constexpr IID IID_IVORNMonitorCtrl2 = IVORNMonitorCtrl2::kIid;
