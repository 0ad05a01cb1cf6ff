// The document's table view manager, made on first use and kept for the document's life.
#include "document/ECGDoc.h"

#include "tableview/TVF_TableViewMgr.h"

void ECGDoc::GetTableViewManager(ITableViewManager** out)
{
    if (out != nullptr)
        *out = nullptr;
    if (hostObject_ == nullptr)
        return;
    if (!tableViewManager_ && FAILED(CreateTableViewManager(tableViewManager_.ReleaseAndGetAddressOf())))
        return;
    if (out != nullptr && tableViewManager_) {
        tableViewManager_->AddRef();
        *out = tableViewManager_.Get();
    }
}
