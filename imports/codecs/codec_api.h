#pragma once
// The C entry points of the optional decoder libraries, as the decoder binds
// them at run time. Each library is a stand-in of our own with the entry
// points the system calls; they are loaded by absolute path from the
// installation folder only.
#include <cstddef>
#include <cstdint>

extern "C" {

// Wavelet decoder ("libKIRODec.so").
struct ZideParams {
  uint32_t outputFormat;        // 2: 32-bit pixels, else 24-bit
  uint32_t dataLength;          // bytes at `data`
  uint32_t reserved;
  const uint8_t* inputHeader;   // 40-byte bitmap header of the coded picture
  const uint8_t* data;
  const uint8_t* pictureHeader; // 40-byte bitmap header of the output picture
  uint8_t* pixels;              // width x height x bits / 8 bytes
};
using decompress601_open_t = void* (*)();
using decompress601_close_t = void (*)(void* handle);
// 0 on success, 2 when the data is too short for the picture, 3 for bad arguments.
using decompress601_ex_t = int (*)(void* handle, const ZideParams* params);

// IPP decoder ("libIPPDecoder.so", "libIPPDecoder5.so").
using CreateIPPDecoder_t = void* (*)();
using DeleteIPPDecoder_t = void (*)(void* decoder);
using IppInit_t = int (*)(void* decoder);
// Decodes one frame into `*picture` (48-byte header, then pixels). The
// buffer is malloc'ed; the decoder may replace it by a larger one and then
// updates `*capacity`. mode 0: 24-bit, 2: 32-bit, 1: planar YUV 4:2:0.
// 0 on success.
using IppDecodingImage_t = int (*)(void* decoder, uint32_t length, const uint8_t* payload,
                                   uint32_t* capacity, uint8_t** picture, int32_t* width,
                                   int32_t* height, int deinterlace, int mode, int flip, int arg7);
using IppInitAudioInfo_t = int (*)(void* decoder, int channels, int sampleRate, int bits);
// Decodes one AAC frame into at most `capacity` bytes; the bytes written, 0 on failure.
using IppDecodingAudio_t = int (*)(void* decoder, uint32_t length, const uint8_t* source,
                                   uint8_t* destination, uint32_t capacity);

// H.264 SD decoder ("libOpen264SD.so").
using GetIOpen264SD_t = void* (*)();
using DeleteIOpen264SD_t = void (*)(void* decoder);

// Voice engine ("libVoiceEngine.so"). A frame is 4 header bytes, byte 2 the
// sample count n, then n 16-bit little-endian samples.
struct HiVoiceState {
  int32_t mode;
  uint32_t frames;
};
// Writes `count` samples; the samples written, or -1 when the frame is short.
using HI_VOICE_DecodeFrame_t = int (*)(HiVoiceState* state, const uint8_t* source, uint32_t sourceLength,
                                       int16_t* destination, uint32_t count);
using HI_VOICE_DecReset_t = int (*)(HiVoiceState* state, int mode);
// Codes `count` samples into one frame; the bytes written, or -1.
using HI_VOICE_EncodeFrame_t = int (*)(HiVoiceState* state, const int16_t* samples, uint8_t* out, uint32_t count);
using HI_VOICE_EncReset_t = int (*)(HiVoiceState* state, int mode);

// Another maker's client library ("libClientSDK.so").
using CLIENT_Init_t = int (*)(void* callback, void* user);
using CLIENT_Cleanup_t = void (*)();
using CLIENT_LoginEx2_t = long (*)(const char* address, uint16_t port, const char* user,
                                   const char* password, int mode, void* reserved, void* info, int* error);
using CLIENT_Logout_t = int (*)(long login);
using CLIENT_ExtPTZControlEx_t = int (*)(long login, int channel, uint32_t command, long p1, long p2,
                                         long p3, int stop, void* reserved);
}
