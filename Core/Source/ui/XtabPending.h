#pragma once
// TEMPORARY stand-ins until the shared services land (not committed).
#include "vcl/KLControls.h"
class TCustomKalamos;
class TKLAControlPanel;
inline void AdjustCoordsOfDataQueryControls(TControl*, TControl*, TControl*, TControl*, TControl*, TControl*,
                                            TControl*) {}
inline void CenterInParent(TControl* C) {
    auto* P = C->Parent();
    const int L = C->Left();
    C->SetBounds(L, C->Top(), P->ClientWidth() - 2 * L, P->ClientHeight() - C->Top() - 2 * L);
}
inline void MakeInfoTable(TCustomKalamos&, TCustomKalamos&, int, int, int, int, int, int, bool,
                          TKLAControlPanel*) {}
constexpr int kltcpCellColorOverride = 15;
