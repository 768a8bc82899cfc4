#pragma once

#include "shared/window/tfrmdialog.h"

#include <QString>
#include <QWidget>

#include <functional>

class Database;
class DataGrid;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class SqlGridModel;

namespace tariffs {

// Where a reference table is chosen from: the table, its key and shown columns.
struct SprSource {
    QString MyTableName;
    QString MyIdField = QStringLiteral("id");
    QString MyNameField = QStringLiteral("name");
    QString MySprCaption;
    int WidthEditors = 570;
};

// The search mode of a table in sprfind.ini ([PARAM], one key per table): true (the
// default) jumps to the first row that starts with the text, false filters the list to
// the rows that hold it anywhere.
bool ReadFirstCharsMode(const QString &table);
void WriteFirstCharsMode(const QString &table, bool firstChars);

// The list of a pick list: every row of the table by its shown column, or those whose
// shown column holds text anywhere (anywhere mode).
QString PickListSql(const SprSource &source, const QString &anywhere = QString());

// The searchable pick list of a reference table. The row of the current key is marked.
class TfrmMSpr_selsprav2 : public TfrmDialog {
    Q_OBJECT
public:
    TfrmMSpr_selsprav2(Database &db, const SprSource &source, qint64 currentKey, QWidget *parent = nullptr);

    // Fills the list and runs the search for text (the caller's text).
    void start(const QString &text);
    // The chosen row after OK.
    qint64 chosenKey() const { return m_key; }
    QString chosenText() const { return m_text; }
    bool firstCharsMode() const { return m_firstChars; }
    void setFirstCharsMode(bool on);

    QLineEdit *edFind = nullptr;
    DataGrid *grid = nullptr;
    QLabel *lblCount = nullptr;
    QToolButton *btnClear = nullptr;
    QToolButton *btnParams = nullptr;

protected:
    void accept() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void search();
    void showCount();
    int currentDataRow() const;
    int nameColumn() const;

    Database &m_db;
    SprSource m_source;
    SqlGridModel *m_query = nullptr;
    qint64 m_currentKey = 0;
    qint64 m_key = 0;
    QString m_text;
    bool m_firstChars = true;
};

// An edit box with a button "..." that holds a key of a reference table and shows its name.
// Typing, the button, a double click, Insert or Down open the pick list; Delete clears it.
class TSprEditButton : public QWidget {
    Q_OBJECT
public:
    TSprEditButton(Database &db, const SprSource &source, QWidget *parent = nullptr);

    qint64 key() const { return m_key; }
    QString text() const;
    // Shows the row of key (0 or a missing key: empty) without opening the pick list.
    void setKey(qint64 key);
    // Empty and key 0; reports the change.
    void clear();
    QLineEdit *edit() const { return m_edit; }
    QToolButton *button() const { return m_button; }

    // Opens the pick list with text as search; a test replaces how it is shown.
    void openPickList(const QString &text);
    std::function<bool(TfrmMSpr_selsprav2 &)> runPickList;

signals:
    // SprAfterChangeValue: the key changed from previous to key.
    void SprAfterChangeValue(qint64 previous, qint64 key, const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void choose(qint64 key, const QString &text);

    Database &m_db;
    SprSource m_source;
    QLineEdit *m_edit = nullptr;
    QToolButton *m_button = nullptr;
    qint64 m_key = 0;
    bool m_quiet = false;
};

} // namespace tariffs
