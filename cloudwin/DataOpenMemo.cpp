#include "cloudwin/DataOpenMemo.h"

TfrmDataOpenMemo* frmDataOpenMemo = nullptr;
