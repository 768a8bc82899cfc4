#pragma once

#include "shared/window/tfrmdialog.h"

class Database;
class QAction;
class QPlainTextEdit;
class QSplitter;

namespace maintenance {

// "Запуск скриптов": SQL statements typed by hand in the upper memo, sent one by one
// as typed after two questions; the lower memo shows a line per executed statement.
// The memos keep every character (no key filter): statements need quotes and colons.
class TfrmRunScripts : public TfrmDialog {
    Q_OBJECT
public:
    explicit TfrmRunScripts(Database &db, QWidget *parent = nullptr);

    // "Выполнить".
    void runScript();

    QPlainTextEdit *scriptMemo() const { return memScript; }
    QPlainTextEdit *outputMemo() const { return memOut; }
    QAction *runAction() const { return m_run; }
    QAction *exitAction() const { return m_exit; }

private:
    Database &m_db;
    QPlainTextEdit *memScript = nullptr;
    QPlainTextEdit *memOut = nullptr;
    QSplitter *m_splitter = nullptr;
    QAction *m_run = nullptr;
    QAction *m_exit = nullptr;
};

} // namespace maintenance
