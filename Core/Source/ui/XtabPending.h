#pragma once
// TEMPORARY stand-ins until the shared services land (not to stay).
class TCustomKalamos; class TKLAControlPanel;
inline void MakeInfoTable(TCustomKalamos&, TCustomKalamos&, int, int, int, int, int, int, bool, TKLAControlPanel*) {}
