#pragma once
// What a panel hands its renderer for one draw: the picture, where it goes,
// and every caption and mark. Built zeroed on the drawing thread for each
// draw and read by the DirectDraw display and the Direct3D manager within
// that draw; the pointers it holds belong to the panel.
#include <cstdint>
#include <memory>

#include "platform/gdi/bitmap_info.h"
#include "platform/gdi/gdi.h"

// A picture given as separate planes (Y, U, V), as the decoder's frames
// carry them. With `owner` set the planes are a reference-counted frame that
// stays valid (and unchanged) while any copy holds it, so a panel keeps its
// last picture by keeping the reference.
struct FramePlanes {
  const uint8_t* data[3] = {};
  int32_t linesize[3] = {};
  int32_t width = 0;
  int32_t height = 0;
  bool fullRange = false;  // JPEG levels (0-255), not the video range
  std::shared_ptr<const void> owner;
};

// One status mark: whether it shows and its 16x16 image and mask.
struct StatusMark {
  uint32_t on = 0;
  HBITMAP image = nullptr;
  HBITMAP mask = nullptr;
  friend bool operator==(const StatusMark&, const StatusMark&) = default;
};

// Compared as a whole by the overlay's change test.
struct MarksBlock {
  uint8_t centreMarkMode = 0;
  char markerText[128] = {};
  uint8_t framedRectFlag = 0;
  int32_t framedRect[4] = {};  // left, top, right, bottom, relative to the picture rectangle
  friend bool operator==(const MarksBlock&, const MarksBlock&) = default;
};

struct DiscBlock {
  uint8_t on = 0;
  uint8_t positionMode = 0;  // 0 top-left, 1 bottom-right, else centred
  uint16_t width = 0;
  uint16_t height = 0;
  COLORREF colour = 0;
  friend bool operator==(const DiscBlock&, const DiscBlock&) = default;
};

// An optional line over the picture in a 1920 x 1080 reference space.
struct LineMark {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  COLORREF colour = 0;
  int16_t penWidth = 1;
  friend bool operator==(const LineMark&, const LineMark&) = default;
};

// Rectangle and two label lines of one sub-picture of a split panel.
struct SubCellLabel {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  char line1[128] = {};
  char line2[32] = {};
};

struct PanelDrawRecord {
  int32_t x = 0, y = 0, width = 0, height = 0;  // drawing area
  int32_t sourceWidth = 0, sourceHeight = 0;
  uint32_t rasterOperation = 0;
  char topLeftLine1[128] = {};   // site name
  char topLeftLine2[128] = {};   // "CH%d " and camera title
  char statusLine[50] = {};      // date and time
  StatusMark statusMarks[4];     // motion, sensor, flame, thermal
  uint32_t mark5 = 0;
  char statusText[80] = {};      // event text (red)
  char statusText2[15] = {};
  char largeText1[32] = {};
  char statusText3[15] = {};
  char largeText2[32] = {};
  char topRightText[16] = {};    // recording mark
  char bottomRightLine1[80] = {};  // frame rate and stream information
  char topLeftLine3[32] = {};    // tamper text (red)
  char bottomRightLine2[32] = {};  // user count
  char fontFace[30] = {};
  char infoText[256] = {};       // GPS text
  MarksBlock marks;
  int32_t centreCross = 0;
  int32_t dottedBorder = 0;
  COLORREF textColour = 0;
  uint32_t cellGridFlag = 0;
  uint8_t cellBits[16] = {};
  int32_t captionFontHeight = 0;
  int32_t managerMode = 0;       // 2: a small red centre cross
  uint32_t oneToOne = 0;
  const BITMAPINFOHEADER* header = nullptr;
  const void* pixels = nullptr;  // bottom-up 24/32-bit DIB rows, or YV12 (Y, V, U)
  const FramePlanes* planes = nullptr;
  int32_t zoomMode = 0;          // 1 and 4: zoom with minimap; 2: selection
  double zoomRect[4] = {};       // left, top, right, bottom
  DiscBlock disc;
  uint32_t redBorder = 0;
  uint8_t line2Centred = 0;
  uint16_t fieldDoubling = 0;
  uint8_t upsideDown = 0;
  uint8_t subCellCount = 0;
  const char* leftUserCaption = nullptr;
  const char* rightUserCaption = nullptr;
  uint8_t mark1On = 0, mark3On = 0, mark4On = 0, mark2On = 0;  // marks 3 and 4 also switch the large texts
  // Read by the Direct3D manager only. Mark 1 is motion, 2 the sensor, 3
  // flame and 4 thermal, as above.
  int32_t snapshotWidth = 0, snapshotHeight = 0;  // set just before a snapshot
  char snapshotLine[128] = {};   // under a snapshot, in its band
  char bottomLeftText[64] = {};  // at x = 15 on the bottom line
  RECT pictureRect{};            // in destination-surface pixels
  uint8_t titleBand = 0;         // a white title band above the picture
  uint8_t snapshotBand = 0;      // snapshots get a 20-row band for the snapshot line
  uint8_t snapshotCaption = 0, snapshotTime = 0;
};
