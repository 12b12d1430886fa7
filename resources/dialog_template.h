// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quelmora {

// What a dialog template says about one control; each view maps the kinds to its toolkit.
enum class ControlKind {
  kPushButton,
  kTrackbar,
  kProgressBar,
  kGroupBox,
  kStaticText,
  kAutoCheckBox,
  kComboBox,
};

// Control styles, as bits.
enum ControlStyle : uint32_t {
  kTabStop = 1u << 0,
  kGroup = 1u << 1,
  kDefaultPushButton = 1u << 2,
  kVertical = 1u << 3,
  kHorizontal = 1u << 4,
  kTicksBothSides = 1u << 5,
  kSmooth = 1u << 6,
  kBorder = 1u << 7,
  kLeftAligned = 1u << 8,
  kDropDownList = 1u << 9,
  kSorted = 1u << 10,
  kVerticalScrollBar = 1u << 11,
};

// Window styles of the dialog itself, as bits.
enum DialogStyle : uint32_t {
  kPopup = 1u << 0,
  kVisible = 1u << 1,
  kCaption = 1u << 2,
  kSystemMenu = 1u << 3,
  kMinimizeBox = 1u << 4,
  kMaximizeBox = 1u << 5,
  kModalFrame = 1u << 6,
  kSizingBorder = 1u << 7,
  kAppWindow = 1u << 8,  // extended style: a taskbar button while visible
};

// Positions and sizes in dialog units.
struct DialogRect {
  int x;
  int y;
  int width;
  int height;
};

struct ControlTemplate {
  int id;
  ControlKind kind;
  std::string_view text;  // UTF-8; empty for controls that show no text
  DialogRect rect;
  uint32_t styles;
  // What assistive technology (a screen reader, switch access) tells of the control, in the
  // dialog's language: its name (empty: the text it shows) and what it is for (may be empty).
  std::string_view accessibleName = {};
  std::string_view accessibleDescription = {};
  // For a static text: the control it labels (0: none).
  int labelFor = 0;
};

// The initial items of a list, added in this order when the dialog is created.
struct ListInitialData {
  int controlId;
  std::span<const std::string_view> items;
};

struct DialogTemplate {
  int id;
  std::string_view caption;
  DialogRect rect;  // at 0,0: centred when it opens
  uint32_t styles;
  int menuId;  // 0: no menu
  std::string_view fontName;
  int fontPointSize;
  std::span<const ControlTemplate> controls;  // template order, which is the tab order
  std::span<const ListInitialData> listData;
};

// A command on the menu bar itself, with no drop-down.
struct MenuCommand {
  int command;
  std::string_view text;  // '&' marks the mnemonic
};

struct MenuTemplate {
  int id;
  std::span<const MenuCommand> commands;
};

// The control with this id, or null; id -1 finds the first static control.
const ControlTemplate* FindControl(const DialogTemplate& dialog, int id);

}  // namespace quelmora
