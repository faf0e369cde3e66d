#include "cloudwin/DataOpenKX5.h"

TfrmDataOpenKX5* frmDataOpenKX5 = nullptr;
