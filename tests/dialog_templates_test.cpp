// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "resources/about_template.h"
#include "resources/panel_icon.h"
#include "resources/panel_template.h"
#include "resources/resource_ids.h"

namespace quelmora {
namespace {

// Pins the panel dialog, its menu, the about box and two icon pictures to literal expected values,
// so a change in the resource data shows up as a failed comparison. Each test fetches a template
// or image through its accessor and compares fields, checking a container's size with ASSERT
// before indexing into it. Lines serves the about box test: it cuts text at each newline and keeps
// empty pieces, so "a\n\nb" gives three lines and an empty text gives one empty line.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    // On the last piece end is npos, so the length is far larger than what remains; substr clamps
    // it to the end of the text.
    lines.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

TEST(DialogTemplatesTest, PanelTemplateListsItsControlsInTabOrder) {
  const DialogTemplate& panel = PanelDialogTemplate();
  EXPECT_EQ(panel.id, 102);
  EXPECT_EQ(panel.caption, "Quelmora");
  EXPECT_EQ(panel.rect.width, 347);
  EXPECT_EQ(panel.rect.height, 137);
  EXPECT_EQ(panel.menuId, kPanelMenuId);
  EXPECT_EQ(panel.fontName, "MS Sans Serif");
  EXPECT_EQ(panel.fontPointSize, 8);
  EXPECT_TRUE(panel.styles & kMinimizeBox);
  EXPECT_FALSE(panel.styles & kMaximizeBox);
  EXPECT_FALSE(panel.styles & kSizingBorder);

  // Several controls share the id -1, so rows are matched by position and not looked up by id.
  struct Row {
    int id;
    ControlKind kind;
    std::string_view text;
  };
  using enum ControlKind;
  const Row rows[] = {
      {1000, kPushButton, "Iniciar"},
      {1001, kPushButton, "Detener"},
      {1002, kTrackbar, ""},
      {1003, kProgressBar, ""},
      {1004, kTrackbar, ""},
      {-1, kGroupBox, "Duración ventana de captura"},
      {-1, kStaticText, "Corta"},
      {-1, kStaticText, "Larga"},
      {-1, kGroupBox, "Umbral / Nivel de señal"},
      {1005, kAutoCheckBox, "Sordos"},
      {1006, kAutoCheckBox, "Sonoros"},
      {1008, kComboBox, ""},
      {1009, kTrackbar, ""},
      {1010, kProgressBar, ""},
      {1011, kAutoCheckBox, "Permitir doble click"},
      {1013, kPushButton, "Salir"},
      {1014, kPushButton, "Minimizar"},
      {1016, kAutoCheckBox, "Eliminar ruido"},
  };
  // The loop indexes both sequences with one counter, so the test must stop here when their
  // lengths differ.
  ASSERT_EQ(panel.controls.size(), std::size(rows));
  std::vector<int> tabStops;
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(panel.controls[i].id, rows[i].id);
    EXPECT_EQ(panel.controls[i].kind, rows[i].kind);
    EXPECT_EQ(panel.controls[i].text, rows[i].text);
    // Ids are gathered in template order, so the comparison after the loop checks the order of the
    // tab stops as well as their set. The two progress bars, 1003 and 1010, are absent from the
    // expected list.
    if (panel.controls[i].styles & kTabStop) tabStops.push_back(panel.controls[i].id);
    // Every control lies within the dialog.
    EXPECT_LE(panel.controls[i].rect.x + panel.controls[i].rect.width, panel.rect.width);
  }
  // Every control that takes input, in template order.
  EXPECT_EQ(tabStops, (std::vector<int>{1000, 1001, 1002, 1004, 1005, 1006, 1008, 1009, 1011, 1013,
                                        1014, 1016}));
  // These lookups go by id and test one style bit each, leaving the other bits free. FindControl
  // gives a null pointer for an id that the template lacks, as the check for 1007 expects.
  EXPECT_TRUE(FindControl(panel, kIdStart)->styles & kDefaultPushButton);
  EXPECT_TRUE(FindControl(panel, kIdThresholdSlider)->styles & kVertical);
  EXPECT_TRUE(FindControl(panel, kIdLevelMeter)->styles & kVertical);
  EXPECT_TRUE(FindControl(panel, kIdDurationBar)->styles & kHorizontal);
  EXPECT_TRUE(FindControl(panel, kIdActionList)->styles & kSorted);
  EXPECT_EQ(FindControl(panel, 1007), nullptr);

  ASSERT_EQ(panel.listData.size(), 1u);
  EXPECT_EQ(panel.listData[0].controlId, kIdActionList);
  ASSERT_EQ(panel.listData[0].items.size(), 2u);
  EXPECT_EQ(panel.listData[0].items[0], "Boton Izdo Raton");
  EXPECT_EQ(panel.listData[0].items[1], "Tecla \"ENTER\"");

  const MenuTemplate& menu = PanelMenuTemplate();
  EXPECT_EQ(menu.id, 132);
  ASSERT_EQ(menu.commands.size(), 1u);
  EXPECT_EQ(menu.commands[0].command, 32772);
  EXPECT_EQ(menu.commands[0].text, "&Acerca de");
}

TEST(DialogTemplatesTest, AboutBoxHoldsTheCreditsAndTheNotice) {
  const DialogTemplate& about = AboutDialogTemplate();
  EXPECT_EQ(about.id, 133);
  EXPECT_EQ(about.caption, "Acerca de: Quelmora");
  EXPECT_EQ(about.rect.width, 266);
  EXPECT_EQ(about.rect.height, 134);
  EXPECT_EQ(about.menuId, 0);
  ASSERT_EQ(about.controls.size(), 3u);
  EXPECT_EQ(about.controls[0].id, kIdOk);
  EXPECT_EQ(about.controls[0].text, "Aceptar");

  // A sentence naming the tool, an empty line, then three entries of a tab line and a
  // two-tab line.
  const std::vector<std::string> credits = Lines(about.controls[1].text);
  // One sentence, one empty line and three entries of two lines make eight, which keeps the
  // highest index used below, 3 + 2 * 2 = 7, in range.
  ASSERT_EQ(credits.size(), 8u);
  EXPECT_NE(credits[0].find("Quelmora"), std::string::npos);
  EXPECT_TRUE(credits[1].empty());
  for (size_t entry = 0; entry < 3; ++entry) {
    const std::string& who = credits[2 + 2 * entry];
    const std::string& group = credits[3 + 2 * entry];
    // The prefix test runs first, so index 1 is read only when the string has at least one
    // character; on a lone tab it yields the terminating null, which passes.
    EXPECT_TRUE(who.starts_with("\t") && who[1] != '\t') << who;
    EXPECT_TRUE(group.starts_with("\t\t") && group[2] != '\t') << group;
  }
  const std::vector<std::string> notice = Lines(about.controls[2].text);
  ASSERT_EQ(notice.size(), 1u);
  EXPECT_NE(notice[0].find("distribución"), std::string::npos);
  EXPECT_NE(notice[0].find("20"), std::string::npos);
}

TEST(DialogTemplatesTest, IconHasTwoSixteenColourPictures) {
  for (const IconImage* image : {&PanelIconLarge(), &PanelIconSmall()}) {
    SCOPED_TRACE(image->size);
    // The picture must be square: size rows here, then size characters in each row.
    ASSERT_EQ(image->rows.size(), static_cast<size_t>(image->size));
    std::set<char> colours;
    for (std::string_view row : image->rows) {
      ASSERT_EQ(row.size(), static_cast<size_t>(image->size));
      for (char c : row) {
        EXPECT_TRUE(c == '.' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << c;
        colours.insert(c);
      }
    }
    // The '.' character counts as one of the four distinct values.
    EXPECT_GE(colours.size(), 4u);
    const std::vector<uint32_t> pixels = IconPixelsArgb(*image);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(image->size * image->size));
    EXPECT_EQ(pixels[0], 0u);  // transparent corner
  }
  EXPECT_EQ(PanelIconLarge().size, 32);
  EXPECT_EQ(PanelIconSmall().size, 16);
  EXPECT_EQ(IconPalette()[12], 0x0000FFu);
}

}  // namespace
}  // namespace quelmora
