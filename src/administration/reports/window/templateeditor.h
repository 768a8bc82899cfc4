#pragma once

// A plain text editor for report templates: a monospace font, no line wrap and the line
// numbers in a margin on the left.

#include <QPlainTextEdit>

namespace reports {

class TemplateEditor : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TemplateEditor(QWidget *parent = nullptr);

    // Puts the cursor at a 1-based line and column (clamped to the text) and shows it.
    void moveCursorTo(int line, int column);
    int cursorLine() const;   // 1-based
    int cursorColumn() const; // 1-based

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class LineNumberArea;
    int lineNumberWidth() const;
    void paintLineNumbers(QPaintEvent *event);
    void updateMargin();

    QWidget *m_lineNumbers = nullptr;
};

} // namespace reports
