// Feeds arbitrary bytes to the table view manager as a saved layout. A block must either be refused
// (E_FAIL, or the unknown-version exception) or give sound lists that save and load back unchanged.
#include "fuzz/FuzzCheck.h"
#include "core/BinIStream.h"
#include "core/BinOStream.h"
#include "core/XKVT.h"
#include "tableview/TVF_TableViewMgr.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

bool IsSound(const TVF_TableViewMgr& mgr)
{
    TableViewLayout layout;
    layout.order = mgr.ColumnOrder();
    layout.widths = mgr.ColumnWidths();
    return layout.IsSound();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto* mgr = new TVF_TableViewMgr(TableWindowFactory{});
    mgr->AddRef();
    std::stringbuf input(std::string(reinterpret_cast<const char*>(data), size));
    KVT::BinIStream in(&input);
    HRESULT loaded = E_FAIL;
    try {
        loaded = mgr->LoadLayout(0, &in);
    } catch (const XKVT&) {
        Require(mgr->ColumnOrder().empty() && mgr->ColumnWidths().empty());
    }
    // Whatever the input, the lists are sound: a loaded layout, or the (empty) defaults.
    Require(IsSound(*mgr));
    if (loaded == S_OK) {
        std::stringbuf saved;
        KVT::BinOStream out(&saved);
        Require(mgr->SaveLayout(0, &out) == S_OK);
        Require(saved.str().size() == 12 + 8 * mgr->ColumnOrder().size());
        auto* again = new TVF_TableViewMgr(TableWindowFactory{});
        again->AddRef();
        KVT::BinIStream back(&saved);
        Require(again->LoadLayout(0, &back) == S_OK);
        Require(again->ColumnOrder() == mgr->ColumnOrder() && again->ColumnWidths() == mgr->ColumnWidths());
        again->Release();
    }
    mgr->Release();
    return 0;
}
