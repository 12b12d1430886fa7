// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/replay/replay_options.h"
#include "tools/replay/replay_trace.h"

namespace quelmora {

// The picture's geometry in pixels: a level panel over two strips (frames above the threshold,
// voiced frames), the time axis beneath.
struct PlotLayout {
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 480;
  static constexpr int kLeft = 64;
  static constexpr int kRight = 16;
  static constexpr int kTop = 56;  // title and label rows above the level panel
  static constexpr int kPanelHeight = 340;
  static constexpr int kStripGap = 4;
  static constexpr int kStripHeight = 10;
  static constexpr int kPlotWidth = kWidth - kLeft - kRight;
  static constexpr int kPanelBottom = kTop + kPanelHeight;
  static constexpr int kAboveStripTop = kPanelBottom + kStripGap;
  static constexpr int kVoicedStripTop = kAboveStripTop + kStripHeight + kStripGap;
  static constexpr int kAxisTop = kVoicedStripTop + kStripHeight + kStripGap;
};

// Colours as 0xRRGGBB.
inline constexpr uint32_t kPlotFiredFill = 0xc6efce;
inline constexpr uint32_t kPlotRejectedFill = 0xf8cbad;
inline constexpr uint32_t kPlotAboveMark = 0xe67e22;
inline constexpr uint32_t kPlotVoicedMark = 0x7d3c98;
inline constexpr uint32_t kPlotLevel = 0x1f3a93;
inline constexpr uint32_t kPlotThreshold = 0xc0392b;

// The first pixel column of the time from the start of the recording, counted in frames; the
// recording lasts `frames` frames (the loop's frames and the start-up frame).
int PlotColumnOfFrame(int64_t frame, int64_t frames);

// One pixel column of the level panel: every loop frame whose time falls in it.
struct PlotColumn {
  bool empty = true;
  float low = 0;
  float high = 0;
  bool above = false;   // any frame above the threshold
  bool voiced = false;  // at least half of the frames voiced
};

// kPlotWidth columns, so that a long recording is drawn column by column, not frame by frame.
std::vector<PlotColumn> PlotColumns(const std::vector<TracedFrame>& frames);

// Everything the picture shows.
struct PlotInput {
  const ReplayTrace& trace;
  const ReplayOptions& options;
  std::string title;
};

// The picture's title: the recording's name and the settings of the run.
std::string PlotTitle(const ReplayOptions& options);

// Draws the run into a .png or .svg file. Returns an empty string, or the error in one line.
bool PlotAvailable();
std::string WritePlot(const std::string& path, const PlotInput& input);

}  // namespace quelmora
