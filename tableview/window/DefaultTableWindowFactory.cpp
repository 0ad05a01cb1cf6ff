// The table window class that managers made by CreateTableViewManager use.
#include "tableview/window/TVF_TableView.h"

TableWindowFactory DefaultTableWindowFactory() { return &MakeTableView; }
