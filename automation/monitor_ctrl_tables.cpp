#include "automation/monitor_ctrl_tables.h"

#include <strings.h>

#include <vector>

#include "automation/monitor_ctrl_interfaces.h"

namespace vorn {
namespace {

// DISPIDs 0x4F to 0x54, 0x57 to 0x5B and 0x8A are the ones hosts already
// use; the others were given in this order, skipping those.
constexpr MemberInfo kCtrlMembers[] = {
    Method<&IVORNMonitorCtrl::Connect>("Connect", 0x01, "IPAddr PortNum UserID Password"),
    Method<&IVORNMonitorCtrl::Disconnect>("Disconnect", 0x02, ""),
    Method<&IVORNMonitorCtrl::DisconnectAll>("DisconnectAll", 0x03, ""),
    PropertyGet<&IVORNMonitorCtrl::get_Connection>("Connection", 0x04, "pVal"),
    Method<&IVORNMonitorCtrl::PlayVideo>("PlayVideo", 0x05, "channelNum resolution FrameRate"),
    Method<&IVORNMonitorCtrl::PlayVideoEx>("PlayVideoEx", 0x06, "pIVideoTypeEx"),
    Method<&IVORNMonitorCtrl::StopVideo>("StopVideo", 0x07, ""),
    Method<&IVORNMonitorCtrl::GetCurrentServerTime>("GetCurrentServerTime", 0x08, ""),
    Method<&IVORNMonitorCtrl::IsVideoAvailable>("IsVideoAvailable", 0x09, "ChannelNumber retVal"),
    PropertyGet<&IVORNMonitorCtrl::get_Division>("Division", 0x0A, "pVal"),
    PropertyPut<&IVORNMonitorCtrl::put_Division>("Division", 0x0A, "newVal"),
    PropertyGet<&IVORNMonitorCtrl::get_CurSelectedMon>("CurSelectedMon", 0x0B, "pVal"),
    PropertyPut<&IVORNMonitorCtrl::put_CurSelectedMon>("CurSelectedMon", 0x0B, "newVal"),
    Method<&IVORNMonitorCtrl::ChangeMonSel>("ChangeMonSel", 0x0C, "xpos ypos"),
    Method<&IVORNMonitorCtrl::SetMaxDivision>("SetMaxDivision", 0x0D, "nMaxDiv"),
    Method<&IVORNMonitorCtrl::ResizeMonitor>("ResizeMonitor", 0x0E, "nWidth nHeight"),
    PropertyGet<&IVORNMonitorCtrl::get_Stretch>("Stretch", 0x0F, "pVal"),
    PropertyPut<&IVORNMonitorCtrl::put_Stretch>("Stretch", 0x0F, "newVal"),
    PropertyGet<&IVORNMonitorCtrl::get_ShowCaption>("ShowCaption", 0x10, "pVal"),
    PropertyPut<&IVORNMonitorCtrl::put_ShowCaption>("ShowCaption", 0x10, "newVal"),
    PropertyGet<&IVORNMonitorCtrl::get_ShowMenuButton>("ShowMenuButton", 0x11, "pVal"),
    PropertyPut<&IVORNMonitorCtrl::put_ShowMenuButton>("ShowMenuButton", 0x11, "newVal"),
    PropertyGet<&IVORNMonitorCtrl::get_RGBMode>("RGBMode", 0x12, "pVal"),
    PropertyPut<&IVORNMonitorCtrl::put_RGBMode>("RGBMode", 0x12, "newVal"),
    PropertyGet<&IVORNMonitorCtrl::get_VideoReceivingMode>("VideoReceivingMode", 0x13, "pVal"),
    PropertyPut<&IVORNMonitorCtrl::put_VideoReceivingMode>("VideoReceivingMode", 0x13, "newVal"),
    PropertyGet<&IVORNMonitorCtrl::get_bUseDirectX>("bUseDirectX", 0x14, "pVal"),
    PropertyPut<&IVORNMonitorCtrl::put_bUseDirectX>("bUseDirectX", 0x14, "newVal"),
    PropertyGet<&IVORNMonitorCtrl::get_ClientPullingMode>("ClientPullingMode", 0x15, "pVal"),
    PropertyPut<&IVORNMonitorCtrl::put_ClientPullingMode>("ClientPullingMode", 0x15, "newVal"),
    PropertyGet<&IVORNMonitorCtrl::get_DrawFocusLineFlag>("DrawFocusLineFlag", 0x16, "pVal"),
    PropertyPut<&IVORNMonitorCtrl::put_DrawFocusLineFlag>("DrawFocusLineFlag", 0x16, "newVal"),
    PropertyGet<&IVORNMonitorCtrl::get_ShowPTZUI>("ShowPTZUI", 0x17, "pVal"),
    PropertyPut<&IVORNMonitorCtrl::put_ShowPTZUI>("ShowPTZUI", 0x17, "newVal"),
    Method<&IVORNMonitorCtrl::SetCaptionColor>("SetCaptionColor", 0x18, "r g b"),
    Method<&IVORNMonitorCtrl::SetShowPopupMenu>("SetShowPopupMenu", 0x19, "bShow"),
    Method<&IVORNMonitorCtrl::SetEventHandler>("SetEventHandler", 0x1A, "bThread lThreadID hWnd identifier"),
    Method<&IVORNMonitorCtrl::StartRecording>("StartRecording", 0x1B, "DirPath filename"),
    Method<&IVORNMonitorCtrl::StopRecording>("StopRecording", 0x1C, ""),
    Method<&IVORNMonitorCtrl::StartPTZ>("StartPTZ", 0x1D, "ChannelNumber"),
    Method<&IVORNMonitorCtrl::StopPTZ>("StopPTZ", 0x1E, ""),
    Method<&IVORNMonitorCtrl::SaveImage>("SaveImage", 0x4F, "bstrFullPath"),
    Method<&IVORNMonitorCtrl::LoadImage>("LoadImage", 0x50, "bstrFullPath"),
    Method<&IVORNMonitorCtrl::GetIVORNPtzCtrl>("GetIVORNPtzCtrl", 0x53, "ppInfo"),
};

constexpr MemberInfo kCtrl2OwnMembers[] = {
    Method<&IVORNMonitorCtrl2::ConnectEx>("ConnectEx", 0x1F, "lKey bDvrs IP Port UserID Password"),
    Method<&IVORNMonitorCtrl2::ConnectEx2>("ConnectEx2", 0x20, "lKey bDvrs IP Port UserID Password extcompany"),
    Method<&IVORNMonitorCtrl2::ConnectEx3>("ConnectEx3", 0x21, "lKey bDvrs IP Port UserID Password extcompany Type AdditionalCode"),
    Method<&IVORNMonitorCtrl2::ConnectSession>("ConnectSession", 0x22, "lKey bDvrs IP Port UserID Password extcompany Type AdditionalCode"),
    Method<&IVORNMonitorCtrl2::DisconnectEx>("DisconnectEx", 0x23, "lKey"),
    PropertyGet<&IVORNMonitorCtrl2::get_ConnectionOf>("ConnectionOf", 0x24, "lKey pVal"),
    Method<&IVORNMonitorCtrl2::IsVideoAvailableEx>("IsVideoAvailableEx", 0x25, "lKey ChannelNumber retVal"),
    Method<&IVORNMonitorCtrl2::GetCurrentServerTimeEx>("GetCurrentServerTimeEx", 0x26, "lKey"),
    Method<&IVORNMonitorCtrl2::Play>("Play", 0x27, "lKey channelNum resolution FrameRate"),
    Method<&IVORNMonitorCtrl2::PlayEx>("PlayEx", 0x28, "lKey pIVideoTypeEx"),
    Method<&IVORNMonitorCtrl2::Stop>("Stop", 0x29, "lKey"),
    Method<&IVORNMonitorCtrl2::SaveImageEx>("SaveImageEx", 0x51, "lKey bstrFullPath bstrMemo bName bDate bEvent"),
    Method<&IVORNMonitorCtrl2::LoadImageEx>("LoadImageEx", 0x52, "lKey bstrFullPath"),
    Method<&IVORNMonitorCtrl2::GetIVORNPtzCtrlEx>("GetIVORNPtzCtrlEx", 0x54, "lKey ppInfo"),
    PropertyGet<&IVORNMonitorCtrl2::get_FrameRate>("FrameRate", 0x57, "lKey pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_FrameRate>("FrameRate", 0x57, "lKey newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_resolution>("resolution", 0x58, "lKey pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_resolution>("resolution", 0x58, "lKey newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_AutoResolution>("AutoResolution", 0x59, "lKey pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_AutoResolution>("AutoResolution", 0x59, "lKey newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_AudioPlay>("AudioPlay", 0x5A, "lKey pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_AudioPlay>("AudioPlay", 0x5A, "lKey newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_AudioVolume>("AudioVolume", 0x5B, "lKey pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_AudioVolume>("AudioVolume", 0x5B, "lKey newVal"),
    Method<&IVORNMonitorCtrl2::SaveImageEx2>("SaveImageEx2", 0x8A, "lKey bstrFullPath bstrMemo bName bDate bEvent pSecTime pSecMiliTime pDST"),
    PropertyGet<&IVORNMonitorCtrl2::get_MonOfKey>("MonOfKey", 0x2A, "lKey pVal"),
    Method<&IVORNMonitorCtrl2::SetCurrentSelMonByKey>("SetCurrentSelMonByKey", 0x2B, "lKey"),
    Method<&IVORNMonitorCtrl2::FillOrder>("FillOrder", 0x2C, ""),
    PropertyGet<&IVORNMonitorCtrl2::get_CurEvent>("CurEvent", 0x2D, "lKey pVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_ShowCaption_SiteName>("ShowCaption_SiteName", 0x2E, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_ShowCaption_SiteName>("ShowCaption_SiteName", 0x2E, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_ShowCaption_Channel>("ShowCaption_Channel", 0x2F, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_ShowCaption_Channel>("ShowCaption_Channel", 0x2F, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_ShowCaption_Name>("ShowCaption_Name", 0x30, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_ShowCaption_Name>("ShowCaption_Name", 0x30, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_ShowCaption_Time>("ShowCaption_Time", 0x31, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_ShowCaption_Time>("ShowCaption_Time", 0x31, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_ShowCaption_Event>("ShowCaption_Event", 0x32, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_ShowCaption_Event>("ShowCaption_Event", 0x32, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_ShowCaption_Speed>("ShowCaption_Speed", 0x33, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_ShowCaption_Speed>("ShowCaption_Speed", 0x33, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_ShowMenuButton_Recording>("ShowMenuButton_Recording", 0x34, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_ShowMenuButton_Recording>("ShowMenuButton_Recording", 0x34, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_ShowMenuButton_Ptz>("ShowMenuButton_Ptz", 0x35, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_ShowMenuButton_Ptz>("ShowMenuButton_Ptz", 0x35, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_ShowMenuButton_Audio>("ShowMenuButton_Audio", 0x36, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_ShowMenuButton_Audio>("ShowMenuButton_Audio", 0x36, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_ShowMenuButton_Disconnect>("ShowMenuButton_Disconnect", 0x37, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_ShowMenuButton_Disconnect>("ShowMenuButton_Disconnect", 0x37, "newVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_SiteName>("SiteName", 0x38, "lKey newVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_ChannelName>("ChannelName", 0x39, "lKey newVal"),
    Method<&IVORNMonitorCtrl2::StartRecordingEx>("StartRecordingEx", 0x3A, "lKey DirPath filename bSaveMotionArea"),
    Method<&IVORNMonitorCtrl2::SetRecordingPath>("SetRecordingPath", 0x3B, "DirPath"),
    Method<&IVORNMonitorCtrl2::StopRecordingEx>("StopRecordingEx", 0x3C, "lKey"),
    Method<&IVORNMonitorCtrl2::StartPTZEx>("StartPTZEx", 0x3D, "lKey"),
    Method<&IVORNMonitorCtrl2::StopPTZEx>("StopPTZEx", 0x3E, "lKey"),
    Method<&IVORNMonitorCtrl2::GetContentList>("GetContentList", 0x3F, "lKey"),
    Method<&IVORNMonitorCtrl2::GetDVrSSiteInfo>("GetDVrSSiteInfo", 0x40, "lKey SerialNumber"),
    Method<&IVORNMonitorCtrl2::GetDVrSSiteList>("GetDVrSSiteList", 0x41, "lKey"),
    Method<&IVORNMonitorCtrl2::OpenDVrSSite>("OpenDVrSSite", 0x42, "lKey SiteSerialNumber"),
    PropertyGet<&IVORNMonitorCtrl2::get_MicVolume>("MicVolume", 0x43, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_MicVolume>("MicVolume", 0x43, "newVal"),
    Method<&IVORNMonitorCtrl2::PlayMic>("PlayMic", 0x44, "lKey micNo"),
    Method<&IVORNMonitorCtrl2::StopMic>("StopMic", 0x45, "lKey micNo"),
    PropertyGet<&IVORNMonitorCtrl2::get_ViewMode>("ViewMode", 0x46, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_ViewMode>("ViewMode", 0x46, "newVal"),
    Method<&IVORNMonitorCtrl2::GetStreamList>("GetStreamList", 0x47, "lKey channelNum"),
    Method<&IVORNMonitorCtrl2::PlayStream>("PlayStream", 0x48, "lKey channelNum streamNo"),
    Method<&IVORNMonitorCtrl2::AutoPlay>("AutoPlay", 0x49, "lKey bDvrs IP Port UserID Password extcompany channelNum resolution FrameRate"),
    Method<&IVORNMonitorCtrl2::AutoPlayDVrS>("AutoPlayDVrS", 0x4A, "lKey IP Port UserID Password SiteSerialNumber channelNum resolution FrameRate"),
    Method<&IVORNMonitorCtrl2::AddRTSPStream>("AddRTSPStream", 0x4B, "lKey Address"),
    PropertyGet<&IVORNMonitorCtrl2::get_PlayEncType>("PlayEncType", 0x4C, "lKey pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_PlayEncType>("PlayEncType", 0x4C, "lKey newVal"),
    Method<&IVORNMonitorCtrl2::GetIPbyDomain>("GetIPbyDomain", 0x4D, "SvrIP Domain Port IP"),
    PropertyGet<&IVORNMonitorCtrl2::get_SupportServiceChannel>("SupportServiceChannel", 0x4E, "lKey pVal"),
    Method<&IVORNMonitorCtrl2::PlayServiceChannel>("PlayServiceChannel", 0x55, "lKey Type Channels"),
    PropertyPut<&IVORNMonitorCtrl2::put_ShowServiceChannelCaption>("ShowServiceChannelCaption", 0x56, "newVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_ServiceChannelShowDivision>("ServiceChannelShowDivision", 0x5C, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_SetHWDecodingFlag>("SetHWDecodingFlag", 0x5D, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_SetHWDecodingFlag>("SetHWDecodingFlag", 0x5D, "newVal"),
    Method<&IVORNMonitorCtrl2::SetHardLoadProcessingHW>("SetHardLoadProcessingHW", 0x5E, ""),
    PropertyGet<&IVORNMonitorCtrl2::get_DecodeingTypeAutoSwitching>("DecodeingTypeAutoSwitching", 0x5F, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_DecodeingTypeAutoSwitching>("DecodeingTypeAutoSwitching", 0x5F, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_IsEnableMemory>("IsEnableMemory", 0x60, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_SetQtFlag>("SetQtFlag", 0x61, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_Weight>("Weight", 0x62, "pVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_AutoPerformanceMode>("AutoPerformanceMode", 0x63, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_AutoPerformanceMode>("AutoPerformanceMode", 0x63, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_LowBandwidthMode>("LowBandwidthMode", 0x64, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_LowBandwidthMode>("LowBandwidthMode", 0x64, "newVal"),
    Method<&IVORNMonitorCtrl2::SetClientPullingValue>("SetClientPullingValue", 0x65, "nAction nValue"),
    PropertyGet<&IVORNMonitorCtrl2::get_Reconnect>("Reconnect", 0x66, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_Reconnect>("Reconnect", 0x66, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_ReconnectTimeout>("ReconnectTimeout", 0x67, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_ReconnectTimeout>("ReconnectTimeout", 0x67, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_RcvVideoDataType>("RcvVideoDataType", 0x68, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_RcvVideoDataType>("RcvVideoDataType", 0x68, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_AudioReceivingMode>("AudioReceivingMode", 0x69, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_AudioReceivingMode>("AudioReceivingMode", 0x69, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_RcvAudioDataType>("RcvAudioDataType", 0x6A, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_RcvAudioDataType>("RcvAudioDataType", 0x6A, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_BufferingTime>("BufferingTime", 0x6B, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_BufferingTime>("BufferingTime", 0x6B, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_Buffering>("Buffering", 0x6C, "lKey pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_Buffering>("Buffering", 0x6C, "lKey newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_SecurityType>("SecurityType", 0x6D, "lKey pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_SecurityType>("SecurityType", 0x6D, "lKey newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_Deinterlace>("Deinterlace", 0x6E, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_Deinterlace>("Deinterlace", 0x6E, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_FieldOrder>("FieldOrder", 0x6F, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_FieldOrder>("FieldOrder", 0x6F, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_ColorSpace>("ColorSpace", 0x70, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_ColorSpace>("ColorSpace", 0x70, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_UseDirectShow>("UseDirectShow", 0x71, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_UseDirectShow>("UseDirectShow", 0x71, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_NoClearMode>("NoClearMode", 0x72, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_NoClearMode>("NoClearMode", 0x72, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_PTZTimeout>("PTZTimeout", 0x73, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_PTZTimeout>("PTZTimeout", 0x73, "newVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_AdminActivityLogin>("AdminActivityLogin", 0x74, "newVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_UACMode>("UACMode", 0x75, "newVal"),
    Method<&IVORNMonitorCtrl2::ReconnectAll>("ReconnectAll", 0x76, ""),
    Method<&IVORNMonitorCtrl2::Freeze>("Freeze", 0x77, ""),
    PropertyGet<&IVORNMonitorCtrl2::get_ShowCaption_Timezone>("ShowCaption_Timezone", 0x78, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_ShowCaption_Timezone>("ShowCaption_Timezone", 0x78, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_ShowCaption_Size>("ShowCaption_Size", 0x79, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_ShowCaption_Size>("ShowCaption_Size", 0x79, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_ShowCaption_UserCount>("ShowCaption_UserCount", 0x7A, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_ShowCaption_UserCount>("ShowCaption_UserCount", 0x7A, "newVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_ShowSWHWCount>("ShowSWHWCount", 0x7B, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_ShowCaptionMon>("ShowCaptionMon", 0x7C, "lKey pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_ShowCaptionMon>("ShowCaptionMon", 0x7C, "lKey newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_ShowCaptionMon_SiteName>("ShowCaptionMon_SiteName", 0x7D, "lKey pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_ShowCaptionMon_SiteName>("ShowCaptionMon_SiteName", 0x7D, "lKey newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_ShowCaptionMon_Channel>("ShowCaptionMon_Channel", 0x7E, "lKey pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_ShowCaptionMon_Channel>("ShowCaptionMon_Channel", 0x7E, "lKey newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_ShowCaptionMon_Name>("ShowCaptionMon_Name", 0x7F, "lKey pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_ShowCaptionMon_Name>("ShowCaptionMon_Name", 0x7F, "lKey newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_ShowCaptionMon_Time>("ShowCaptionMon_Time", 0x80, "lKey pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_ShowCaptionMon_Time>("ShowCaptionMon_Time", 0x80, "lKey newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_ShowCaptionMon_Event>("ShowCaptionMon_Event", 0x81, "lKey pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_ShowCaptionMon_Event>("ShowCaptionMon_Event", 0x81, "lKey newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_ShowCaptionMon_Speed>("ShowCaptionMon_Speed", 0x82, "lKey pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_ShowCaptionMon_Speed>("ShowCaptionMon_Speed", 0x82, "lKey newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_ShowCaptionMon_Timezone>("ShowCaptionMon_Timezone", 0x83, "lKey pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_ShowCaptionMon_Timezone>("ShowCaptionMon_Timezone", 0x83, "lKey newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_ShowCaptionMon_UserCount>("ShowCaptionMon_UserCount", 0x84, "lKey pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_ShowCaptionMon_UserCount>("ShowCaptionMon_UserCount", 0x84, "lKey newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_ShowCaptionMon_HW>("ShowCaptionMon_HW", 0x85, "lKey pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_ShowCaptionMon_HW>("ShowCaptionMon_HW", 0x85, "lKey newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_CaptionMode>("CaptionMode", 0x86, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_CaptionMode>("CaptionMode", 0x86, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_CaptionFontSize>("CaptionFontSize", 0x87, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_CaptionFontSize>("CaptionFontSize", 0x87, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_DateFormat>("DateFormat", 0x88, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_DateFormat>("DateFormat", 0x88, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_SetCaptionPos_Name>("SetCaptionPos_Name", 0x89, "lKey pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_SetCaptionPos_Name>("SetCaptionPos_Name", 0x89, "lKey newVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_IconStyle>("IconStyle", 0x8B, "newVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_Outline>("Outline", 0x8C, "lKey newVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_UserCaption>("UserCaption", 0x8D, "lKey newVal"),
    Method<&IVORNMonitorCtrl2::ShowUserCaptionEx>("ShowUserCaptionEx", 0x8E, "lKey caption position during"),
    Method<&IVORNMonitorCtrl2::DrawCustomShape>("DrawCustomShape", 0x8F, "lKey Type xpos ypos Width Height red green blue"),
    PropertyGet<&IVORNMonitorCtrl2::get_EventBlink>("EventBlink", 0x90, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_EventBlink>("EventBlink", 0x90, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_EventBlinkEx>("EventBlinkEx", 0x91, "lKey pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_EventBlinkEx>("EventBlinkEx", 0x91, "lKey newVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_EventHighlight>("EventHighlight", 0x92, "Type newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_ShowMDArea>("ShowMDArea", 0x93, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_ShowMDArea>("ShowMDArea", 0x93, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_ShowMenu_AutoResolution>("ShowMenu_AutoResolution", 0x94, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_ShowMenu_AutoResolution>("ShowMenu_AutoResolution", 0x94, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_ShowMenu_PresetSetup>("ShowMenu_PresetSetup", 0x95, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_ShowMenu_PresetSetup>("ShowMenu_PresetSetup", 0x95, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_EnableDragDrop>("EnableDragDrop", 0x96, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_EnableDragDrop>("EnableDragDrop", 0x96, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_PTZAreaZoomInMode>("PTZAreaZoomInMode", 0x97, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_PTZAreaZoomInMode>("PTZAreaZoomInMode", 0x97, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_ShowCPWarning>("ShowCPWarning", 0x98, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_ShowCPWarning>("ShowCPWarning", 0x98, "newVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_bFullScreen>("bFullScreen", 0x99, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_RecDuration>("RecDuration", 0x9A, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_RecDuration>("RecDuration", 0x9A, "newVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_Language>("Language", 0x9B, "pVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_Language>("Language", 0x9B, "newVal"),
    Method<&IVORNMonitorCtrl2::SetSaveImagePath>("SetSaveImagePath", 0x9C, "DirPath FileType"),
    Method<&IVORNMonitorCtrl2::SetFocusLine>("SetFocusLine", 0x9D, "sUseNewFocus nStyle nWidth r g b"),
    Method<&IVORNMonitorCtrl2::SetDZoomDefault>("SetDZoomDefault", 0x9E, "dz_Flag"),
    Method<&IVORNMonitorCtrl2::SwitchSingleMode>("SwitchSingleMode", 0x9F, "bSingleMode"),
    PropertyGet<&IVORNMonitorCtrl2::get_IsSingleMode>("IsSingleMode", 0xA0, "pVal"),
    Method<&IVORNMonitorCtrl2::MouseWeel>("MouseWeel", 0xA1, "wParam lParam"),
    Method<&IVORNMonitorCtrl2::ReceiveShiftKeyDown>("ReceiveShiftKeyDown", 0xA2, ""),
    Method<&IVORNMonitorCtrl2::ReceiveShiftKeyUp>("ReceiveShiftKeyUp", 0xA3, ""),
    Method<&IVORNMonitorCtrl2::SetWindowType>("SetWindowType", 0xA4, "nType"),
    PropertyPut<&IVORNMonitorCtrl2::put_PrintLog>("PrintLog", 0xA5, "newVal"),
    PropertyPut<&IVORNMonitorCtrl2::put_PrintLogPath>("PrintLogPath", 0xA6, "newVal"),
    Method<&IVORNMonitorCtrl2::PlayMicWave>("PlayMicWave", 0xA7, "lKey micNo FilePath"),
    Method<&IVORNMonitorCtrl2::PlayMicWaveEx>("PlayMicWaveEx", 0xA8, "lKey micNo FilePath repeat duration"),
    Method<&IVORNMonitorCtrl2::StopMicWave>("StopMicWave", 0xA9, "lKey micNo"),
    PropertyPut<&IVORNMonitorCtrl2::put_FisheyeSetting>("FisheyeSetting", 0xAA, "lKey newVal"),
    Method<&IVORNMonitorCtrl2::GetDeviceName>("GetDeviceName", 0xAB, "lKey Type"),
    Method<&IVORNMonitorCtrl2::GetCurrentContentList>("GetCurrentContentList", 0xAC, "lKey"),
    Method<&IVORNMonitorCtrl2::GetAllContentList>("GetAllContentList", 0xAD, "lKey"),
    Method<&IVORNMonitorCtrl2::NVS_GetChannelList>("NVS_GetChannelList", 0xAE, "lKey"),
    PropertyGet<&IVORNMonitorCtrl2::get_SupportPTZ>("SupportPTZ", 0xAF, "lKey pVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_SupportRelay>("SupportRelay", 0xB0, "lKey pVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_SupportRemoteDVR>("SupportRemoteDVR", 0xB1, "lKey pVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_SupportOSDCommand>("SupportOSDCommand", 0xB2, "lKey pVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_ProhibitAudio>("ProhibitAudio", 0xB3, "lKey pVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_ProhibitMic>("ProhibitMic", 0xB4, "lKey pVal"),
    PropertyGet<&IVORNMonitorCtrl2::get_SupportTTA>("SupportTTA", 0xB5, "lKey pVal"),
    Method<&IVORNMonitorCtrl2::TimeToDate>("TimeToDate", 0xB6, "secTime nTimeZone bDayLight pVal"),
    Method<&IVORNMonitorCtrl2::FetchPicture>("FetchPicture", 0xB7, "lKey pPicture"),
};

constexpr EventParam kAckReceived[] = {{VarType::I4, "ackCode", "long"}, {VarType::I4, "param", "long"}};
constexpr EventParam kErrorReceived[] = {{VarType::I4, "errorCode", "long"}, {VarType::I4, "param", "long"}};
constexpr EventParam kVideoFrameReceived[] = {{VarType::Dispatch, "pIVfi", "IVideoFrameInfo*"}, {VarType::UI8, "pFrameData", "uint64"}};
constexpr EventParam kServerTimeReceived[] = {{VarType::Dispatch, "pIST", "IServerTime*"}};
constexpr EventParam kAckReceived2[] = {{VarType::I4, "lKey", "long"}, {VarType::I4, "ackCode", "long"}, {VarType::I4, "param", "long"}};
constexpr EventParam kErrorReceived2[] = {{VarType::I4, "lKey", "long"}, {VarType::I4, "errorCode", "long"}, {VarType::I4, "param", "long"}};
constexpr EventParam kVideoFrameReceived2[] = {{VarType::I4, "lKey", "long"}, {VarType::Dispatch, "pIVfi", "IVideoFrameInfo*"}, {VarType::UI8, "pFrameData", "uint64"}};
constexpr EventParam kServerTimeReceived2[] = {{VarType::I4, "lKey", "long"}, {VarType::Dispatch, "pIST", "IServerTime*"}};
constexpr EventParam kMonCleaned[] = {{VarType::I4, "lKey", "long"}};
constexpr EventParam kContentListReceived[] = {{VarType::I4, "lKey", "long"}, {VarType::Dispatch, "pIContentList", "IContentList*"}};
constexpr EventParam kMonDVrSSiteListReceived[] = {{VarType::I4, "lKey", "long"}, {VarType::Dispatch, "pIMonDVrSSiteList", "IMonDVrSSiteList*"}};
constexpr EventParam kDVrSSiteInfoReceived[] = {{VarType::I4, "lKey", "long"}, {VarType::Dispatch, "pIMonDVrSSiteInfo", "IMonDVrSSiteInfo*"}};
constexpr EventParam kMonSelected[] = {{VarType::I2, "monNo", "short"}};
constexpr EventParam kMouseMoved[] = {{VarType::I4, "x", "long"}, {VarType::I4, "y", "long"}};
constexpr EventParam kMouseDropped[] = {{VarType::I4, "lKey", "long"}, {VarType::I4, "x", "long"}, {VarType::I4, "y", "long"}};
constexpr EventParam kResolutionChanged[] = {{VarType::I2, "resolution", "short"}};
constexpr EventParam kResolutionChanged2[] = {{VarType::I4, "lKey", "long"}, {VarType::I2, "resolution", "short"}};
constexpr EventParam kTryReconnect2[] = {{VarType::I4, "lKey", "long"}};
constexpr EventParam kReconnected2[] = {{VarType::I4, "lKey", "long"}};
constexpr EventParam kMonSwapped[] = {{VarType::I2, "fromMonNo", "short"}, {VarType::I2, "toMonNo", "short"}};
constexpr EventParam kAckGetPtzPos[] = {{VarType::R8, "Pan", "double"}, {VarType::R8, "Tilt", "double"}, {VarType::R8, "Zoom", "double"}};
constexpr EventParam kAckGetPtzPos2[] = {{VarType::I4, "lKey", "long"}, {VarType::R8, "Pan", "double"}, {VarType::R8, "Tilt", "double"}, {VarType::R8, "Zoom", "double"}};
constexpr EventParam kFrameRateChanged[] = {{VarType::I2, "fps", "short"}};
constexpr EventParam kFrameRateChanged2[] = {{VarType::I4, "lKey", "long"}, {VarType::I2, "fps", "short"}};
constexpr EventParam kDeviceNameReceived[] = {{VarType::Dispatch, "pIDN", "IDeviceName*"}};
constexpr EventParam kDeviceNameReceived2[] = {{VarType::I4, "lKey", "long"}, {VarType::Dispatch, "pIDN", "IDeviceName*"}};
constexpr EventParam kShowCaptionChanged2[] = {{VarType::I4, "lKey", "long"}};
constexpr EventParam kStreamListReceived[] = {{VarType::I4, "lKey", "long"}, {VarType::Dispatch, "pIStreamList", "IStreamList*"}};
constexpr EventParam kPlayStreamChanged[] = {{VarType::I4, "lKey", "long"}, {VarType::I4, "streamNo", "long"}};
constexpr EventParam kPlayMicWaveCompleted[] = {{VarType::I4, "lKey", "long"}};
constexpr EventParam kResolutionMapReceived[] = {{VarType::I4, "lKey", "long"}, {VarType::Dispatch, "pIResolutionMap", "IMonResolutionMap*"}};
constexpr EventParam kMonNVSChannelListReceived[] = {{VarType::I4, "lKey", "long"}, {VarType::Dispatch, "pIMonNvsChannelList", "IMonNVSChannelList*"}};
constexpr EventParam kRecordingFileMade[] = {{VarType::I4, "lKey", "long"}, {VarType::I2, "Status", "short"}, {VarType::Bstr, "filename", "BSTR"}};
constexpr EventParam kAudioFrameReceived[] = {{VarType::Dispatch, "pIAfi", "IAudioFrameInfo*"}, {VarType::UI8, "pAudioData", "uint64"}};
constexpr EventParam kAudioFrameReceived2[] = {{VarType::I4, "lKey", "long"}, {VarType::Dispatch, "pIAfi", "IAudioFrameInfo*"}, {VarType::UI8, "pAudioData", "uint64"}};
constexpr EventParam kAckPtzReceived[] = {{VarType::I4, "ackCode", "long"}, {VarType::I4, "param", "long"}};
constexpr EventParam kAckPtzReceived2[] = {{VarType::I4, "lKey", "long"}, {VarType::I4, "ackCode", "long"}, {VarType::I4, "param", "long"}};
constexpr EventParam kInstantPlayerMenuSelected[] = {{VarType::I4, "lKey", "long"}, {VarType::I4, "lPlayTime", "long"}};
constexpr EventParam kServiceChannelGroupChanged[] = {{VarType::I4, "lKey", "long"}, {VarType::I2, "Count", "short"}, {VarType::I2, "index", "short"}};
constexpr EventParam kFisheyeSelected[] = {{VarType::I4, "lKey", "long"}, {VarType::Bstr, "FishEye", "BSTR"}};

constexpr EventInfo kEvents[] = {
    {"AckReceived", 0x1, EventRoutes::Both, kAckReceived, 2},
    {"ErrorReceived", 0x2, EventRoutes::Both, kErrorReceived, 2},
    {"VideoFrameReceived", 0x3, EventRoutes::Both, kVideoFrameReceived, 2},
    {"ServerTimeReceived", 0x4, EventRoutes::Both, kServerTimeReceived, 1},
    {"AckReceived2", 0x5, EventRoutes::Both, kAckReceived2, 3},
    {"ErrorReceived2", 0x6, EventRoutes::Both, kErrorReceived2, 3},
    {"VideoFrameReceived2", 0x7, EventRoutes::Both, kVideoFrameReceived2, 3},
    {"ServerTimeReceived2", 0x8, EventRoutes::Both, kServerTimeReceived2, 2},
    {"MonCleaned", 0x9, EventRoutes::Both, kMonCleaned, 1},
    {"ContentListReceived", 0xA, EventRoutes::Both, kContentListReceived, 2},
    {"MonDVrSSiteListReceived", 0xB, EventRoutes::Both, kMonDVrSSiteListReceived, 2},
    {"DVrSSiteInfoReceived", 0xC, EventRoutes::Both, kDVrSSiteInfoReceived, 2},
    {"MonSelected", 0xD, EventRoutes::Both, kMonSelected, 1},
    {"MonLooped", 0xE, EventRoutes::Both, nullptr, 0},
    {"MouseMoved", 0xF, EventRoutes::Both, kMouseMoved, 2},
    {"MouseDropped", 0x10, EventRoutes::Both, kMouseDropped, 3},
    {"ResolutionChanged", 0x11, EventRoutes::Both, kResolutionChanged, 1},
    {"ResolutionChanged2", 0x12, EventRoutes::Both, kResolutionChanged2, 2},
    {"TryReconnect", 0x13, EventRoutes::Both, nullptr, 0},
    {"Reconnected", 0x14, EventRoutes::Both, nullptr, 0},
    {"TryReconnect2", 0x15, EventRoutes::Both, kTryReconnect2, 1},
    {"Reconnected2", 0x16, EventRoutes::Both, kReconnected2, 1},
    {"MonSwapped", 0x17, EventRoutes::Both, kMonSwapped, 2},
    {"AckGetPtzPos", 0x18, EventRoutes::Both, kAckGetPtzPos, 3},
    {"AckGetPtzPos2", 0x19, EventRoutes::Both, kAckGetPtzPos2, 4},
    {"FrameRateChanged", 0x1A, EventRoutes::Both, kFrameRateChanged, 1},
    {"FrameRateChanged2", 0x1B, EventRoutes::Both, kFrameRateChanged2, 2},
    {"DeviceNameReceived", 0x1C, EventRoutes::Both, kDeviceNameReceived, 1},
    {"DeviceNameReceived2", 0x1D, EventRoutes::Both, kDeviceNameReceived2, 2},
    {"ShowCaptionChanged", 0x1E, EventRoutes::Both, nullptr, 0},
    {"ShowCaptionChanged2", 0x1F, EventRoutes::Both, kShowCaptionChanged2, 1},
    {"StreamListReceived", 0x20, EventRoutes::Both, kStreamListReceived, 2},
    {"PlayStreamChanged", 0x21, EventRoutes::Both, kPlayStreamChanged, 2},
    {"PlayMicWaveCompleted", 0x22, EventRoutes::Both, kPlayMicWaveCompleted, 1},
    {"ResolutionMapReceived", 0x23, EventRoutes::ConnectionPointOnly, kResolutionMapReceived, 2},
    {"MonNVSChannelListReceived", 0x24, EventRoutes::Both, kMonNVSChannelListReceived, 2},
    {"RecordingFileMade", 0x25, EventRoutes::Both, kRecordingFileMade, 3},
    {"AudioFrameReceived", 0x26, EventRoutes::ConnectionPointOnly, kAudioFrameReceived, 2},
    {"AudioFrameReceived2", 0x27, EventRoutes::ConnectionPointOnly, kAudioFrameReceived2, 3},
    {"CloseFullScreen", 0x28, EventRoutes::ConnectionPointOnly, nullptr, 0},
    {"AckPtzReceived", 0x29, EventRoutes::Both, kAckPtzReceived, 2},
    {"AckPtzReceived2", 0x2A, EventRoutes::Both, kAckPtzReceived2, 3},
    {"InstantPlayerMenuSelected", 0x2B, EventRoutes::Both, kInstantPlayerMenuSelected, 2},
    {"ServiceChannelGroupChanged", 0x2C, EventRoutes::Both, kServiceChannelGroupChanged, 3},
    {"ChannelOpenPrevented", 0x2D, EventRoutes::DeclaredOnly, nullptr, 0},
    {"MouseDblClicked", 0x2E, EventRoutes::Both, nullptr, 0},
    {"FisheyeSelected", 0x2F, EventRoutes::Both, kFisheyeSelected, 2},
};

}  // namespace

std::span<const MemberInfo> IVORNMonitorCtrlMembers() { return kCtrlMembers; }

std::span<const MemberInfo> IVORNMonitorCtrl2Members() {
  static const std::vector<MemberInfo> all = [] {
    std::vector<MemberInfo> v(std::begin(kCtrlMembers), std::end(kCtrlMembers));
    v.insert(v.end(), std::begin(kCtrl2OwnMembers), std::end(kCtrl2OwnMembers));
    return v;
  }();
  return all;
}

std::span<const EventInfo> IVORNMonitorCtrlEvents() { return kEvents; }

const MemberInfo* FindMember(std::span<const MemberInfo> table, const char* name, MemberKind kind) {
  for (const MemberInfo& m : table)
    if (m.kind == kind && strcasecmp(m.name, name) == 0) return &m;
  return nullptr;
}

}  // namespace vorn
