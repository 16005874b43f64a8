#pragma once
// The frame pipeline, in the order a frame passes its stages. Each stage
// hands the frame down to the next one; only wakeups and host events go back
// up, through interfaces the lower folder defines (frame_event_link.h,
// panel_end.h). Folders, top to bottom: imports/vornnet -> control/connections
// -> pipeline/ (with decode/) -> viewer/.
//
//  1. Network library (imports/vornnet, wire.cpp or rtsp_live_net_ctl.cpp).
//     Library thread. Builds the FrameHandOff and parses the 128-byte header
//     once into its FrameHeader; no later stage reads header bytes.
//  2. Network callback (control/connections, CConnectionCore::OnNetMessage,
//     HandleFrame). Library thread; the user-interface thread when the
//     message went through the deferred queue. Finds the connection record.
//  3. Rate watch (the same HandleFrame). Library thread. Compares the device's
//     time with ours over windows of frames and asks a device that sends too
//     fast to pace itself (client-pulling mode 2).
//     Audio tap: audio frames go to the control's playback (audio/
//     CConnectionAudio::OnAudioFrame) on this thread, then unpaced to the
//     hand-off (step 6) through CConnectionDecoder::HandOffAudio.
//  4. Pacing (frame_pacer.h, CFramePacer). Push on the library thread, Pop on
//     the decode thread. A bounded ring that releases video when it is due.
//  5. Decode thread (decode_worker.h, CDecodeWorker). One per connection. Pops
//     due frames, switches hardware decoding, and hands each frame off under
//     the connection's record lock. A second thread (hardware-decode) runs
//     only while hardware decoding or a fisheye view needs it.
//  6. Hand-off (frame_handoff.h, CFrameHandOff). Decode thread (a library
//     thread for unpaced audio). Orders and filters frames, feeds the panel's
//     intake, lets the decoder make a picture, fires the host's frame events.
//  7. Decoder (decode/decoder.h, CDecoder). Decode thread. Verifies the check
//     code and decodes by encoding type; rewrites header fields it owns
//     (verify, encoding, resolution).
//  8. Picture (decode/picture.h, Picture). The decoder's picture as planes with
//     strides, size, format and row order; valid until the next decode.
//  9. Panel draw (panel_end.h, CPanelEnd; viewer/ implements it). Decode
//     thread. The panel draws the picture into its back buffer; the window
//     shows it on the user-interface thread.
//     Recording tap: the panel's intake writes every video frame to its
//     recording (before the group queue); the hand-off gives audio to the
//     recording through CPanelEnd::WriteRecord.
//
// connection_pipeline.h ties steps 4 to 9 to one connection (the decode link
// the connection layer starts and stops).
#include "pipeline/connection_pipeline.h"
#include "pipeline/decode_worker.h"
#include "pipeline/frame_handoff.h"
#include "pipeline/frame_pacer.h"
#include "pipeline/panel_end.h"
