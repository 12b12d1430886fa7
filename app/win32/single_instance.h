// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quelmora {

// One panel per user session. True for the first start; a later start brings the running
// panel forward (out of the notification area if need be) and gets false.
bool ClaimSingleInstance();

// Marks `window` as the panel that a later start looks for.
void MarkPanelWindow(void* window);

}  // namespace quelmora
