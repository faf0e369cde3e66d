#include "cloudwin/DataOpenPDF.h"

TfrmDataOpenPDF* frmDataOpenPDF = nullptr;
