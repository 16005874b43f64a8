#pragma once
// Dispatch tables of the control's two dual interfaces, and the description of
// its event interface. DISPIDs are fixed here once: hosts and stored scripts
// rely on them, so a member never changes its number. 0x4F to 0x54, 0x57 to
// 0x5B and 0x8A are the numbers hosts already use; the others were given in
// table order, skipping those.
//
// The tables are templates over the object class C that implements both
// interfaces, as the dispatcher calls members on C. The second table reuses
// the first one's rows, so a repeated member reaches the same (virtual) body
// through either interface.
#include <array>
#include <span>
#include <string>
#include <tuple>

#include "automation/monitor_ctrl_interfaces.h"
#include "platform/com/dispatch_table.h"

namespace vorn {

inline constexpr CLSID CLSID_VORNMonitorCtrl = plat::com::Guid("{B19147A0-C2FD-4B1F-BD20-3A3E1ABC4FC3}");
inline constexpr GUID LIBID_VORNMONITORLib = plat::com::Guid("{60AB5B50-1710-406E-A308-912386B49EA3}");
inline constexpr IID DIID__IVORNMonitorCtrlEvents = plat::com::Guid("{F4D48BD7-57C6-4CF7-8749-F707FD2132E4}");
inline constexpr IID IID_IVORNMonitorCtrlEvents = plat::com::Guid("{F4D48BD7-57C6-4CF7-8749-F707FD2132E5}");

// Stands for an implementing class where the tables are only described,
// never invoked (the type library generator, tests).
class DescribedControl : public IVORNMonitorCtrl, public IVORNMonitorCtrl2 {
 protected:
  ~DescribedControl() = default;
};

namespace detail {

// The 44 functions of IVORNMonitorCtrl (a property's get and put count as two).
template <class C>
auto IVORNMonitorCtrlRows() {
  using T = plat::com::DispatchTable<C>;
  return std::array{
      T::template Method<&IVORNMonitorCtrl::Connect>("Connect", 0x01, "IPAddr,PortNum,UserID,Password"),
      T::template Method<&IVORNMonitorCtrl::Disconnect>("Disconnect", 0x02),
      T::template Method<&IVORNMonitorCtrl::DisconnectAll>("DisconnectAll", 0x03),
      T::template Get<&IVORNMonitorCtrl::get_Connection>("Connection", 0x04, "pVal"),
      T::template Method<&IVORNMonitorCtrl::PlayVideo>("PlayVideo", 0x05, "channelNum,resolution,FrameRate"),
      T::template Method<&IVORNMonitorCtrl::PlayVideoEx>("PlayVideoEx", 0x06, "pIVideoTypeEx"),
      T::template Method<&IVORNMonitorCtrl::StopVideo>("StopVideo", 0x07),
      T::template Method<&IVORNMonitorCtrl::GetCurrentServerTime>("GetCurrentServerTime", 0x08),
      T::template Function<&IVORNMonitorCtrl::IsVideoAvailable>("IsVideoAvailable", 0x09, "ChannelNumber,retVal"),
      T::template Get<&IVORNMonitorCtrl::get_Division>("Division", 0x0A, "pVal"),
      T::template Put<&IVORNMonitorCtrl::put_Division>("Division", 0x0A, "newVal"),
      T::template Get<&IVORNMonitorCtrl::get_CurSelectedMon>("CurSelectedMon", 0x0B, "pVal"),
      T::template Put<&IVORNMonitorCtrl::put_CurSelectedMon>("CurSelectedMon", 0x0B, "newVal"),
      T::template Method<&IVORNMonitorCtrl::ChangeMonSel>("ChangeMonSel", 0x0C, "xpos,ypos"),
      T::template Method<&IVORNMonitorCtrl::SetMaxDivision>("SetMaxDivision", 0x0D, "nMaxDiv"),
      T::template Method<&IVORNMonitorCtrl::ResizeMonitor>("ResizeMonitor", 0x0E, "nWidth,nHeight"),
      T::template Get<&IVORNMonitorCtrl::get_Stretch>("Stretch", 0x0F, "pVal"),
      T::template Put<&IVORNMonitorCtrl::put_Stretch>("Stretch", 0x0F, "newVal"),
      T::template Get<&IVORNMonitorCtrl::get_ShowCaption>("ShowCaption", 0x10, "pVal"),
      T::template Put<&IVORNMonitorCtrl::put_ShowCaption>("ShowCaption", 0x10, "newVal"),
      T::template Get<&IVORNMonitorCtrl::get_ShowMenuButton>("ShowMenuButton", 0x11, "pVal"),
      T::template Put<&IVORNMonitorCtrl::put_ShowMenuButton>("ShowMenuButton", 0x11, "newVal"),
      T::template Get<&IVORNMonitorCtrl::get_RGBMode>("RGBMode", 0x12, "pVal"),
      T::template Put<&IVORNMonitorCtrl::put_RGBMode>("RGBMode", 0x12, "newVal"),
      T::template Get<&IVORNMonitorCtrl::get_VideoReceivingMode>("VideoReceivingMode", 0x13, "pVal"),
      T::template Put<&IVORNMonitorCtrl::put_VideoReceivingMode>("VideoReceivingMode", 0x13, "newVal"),
      T::template Get<&IVORNMonitorCtrl::get_bUseDirectX>("bUseDirectX", 0x14, "pVal"),
      T::template Put<&IVORNMonitorCtrl::put_bUseDirectX>("bUseDirectX", 0x14, "newVal"),
      T::template Get<&IVORNMonitorCtrl::get_ClientPullingMode>("ClientPullingMode", 0x15, "pVal"),
      T::template Put<&IVORNMonitorCtrl::put_ClientPullingMode>("ClientPullingMode", 0x15, "newVal"),
      T::template Get<&IVORNMonitorCtrl::get_DrawFocusLineFlag>("DrawFocusLineFlag", 0x16, "pVal"),
      T::template Put<&IVORNMonitorCtrl::put_DrawFocusLineFlag>("DrawFocusLineFlag", 0x16, "newVal"),
      T::template Get<&IVORNMonitorCtrl::get_ShowPTZUI>("ShowPTZUI", 0x17, "pVal"),
      T::template Put<&IVORNMonitorCtrl::put_ShowPTZUI>("ShowPTZUI", 0x17, "newVal"),
      T::template Method<&IVORNMonitorCtrl::SetCaptionColor>("SetCaptionColor", 0x18, "r,g,b"),
      T::template Method<&IVORNMonitorCtrl::SetShowPopupMenu>("SetShowPopupMenu", 0x19, "bShow"),
      T::template Method<&IVORNMonitorCtrl::SetEventHandler>("SetEventHandler", 0x1A, "bThread,lThreadID,hWnd,identifier"),
      T::template Method<&IVORNMonitorCtrl::StartRecording>("StartRecording", 0x1B, "DirPath,filename"),
      T::template Method<&IVORNMonitorCtrl::StopRecording>("StopRecording", 0x1C),
      T::template Method<&IVORNMonitorCtrl::StartPTZ>("StartPTZ", 0x1D, "ChannelNumber"),
      T::template Method<&IVORNMonitorCtrl::StopPTZ>("StopPTZ", 0x1E),
      T::template Method<&IVORNMonitorCtrl::SaveImage>("SaveImage", 0x4F, "bstrFullPath"),
      T::template Method<&IVORNMonitorCtrl::LoadImage>("LoadImage", 0x50, "bstrFullPath"),
      T::template Function<&IVORNMonitorCtrl::GetIVORNPtzCtrl>("GetIVORNPtzCtrl", 0x53, "ppInfo"),
  };
}

template <class C>
auto IVORNMonitorCtrl2OwnRows() {
  using T = plat::com::DispatchTable<C>;
  return std::array{
      T::template Method<&IVORNMonitorCtrl2::ConnectEx>("ConnectEx", 0x1F, "lKey,bDvrs,IP,Port,UserID,Password"),
      T::template Method<&IVORNMonitorCtrl2::ConnectEx2>("ConnectEx2", 0x20, "lKey,bDvrs,IP,Port,UserID,Password,extcompany"),
      T::template Method<&IVORNMonitorCtrl2::ConnectEx3>("ConnectEx3", 0x21, "lKey,bDvrs,IP,Port,UserID,Password,extcompany,Type,AdditionalCode"),
      T::template Method<&IVORNMonitorCtrl2::ConnectSession>("ConnectSession", 0x22, "lKey,bDvrs,IP,Port,UserID,Password,extcompany,Type,AdditionalCode"),
      T::template Method<&IVORNMonitorCtrl2::DisconnectEx>("DisconnectEx", 0x23, "lKey"),
      T::template Get<&IVORNMonitorCtrl2::get_ConnectionOf>("ConnectionOf", 0x24, "lKey,pVal"),
      T::template Function<&IVORNMonitorCtrl2::IsVideoAvailableEx>("IsVideoAvailableEx", 0x25, "lKey,ChannelNumber,retVal"),
      T::template Method<&IVORNMonitorCtrl2::GetCurrentServerTimeEx>("GetCurrentServerTimeEx", 0x26, "lKey"),
      T::template Method<&IVORNMonitorCtrl2::Play>("Play", 0x27, "lKey,channelNum,resolution,FrameRate"),
      T::template Method<&IVORNMonitorCtrl2::PlayEx>("PlayEx", 0x28, "lKey,pIVideoTypeEx"),
      T::template Method<&IVORNMonitorCtrl2::Stop>("Stop", 0x29, "lKey"),
      T::template Method<&IVORNMonitorCtrl2::SaveImageEx>("SaveImageEx", 0x51, "lKey,bstrFullPath,bstrMemo,bName,bDate,bEvent"),
      T::template Method<&IVORNMonitorCtrl2::LoadImageEx>("LoadImageEx", 0x52, "lKey,bstrFullPath"),
      T::template Function<&IVORNMonitorCtrl2::GetIVORNPtzCtrlEx>("GetIVORNPtzCtrlEx", 0x54, "lKey,ppInfo"),
      T::template Get<&IVORNMonitorCtrl2::get_FrameRate>("FrameRate", 0x57, "lKey,pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_FrameRate>("FrameRate", 0x57, "lKey,newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_resolution>("resolution", 0x58, "lKey,pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_resolution>("resolution", 0x58, "lKey,newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_AutoResolution>("AutoResolution", 0x59, "lKey,pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_AutoResolution>("AutoResolution", 0x59, "lKey,newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_AudioPlay>("AudioPlay", 0x5A, "lKey,pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_AudioPlay>("AudioPlay", 0x5A, "lKey,newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_AudioVolume>("AudioVolume", 0x5B, "lKey,pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_AudioVolume>("AudioVolume", 0x5B, "lKey,newVal"),
      T::template Method<&IVORNMonitorCtrl2::SaveImageEx2>("SaveImageEx2", 0x8A, "lKey,bstrFullPath,bstrMemo,bName,bDate,bEvent,pSecTime,pSecMiliTime,pDST"),
      T::template Get<&IVORNMonitorCtrl2::get_MonOfKey>("MonOfKey", 0x2A, "lKey,pVal"),
      T::template Method<&IVORNMonitorCtrl2::SetCurrentSelMonByKey>("SetCurrentSelMonByKey", 0x2B, "lKey"),
      T::template Method<&IVORNMonitorCtrl2::FillOrder>("FillOrder", 0x2C),
      T::template Get<&IVORNMonitorCtrl2::get_CurEvent>("CurEvent", 0x2D, "lKey,pVal"),
      T::template Get<&IVORNMonitorCtrl2::get_ShowCaption_SiteName>("ShowCaption_SiteName", 0x2E, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_ShowCaption_SiteName>("ShowCaption_SiteName", 0x2E, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_ShowCaption_Channel>("ShowCaption_Channel", 0x2F, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_ShowCaption_Channel>("ShowCaption_Channel", 0x2F, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_ShowCaption_Name>("ShowCaption_Name", 0x30, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_ShowCaption_Name>("ShowCaption_Name", 0x30, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_ShowCaption_Time>("ShowCaption_Time", 0x31, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_ShowCaption_Time>("ShowCaption_Time", 0x31, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_ShowCaption_Event>("ShowCaption_Event", 0x32, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_ShowCaption_Event>("ShowCaption_Event", 0x32, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_ShowCaption_Speed>("ShowCaption_Speed", 0x33, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_ShowCaption_Speed>("ShowCaption_Speed", 0x33, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_ShowMenuButton_Recording>("ShowMenuButton_Recording", 0x34, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_ShowMenuButton_Recording>("ShowMenuButton_Recording", 0x34, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_ShowMenuButton_Ptz>("ShowMenuButton_Ptz", 0x35, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_ShowMenuButton_Ptz>("ShowMenuButton_Ptz", 0x35, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_ShowMenuButton_Audio>("ShowMenuButton_Audio", 0x36, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_ShowMenuButton_Audio>("ShowMenuButton_Audio", 0x36, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_ShowMenuButton_Disconnect>("ShowMenuButton_Disconnect", 0x37, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_ShowMenuButton_Disconnect>("ShowMenuButton_Disconnect", 0x37, "newVal"),
      T::template Put<&IVORNMonitorCtrl2::put_SiteName>("SiteName", 0x38, "lKey,newVal"),
      T::template Put<&IVORNMonitorCtrl2::put_ChannelName>("ChannelName", 0x39, "lKey,newVal"),
      T::template Method<&IVORNMonitorCtrl2::StartRecordingEx>("StartRecordingEx", 0x3A, "lKey,DirPath,filename,bSaveMotionArea"),
      T::template Method<&IVORNMonitorCtrl2::SetRecordingPath>("SetRecordingPath", 0x3B, "DirPath"),
      T::template Method<&IVORNMonitorCtrl2::StopRecordingEx>("StopRecordingEx", 0x3C, "lKey"),
      T::template Method<&IVORNMonitorCtrl2::StartPTZEx>("StartPTZEx", 0x3D, "lKey"),
      T::template Method<&IVORNMonitorCtrl2::StopPTZEx>("StopPTZEx", 0x3E, "lKey"),
      T::template Method<&IVORNMonitorCtrl2::GetContentList>("GetContentList", 0x3F, "lKey"),
      T::template Method<&IVORNMonitorCtrl2::GetDVrSSiteInfo>("GetDVrSSiteInfo", 0x40, "lKey,SerialNumber"),
      T::template Method<&IVORNMonitorCtrl2::GetDVrSSiteList>("GetDVrSSiteList", 0x41, "lKey"),
      T::template Method<&IVORNMonitorCtrl2::OpenDVrSSite>("OpenDVrSSite", 0x42, "lKey,SiteSerialNumber"),
      T::template Get<&IVORNMonitorCtrl2::get_MicVolume>("MicVolume", 0x43, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_MicVolume>("MicVolume", 0x43, "newVal"),
      T::template Method<&IVORNMonitorCtrl2::PlayMic>("PlayMic", 0x44, "lKey,micNo"),
      T::template Method<&IVORNMonitorCtrl2::StopMic>("StopMic", 0x45, "lKey,micNo"),
      T::template Get<&IVORNMonitorCtrl2::get_ViewMode>("ViewMode", 0x46, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_ViewMode>("ViewMode", 0x46, "newVal"),
      T::template Method<&IVORNMonitorCtrl2::GetStreamList>("GetStreamList", 0x47, "lKey,channelNum"),
      T::template Method<&IVORNMonitorCtrl2::PlayStream>("PlayStream", 0x48, "lKey,channelNum,streamNo"),
      T::template Method<&IVORNMonitorCtrl2::AutoPlay>("AutoPlay", 0x49, "lKey,bDvrs,IP,Port,UserID,Password,extcompany,channelNum,resolution,FrameRate"),
      T::template Method<&IVORNMonitorCtrl2::AutoPlayDVrS>("AutoPlayDVrS", 0x4A, "lKey,IP,Port,UserID,Password,SiteSerialNumber,channelNum,resolution,FrameRate"),
      T::template Method<&IVORNMonitorCtrl2::AddRTSPStream>("AddRTSPStream", 0x4B, "lKey,Address"),
      T::template Get<&IVORNMonitorCtrl2::get_PlayEncType>("PlayEncType", 0x4C, "lKey,pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_PlayEncType>("PlayEncType", 0x4C, "lKey,newVal"),
      T::template Method<&IVORNMonitorCtrl2::GetIPbyDomain>("GetIPbyDomain", 0x4D, "SvrIP,Domain,Port,IP"),
      T::template Get<&IVORNMonitorCtrl2::get_SupportServiceChannel>("SupportServiceChannel", 0x4E, "lKey,pVal"),
      T::template Method<&IVORNMonitorCtrl2::PlayServiceChannel>("PlayServiceChannel", 0x55, "lKey,Type,Channels"),
      T::template Put<&IVORNMonitorCtrl2::put_ShowServiceChannelCaption>("ShowServiceChannelCaption", 0x56, "newVal"),
      T::template Put<&IVORNMonitorCtrl2::put_ServiceChannelShowDivision>("ServiceChannelShowDivision", 0x5C, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_SetHWDecodingFlag>("SetHWDecodingFlag", 0x5D, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_SetHWDecodingFlag>("SetHWDecodingFlag", 0x5D, "newVal"),
      T::template Method<&IVORNMonitorCtrl2::SetHardLoadProcessingHW>("SetHardLoadProcessingHW", 0x5E),
      T::template Get<&IVORNMonitorCtrl2::get_DecodeingTypeAutoSwitching>("DecodeingTypeAutoSwitching", 0x5F, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_DecodeingTypeAutoSwitching>("DecodeingTypeAutoSwitching", 0x5F, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_IsEnableMemory>("IsEnableMemory", 0x60, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_SetQtFlag>("SetQtFlag", 0x61, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_Weight>("Weight", 0x62, "pVal"),
      T::template Get<&IVORNMonitorCtrl2::get_AutoPerformanceMode>("AutoPerformanceMode", 0x63, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_AutoPerformanceMode>("AutoPerformanceMode", 0x63, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_LowBandwidthMode>("LowBandwidthMode", 0x64, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_LowBandwidthMode>("LowBandwidthMode", 0x64, "newVal"),
      T::template Method<&IVORNMonitorCtrl2::SetClientPullingValue>("SetClientPullingValue", 0x65, "nAction,nValue"),
      T::template Get<&IVORNMonitorCtrl2::get_Reconnect>("Reconnect", 0x66, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_Reconnect>("Reconnect", 0x66, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_ReconnectTimeout>("ReconnectTimeout", 0x67, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_ReconnectTimeout>("ReconnectTimeout", 0x67, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_RcvVideoDataType>("RcvVideoDataType", 0x68, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_RcvVideoDataType>("RcvVideoDataType", 0x68, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_AudioReceivingMode>("AudioReceivingMode", 0x69, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_AudioReceivingMode>("AudioReceivingMode", 0x69, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_RcvAudioDataType>("RcvAudioDataType", 0x6A, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_RcvAudioDataType>("RcvAudioDataType", 0x6A, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_BufferingTime>("BufferingTime", 0x6B, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_BufferingTime>("BufferingTime", 0x6B, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_Buffering>("Buffering", 0x6C, "lKey,pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_Buffering>("Buffering", 0x6C, "lKey,newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_SecurityType>("SecurityType", 0x6D, "lKey,pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_SecurityType>("SecurityType", 0x6D, "lKey,newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_Deinterlace>("Deinterlace", 0x6E, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_Deinterlace>("Deinterlace", 0x6E, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_FieldOrder>("FieldOrder", 0x6F, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_FieldOrder>("FieldOrder", 0x6F, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_ColorSpace>("ColorSpace", 0x70, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_ColorSpace>("ColorSpace", 0x70, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_UseDirectShow>("UseDirectShow", 0x71, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_UseDirectShow>("UseDirectShow", 0x71, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_NoClearMode>("NoClearMode", 0x72, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_NoClearMode>("NoClearMode", 0x72, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_PTZTimeout>("PTZTimeout", 0x73, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_PTZTimeout>("PTZTimeout", 0x73, "newVal"),
      T::template Put<&IVORNMonitorCtrl2::put_AdminActivityLogin>("AdminActivityLogin", 0x74, "newVal"),
      T::template Put<&IVORNMonitorCtrl2::put_UACMode>("UACMode", 0x75, "newVal"),
      T::template Method<&IVORNMonitorCtrl2::ReconnectAll>("ReconnectAll", 0x76),
      T::template Method<&IVORNMonitorCtrl2::Freeze>("Freeze", 0x77),
      T::template Get<&IVORNMonitorCtrl2::get_ShowCaption_Timezone>("ShowCaption_Timezone", 0x78, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_ShowCaption_Timezone>("ShowCaption_Timezone", 0x78, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_ShowCaption_Size>("ShowCaption_Size", 0x79, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_ShowCaption_Size>("ShowCaption_Size", 0x79, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_ShowCaption_UserCount>("ShowCaption_UserCount", 0x7A, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_ShowCaption_UserCount>("ShowCaption_UserCount", 0x7A, "newVal"),
      T::template Put<&IVORNMonitorCtrl2::put_ShowSWHWCount>("ShowSWHWCount", 0x7B, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_ShowCaptionMon>("ShowCaptionMon", 0x7C, "lKey,pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_ShowCaptionMon>("ShowCaptionMon", 0x7C, "lKey,newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_ShowCaptionMon_SiteName>("ShowCaptionMon_SiteName", 0x7D, "lKey,pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_ShowCaptionMon_SiteName>("ShowCaptionMon_SiteName", 0x7D, "lKey,newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_ShowCaptionMon_Channel>("ShowCaptionMon_Channel", 0x7E, "lKey,pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_ShowCaptionMon_Channel>("ShowCaptionMon_Channel", 0x7E, "lKey,newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_ShowCaptionMon_Name>("ShowCaptionMon_Name", 0x7F, "lKey,pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_ShowCaptionMon_Name>("ShowCaptionMon_Name", 0x7F, "lKey,newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_ShowCaptionMon_Time>("ShowCaptionMon_Time", 0x80, "lKey,pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_ShowCaptionMon_Time>("ShowCaptionMon_Time", 0x80, "lKey,newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_ShowCaptionMon_Event>("ShowCaptionMon_Event", 0x81, "lKey,pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_ShowCaptionMon_Event>("ShowCaptionMon_Event", 0x81, "lKey,newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_ShowCaptionMon_Speed>("ShowCaptionMon_Speed", 0x82, "lKey,pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_ShowCaptionMon_Speed>("ShowCaptionMon_Speed", 0x82, "lKey,newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_ShowCaptionMon_Timezone>("ShowCaptionMon_Timezone", 0x83, "lKey,pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_ShowCaptionMon_Timezone>("ShowCaptionMon_Timezone", 0x83, "lKey,newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_ShowCaptionMon_UserCount>("ShowCaptionMon_UserCount", 0x84, "lKey,pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_ShowCaptionMon_UserCount>("ShowCaptionMon_UserCount", 0x84, "lKey,newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_ShowCaptionMon_HW>("ShowCaptionMon_HW", 0x85, "lKey,pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_ShowCaptionMon_HW>("ShowCaptionMon_HW", 0x85, "lKey,newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_CaptionMode>("CaptionMode", 0x86, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_CaptionMode>("CaptionMode", 0x86, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_CaptionFontSize>("CaptionFontSize", 0x87, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_CaptionFontSize>("CaptionFontSize", 0x87, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_DateFormat>("DateFormat", 0x88, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_DateFormat>("DateFormat", 0x88, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_SetCaptionPos_Name>("SetCaptionPos_Name", 0x89, "lKey,pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_SetCaptionPos_Name>("SetCaptionPos_Name", 0x89, "lKey,newVal"),
      T::template Put<&IVORNMonitorCtrl2::put_IconStyle>("IconStyle", 0x8B, "newVal"),
      T::template Put<&IVORNMonitorCtrl2::put_Outline>("Outline", 0x8C, "lKey,newVal"),
      T::template Put<&IVORNMonitorCtrl2::put_UserCaption>("UserCaption", 0x8D, "lKey,newVal"),
      T::template Method<&IVORNMonitorCtrl2::ShowUserCaptionEx>("ShowUserCaptionEx", 0x8E, "lKey,caption,position,during"),
      T::template Method<&IVORNMonitorCtrl2::DrawCustomShape>("DrawCustomShape", 0x8F, "lKey,Type,xpos,ypos,Width,Height,red,green,blue"),
      T::template Get<&IVORNMonitorCtrl2::get_EventBlink>("EventBlink", 0x90, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_EventBlink>("EventBlink", 0x90, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_EventBlinkEx>("EventBlinkEx", 0x91, "lKey,pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_EventBlinkEx>("EventBlinkEx", 0x91, "lKey,newVal"),
      T::template Put<&IVORNMonitorCtrl2::put_EventHighlight>("EventHighlight", 0x92, "Type,newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_ShowMDArea>("ShowMDArea", 0x93, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_ShowMDArea>("ShowMDArea", 0x93, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_ShowMenu_AutoResolution>("ShowMenu_AutoResolution", 0x94, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_ShowMenu_AutoResolution>("ShowMenu_AutoResolution", 0x94, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_ShowMenu_PresetSetup>("ShowMenu_PresetSetup", 0x95, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_ShowMenu_PresetSetup>("ShowMenu_PresetSetup", 0x95, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_EnableDragDrop>("EnableDragDrop", 0x96, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_EnableDragDrop>("EnableDragDrop", 0x96, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_PTZAreaZoomInMode>("PTZAreaZoomInMode", 0x97, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_PTZAreaZoomInMode>("PTZAreaZoomInMode", 0x97, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_ShowCPWarning>("ShowCPWarning", 0x98, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_ShowCPWarning>("ShowCPWarning", 0x98, "newVal"),
      T::template Put<&IVORNMonitorCtrl2::put_bFullScreen>("bFullScreen", 0x99, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_RecDuration>("RecDuration", 0x9A, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_RecDuration>("RecDuration", 0x9A, "newVal"),
      T::template Get<&IVORNMonitorCtrl2::get_Language>("Language", 0x9B, "pVal"),
      T::template Put<&IVORNMonitorCtrl2::put_Language>("Language", 0x9B, "newVal"),
      T::template Method<&IVORNMonitorCtrl2::SetSaveImagePath>("SetSaveImagePath", 0x9C, "DirPath,FileType"),
      T::template Method<&IVORNMonitorCtrl2::SetFocusLine>("SetFocusLine", 0x9D, "sUseNewFocus,nStyle,nWidth,r,g,b"),
      T::template Method<&IVORNMonitorCtrl2::SetDZoomDefault>("SetDZoomDefault", 0x9E, "dz_Flag"),
      T::template Method<&IVORNMonitorCtrl2::SwitchSingleMode>("SwitchSingleMode", 0x9F, "bSingleMode"),
      T::template Get<&IVORNMonitorCtrl2::get_IsSingleMode>("IsSingleMode", 0xA0, "pVal"),
      T::template Method<&IVORNMonitorCtrl2::MouseWeel>("MouseWeel", 0xA1, "wParam,lParam"),
      T::template Method<&IVORNMonitorCtrl2::ReceiveShiftKeyDown>("ReceiveShiftKeyDown", 0xA2),
      T::template Method<&IVORNMonitorCtrl2::ReceiveShiftKeyUp>("ReceiveShiftKeyUp", 0xA3),
      T::template Method<&IVORNMonitorCtrl2::SetWindowType>("SetWindowType", 0xA4, "nType"),
      T::template Put<&IVORNMonitorCtrl2::put_PrintLog>("PrintLog", 0xA5, "newVal"),
      T::template Put<&IVORNMonitorCtrl2::put_PrintLogPath>("PrintLogPath", 0xA6, "newVal"),
      T::template Method<&IVORNMonitorCtrl2::PlayMicWave>("PlayMicWave", 0xA7, "lKey,micNo,FilePath"),
      T::template Method<&IVORNMonitorCtrl2::PlayMicWaveEx>("PlayMicWaveEx", 0xA8, "lKey,micNo,FilePath,repeat,duration"),
      T::template Method<&IVORNMonitorCtrl2::StopMicWave>("StopMicWave", 0xA9, "lKey,micNo"),
      T::template Put<&IVORNMonitorCtrl2::put_FisheyeSetting>("FisheyeSetting", 0xAA, "lKey,newVal"),
      T::template Method<&IVORNMonitorCtrl2::GetDeviceName>("GetDeviceName", 0xAB, "lKey,Type"),
      T::template Method<&IVORNMonitorCtrl2::GetCurrentContentList>("GetCurrentContentList", 0xAC, "lKey"),
      T::template Method<&IVORNMonitorCtrl2::GetAllContentList>("GetAllContentList", 0xAD, "lKey"),
      T::template Method<&IVORNMonitorCtrl2::NVS_GetChannelList>("NVS_GetChannelList", 0xAE, "lKey"),
      T::template Get<&IVORNMonitorCtrl2::get_SupportPTZ>("SupportPTZ", 0xAF, "lKey,pVal"),
      T::template Get<&IVORNMonitorCtrl2::get_SupportRelay>("SupportRelay", 0xB0, "lKey,pVal"),
      T::template Get<&IVORNMonitorCtrl2::get_SupportRemoteDVR>("SupportRemoteDVR", 0xB1, "lKey,pVal"),
      T::template Get<&IVORNMonitorCtrl2::get_SupportOSDCommand>("SupportOSDCommand", 0xB2, "lKey,pVal"),
      T::template Get<&IVORNMonitorCtrl2::get_ProhibitAudio>("ProhibitAudio", 0xB3, "lKey,pVal"),
      T::template Get<&IVORNMonitorCtrl2::get_ProhibitMic>("ProhibitMic", 0xB4, "lKey,pVal"),
      T::template Get<&IVORNMonitorCtrl2::get_SupportTTA>("SupportTTA", 0xB5, "lKey,pVal"),
      T::template Function<&IVORNMonitorCtrl2::TimeToDate>("TimeToDate", 0xB6, "secTime,nTimeZone,bDayLight,pVal"),
      T::template Function<&IVORNMonitorCtrl2::FetchPicture>("FetchPicture", 0xB7, "lKey,pPicture"),
  };
}

}  // namespace detail

template <class C>
const plat::com::DispatchTable<C>& IVORNMonitorCtrlTable() {
  static const plat::com::DispatchTable<C> table = std::apply(
      [](const auto&... rows) { return plat::com::DispatchTable<C>("IVORNMonitorCtrl", IID_IVORNMonitorCtrl, {rows...}); },
      detail::IVORNMonitorCtrlRows<C>());
  return table;
}

// Every row of IVORNMonitorCtrl first, then the second interface's own.
template <class C>
const plat::com::DispatchTable<C>& IVORNMonitorCtrl2Table() {
  static const plat::com::DispatchTable<C> table = std::apply(
      [](const auto&... inherited) {
        return std::apply(
            [&](const auto&... own) {
              return plat::com::DispatchTable<C>("IVORNMonitorCtrl2", IID_IVORNMonitorCtrl2, {inherited..., own...},
                                                 "IVORNMonitorCtrl");
            },
            detail::IVORNMonitorCtrl2OwnRows<C>());
      },
      detail::IVORNMonitorCtrlRows<C>());
  return table;
}

}  // namespace vorn

// The data objects the events carry. A host receives each as its IDispatch,
// so until they have interfaces of their own that is what these names mean.
using IVideoFrameInfo = IDispatch;
using IAudioFrameInfo = IDispatch;
using IServerTime = IDispatch;
using IContentList = IDispatch;
using IMonDVrSSiteList = IDispatch;
using IMonDVrSSiteInfo = IDispatch;
using IDeviceName = IDispatch;
using IStreamList = IDispatch;
using IMonResolutionMap = IDispatch;
using IMonNVSChannelList = IDispatch;

// The 47 events of _IVORNMonitorCtrlEvents in DISPID order, the one place
// they are written: X(name, DISPID, routes, (type, argument)...). The event
// rows of IVORNMonitorCtrlEvents(), the direct sink interface and both firing
// classes are expanded from it, so they cannot disagree on a number, an
// argument or a route. Routes: Both (direct sinks and dispatch sinks),
// ConnectionPointOnly (dispatch sinks only), DeclaredOnly (never fired).
// Types are the C++ types a firing function takes; an interface name also
// gives the type library its spelling.
// clang-format off
#define VORN_MONITOR_CTRL_EVENTS(X) \
  X(AckReceived,                0x01, Both, (LONG, ackCode), (LONG, param)) \
  X(ErrorReceived,              0x02, Both, (LONG, errorCode), (LONG, param)) \
  X(VideoFrameReceived,         0x03, Both, (IVideoFrameInfo*, pIVfi), (uint64_t, pFrameData)) \
  X(ServerTimeReceived,         0x04, Both, (IServerTime*, pIST)) \
  X(AckReceived2,               0x05, Both, (LONG, lKey), (LONG, ackCode), (LONG, param)) \
  X(ErrorReceived2,             0x06, Both, (LONG, lKey), (LONG, errorCode), (LONG, param)) \
  X(VideoFrameReceived2,        0x07, Both, (LONG, lKey), (IVideoFrameInfo*, pIVfi), (uint64_t, pFrameData)) \
  X(ServerTimeReceived2,        0x08, Both, (LONG, lKey), (IServerTime*, pIST)) \
  X(MonCleaned,                 0x09, Both, (LONG, lKey)) \
  X(ContentListReceived,        0x0A, Both, (LONG, lKey), (IContentList*, pIContentList)) \
  X(MonDVrSSiteListReceived,    0x0B, Both, (LONG, lKey), (IMonDVrSSiteList*, pIMonDVrSSiteList)) \
  X(DVrSSiteInfoReceived,       0x0C, Both, (LONG, lKey), (IMonDVrSSiteInfo*, pIMonDVrSSiteInfo)) \
  X(MonSelected,                0x0D, Both, (SHORT, monNo)) \
  X(MonLooped,                  0x0E, Both) \
  X(MouseMoved,                 0x0F, Both, (LONG, x), (LONG, y)) \
  X(MouseDropped,               0x10, Both, (LONG, lKey), (LONG, x), (LONG, y)) \
  X(ResolutionChanged,          0x11, Both, (SHORT, resolution)) \
  X(ResolutionChanged2,         0x12, Both, (LONG, lKey), (SHORT, resolution)) \
  X(TryReconnect,               0x13, Both) \
  X(Reconnected,                0x14, Both) \
  X(TryReconnect2,              0x15, Both, (LONG, lKey)) \
  X(Reconnected2,               0x16, Both, (LONG, lKey)) \
  X(MonSwapped,                 0x17, Both, (SHORT, fromMonNo), (SHORT, toMonNo)) \
  X(AckGetPtzPos,               0x18, Both, (double, Pan), (double, Tilt), (double, Zoom)) \
  X(AckGetPtzPos2,              0x19, Both, (LONG, lKey), (double, Pan), (double, Tilt), (double, Zoom)) \
  X(FrameRateChanged,           0x1A, Both, (SHORT, fps)) \
  X(FrameRateChanged2,          0x1B, Both, (LONG, lKey), (SHORT, fps)) \
  X(DeviceNameReceived,         0x1C, Both, (IDeviceName*, pIDN)) \
  X(DeviceNameReceived2,        0x1D, Both, (LONG, lKey), (IDeviceName*, pIDN)) \
  X(ShowCaptionChanged,         0x1E, Both) \
  X(ShowCaptionChanged2,        0x1F, Both, (LONG, lKey)) \
  X(StreamListReceived,         0x20, Both, (LONG, lKey), (IStreamList*, pIStreamList)) \
  X(PlayStreamChanged,          0x21, Both, (LONG, lKey), (LONG, streamNo)) \
  X(PlayMicWaveCompleted,       0x22, Both, (LONG, lKey)) \
  X(ResolutionMapReceived,      0x23, ConnectionPointOnly, (LONG, lKey), (IMonResolutionMap*, pIResolutionMap)) \
  X(MonNVSChannelListReceived,  0x24, Both, (LONG, lKey), (IMonNVSChannelList*, pIMonNvsChannelList)) \
  X(RecordingFileMade,          0x25, Both, (LONG, lKey), (SHORT, Status), (BSTR, filename)) \
  X(AudioFrameReceived,         0x26, ConnectionPointOnly, (IAudioFrameInfo*, pIAfi), (uint64_t, pAudioData)) \
  X(AudioFrameReceived2,        0x27, ConnectionPointOnly, (LONG, lKey), (IAudioFrameInfo*, pIAfi), (uint64_t, pAudioData)) \
  X(CloseFullScreen,            0x28, ConnectionPointOnly) \
  X(AckPtzReceived,             0x29, Both, (LONG, ackCode), (LONG, param)) \
  X(AckPtzReceived2,            0x2A, Both, (LONG, lKey), (LONG, ackCode), (LONG, param)) \
  X(InstantPlayerMenuSelected,  0x2B, Both, (LONG, lKey), (LONG, lPlayTime)) \
  X(ServiceChannelGroupChanged, 0x2C, Both, (LONG, lKey), (SHORT, Count), (SHORT, index)) \
  X(ChannelOpenPrevented,       0x2D, DeclaredOnly) \
  X(MouseDblClicked,            0x2E, Both) \
  X(FisheyeSelected,            0x2F, Both, (LONG, lKey), (BSTR, FishEye))
// clang-format on

// An event's (type, argument) pairs as a parameter list or as an argument
// list, for expanding the list above. No event has more than four arguments.
#define VORN_EVENT_PARAMS(...) VORN_EVENT_EACH(VORN_EVENT_PARAM, __VA_ARGS__)
#define VORN_EVENT_ARGS(...) VORN_EVENT_EACH(VORN_EVENT_ARG, __VA_ARGS__)
#define VORN_EVENT_PARAM(type, name) type name
#define VORN_EVENT_ARG(type, name) name
#define VORN_EVENT_EACH(M, ...) __VA_OPT__(VORN_EVENT_EACH_OF(__VA_ARGS__, 4, 3, 2, 1)(M, __VA_ARGS__))
#define VORN_EVENT_EACH_OF(a, b, c, d, count, ...) VORN_EVENT_EACH_##count
#define VORN_EVENT_EACH_1(M, a) M a
#define VORN_EVENT_EACH_2(M, a, b) M a, M b
#define VORN_EVENT_EACH_3(M, a, b, c) M a, M b, M c
#define VORN_EVENT_EACH_4(M, a, b, c, d) M a, M b, M c, M d

namespace vorn {

// Events are only described here: the firing code packs their arguments.
enum class EventRoutes : uint8_t { Both, ConnectionPointOnly, DeclaredOnly };

struct EventParam {
  VARTYPE type;
  const char* name;
  const char* typeName;  // as the type library spells it ("IServerTime*", "uint64")
};

struct EventInfo {
  const char* name;
  DISPID dispid;
  EventRoutes routes;
  const EventParam* params;
  uint8_t paramCount;
};

// The 47 events of _IVORNMonitorCtrlEvents in DISPID order.
std::span<const EventInfo> IVORNMonitorCtrlEvents();
std::string DescribeEvents();

// The whole type library in readable form: the two interfaces as the tables
// describe them, the event interface and the coclass.
std::string PrintTypeLibrary(const plat::com::DispatchTableBase& ctrl, const plat::com::DispatchTableBase& ctrl2);

}  // namespace vorn
