// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quelmora {

// Resource numbers shared by the dialog templates, the panel's behaviour and every view.
inline constexpr int kPanelDialogId = 102;
inline constexpr int kPanelIconId = 128;
inline constexpr int kPanelMenuId = 132;
inline constexpr int kAboutDialogId = 133;

inline constexpr int kIdStart = 1000;
inline constexpr int kIdStop = 1001;
inline constexpr int kIdThresholdSlider = 1002;
inline constexpr int kIdLevelMeter = 1003;
inline constexpr int kIdDurationSliderA = 1004;
inline constexpr int kIdAcceptUnvoiced = 1005;
inline constexpr int kIdAcceptVoiced = 1006;
inline constexpr int kIdActionList = 1008;
inline constexpr int kIdDurationSliderB = 1009;
inline constexpr int kIdDurationBar = 1010;
inline constexpr int kIdAllowDoubleClick = 1011;
inline constexpr int kIdQuit = 1013;
inline constexpr int kIdMinimize = 1014;
inline constexpr int kIdNoiseRemoval = 1016;

inline constexpr int kIdAboutCommand = 32772;

// The dialog manager's own command ids: the OK button and Escape / the close box.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
// Controls that no code addresses.
inline constexpr int kIdStatic = -1;

}  // namespace quelmora
