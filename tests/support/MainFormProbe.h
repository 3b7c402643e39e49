#pragma once

#include <vector>

#include "DocumentSession.h"
#include "MainActions.h"
#include "MainForm.h"

class QAction;

namespace folion {

// What a test must drive or inspect of the window and no widget shows: the
// recovery session and its journal, the read-only state, the file dialogs'
// folders and filters, and the command list in menu order. The window's parts
// that are objects (widgets, actions, the outline editor) are found by their
// objectName instead (WindowFixture.h).
class TMainFormProbe {
 public:
  // Null without a state folder.
  static TDocumentSession* Session(TMainForm& window) { return window.session_.get(); }
  static TDocumentJournal* Journal(TMainForm& window) { return window.JournalOfSession(); }
  static bool ReadOnly(const TMainForm& window) { return window.readOnly_; }

  static TFileDialogState& OpenDlg(TMainForm& window) { return window.openDlg_; }
  static TFileDialogState& SaveDlg(TMainForm& window) { return window.saveDlg_; }
  static TFileDialogState& ExportDlg(TMainForm& window) { return window.exportDlg_; }

  // Every command action, in menu order.
  static const std::vector<QAction*>& Commands(const TMainForm& window) {
    return window.actions_->All();
  }
};

}  // namespace folion
