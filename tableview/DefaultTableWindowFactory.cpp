// The table window class that managers made by CreateTableViewManager use.
#include "tableview/TableWindow.h"

TableWindowFactory DefaultTableWindowFactory()
{
    // No table window class is built into the module yet.
    return {};
}
