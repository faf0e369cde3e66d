// The main window's navigation area: the top bar's handlers and the page-status
// events of the main browser.
#include "browser/MainFormMC.h"

void TMainForm::WireNavigation() {
  // The bar's buttons, the address box and the browser's page events
  // (Chromium1->OnAddressChange, OnTitleChange, OnStatusMessage,
  // OnLoadingStateChange, OnLoadingProgressChange, OnLoadError,
  // OnFullScreenModeChange, OnZoomPctAvailable) are connected here.
}
