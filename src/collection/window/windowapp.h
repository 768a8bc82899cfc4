#pragma once

class QApplication;

namespace collection {

// The collector with its window: one copy per user, the connection dialog while Ctrl
// is held, the main window, the message loop; ends cleanly on SIGTERM and at the end of
// the session. Returns the exit status.
int RunWindow(QApplication &app);

} // namespace collection
