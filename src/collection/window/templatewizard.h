#pragma once

#include "collection/core/collectorsettings.h"
#include "collection/core/templateediting.h"
#include "collection/core/templatepreview.h"

#include <QGroupBox>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace collection {

// The wizard of the template dialog: a PBX line, pasted or taken from the lines received
// last, and what the collector makes of it with the template as it stands in the dialog
// (each field cut, the record or the error), shown again with every change of a box; and
// a check of the template over the last received lines.
class TemplateWizard : public QGroupBox {
    Q_OBJECT
public:
    explicit TemplateWizard(QWidget *parent = nullptr);

    // The template being edited (the dialog's boxes).
    std::function<templateediting::TemplateEntry()> entry;

    // What the collector works with.
    struct Context {
        ParserSettings settings;
        QString logFolder;                  // the program folder, with the raw logs
        bool tcpMode = false;               // which raw log holds the lines
        templatepreview::LineLookup lookup; // the line table, for line conversion
        QSqlRecord stored;                  // the template's row as stored
    };
    void setContext(const Context &context);

    // The preview of the line in the box, again.
    void refresh();
    // The last received lines into the choice (the newest first); the line box gets the
    // newest when it is empty.
    void loadReceived();
    // The template over the last received lines: counts and failed examples.
    void runCheck();

    static constexpr int kCheckedLines = 200;

    QLineEdit *lineBox() const { return edtLine; }
    QComboBox *receivedBox() const { return cbbReceived; }
    QTableWidget *fieldsGrid() const { return grFields; }
    QTableWidget *recordGrid() const { return grRecord; }
    QLabel *outcomeLabel() const { return lblOutcome; }
    QLabel *positionLabel() const { return lblPosition; }
    QPushButton *checkButton() const { return btnCheck; }
    QPlainTextEdit *checkText() const { return memCheck; }

private:
    void showPosition();

    QLineEdit *edtLine = nullptr;
    QLabel *lblPosition = nullptr;
    QComboBox *cbbReceived = nullptr;
    QPushButton *btnReceived = nullptr;
    QTableWidget *grFields = nullptr;
    QTableWidget *grRecord = nullptr;
    QLabel *lblOutcome = nullptr;
    QPushButton *btnCheck = nullptr;
    QPlainTextEdit *memCheck = nullptr;

    Context m_context;
};

} // namespace collection
