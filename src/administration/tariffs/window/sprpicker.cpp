#include "administration/tariffs/window/sprpicker.h"

#include "shared/core/apperror.h"
#include "shared/core/apphome.h"
#include "shared/core/database.h"
#include "shared/core/inifile.h"
#include "shared/core/sqlgridmodel.h"
#include "shared/core/sqltext.h"
#include "shared/window/datagrid.h"
#include "shared/window/timedmessage.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

namespace tariffs {

namespace {

const QString kParam = QStringLiteral("PARAM");

QString sprFindPath()
{
    return GetAppDir() + QStringLiteral("sprfind.ini");
}

} // namespace

bool ReadFirstCharsMode(const QString &table)
{
    return IniFile(sprFindPath()).readBool(kParam, table, true);
}

void WriteFirstCharsMode(const QString &table, bool firstChars)
{
    IniFile ini(sprFindPath());
    ini.writeBool(kParam, table, firstChars);
}

QString PickListSql(const SprSource &s, const QString &anywhere)
{
    QString sql = QStringLiteral("select ") + s.MyIdField + QStringLiteral(", ") + s.MyNameField +
                  QStringLiteral(" from ") + s.MyTableName;
    if (!anywhere.isEmpty())
        sql += QStringLiteral(" where (") + s.MyNameField + QStringLiteral(" like \"%") + SqlLikeLiteral(anywhere) +
               QStringLiteral("%\")");
    return sql + QStringLiteral(" order by ") + s.MyNameField;
}

// --- pick list ------------------------------------------------------------------------------

TfrmMSpr_selsprav2::TfrmMSpr_selsprav2(Database &db, const SprSource &source, qint64 currentKey, QWidget *parent)
    : TfrmDialog(parent), m_db(db), m_source(source), m_currentKey(currentKey)
{
    setObjectName(QStringLiteral("frmMSpr_selsprav2"));
    setLayoutSection(QStringLiteral("TfrmMSpr_selsprav2"));
    setWindowTitle(source.MySprCaption);
    resize(qMax(650, source.WidthEditors), 420);
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *findRow = new QHBoxLayout;
    findRow->addWidget(new QLabel(QStringLiteral("    Найти в справочнике:"), body()));
    edFind = new QLineEdit(body());
    edFind->setObjectName(QStringLiteral("edFind"));
    findRow->addWidget(edFind, 1);
    btnClear = new QToolButton(body());
    btnClear->setText(QStringLiteral("X"));
    btnClear->setToolTip(QStringLiteral("Очистить поле"));
    btnParams = new QToolButton(body());
    btnParams->setText(QStringLiteral("..."));
    btnParams->setToolTip(QStringLiteral("Изменить условия поиска"));
    findRow->addWidget(btnClear);
    findRow->addWidget(btnParams);
    layout->addLayout(findRow);
    grid = new DataGrid(body());
    grid->setObjectName(QStringLiteral("grid"));
    grid->setLogFile(m_db.log());
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    GridColumn name;
    name.fieldName = source.MyNameField;
    name.caption = source.MySprCaption;
    name.width = qMax(650, source.WidthEditors) - 70;
    grid->setColumns({name});
    grid->setExtraFieldsHidden(true);
    grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grid, 1);
    lblCount = new QLabel(body());
    lblCount->setObjectName(QStringLiteral("lblCount"));
    layout->addWidget(lblCount);
    // The row of the key the control held.
    grid->setCellColouring([this](const QModelIndex &index, bool, bool, CellLook &look) {
        if (m_query && m_query->value(index.row(), m_source.MyIdField).toLongLong() == m_currentKey &&
            m_currentKey != 0) {
            look.background = QColor(147, 255, 147);
            look.text = Qt::red;
        }
    });
    m_firstChars = ReadFirstCharsMode(source.MyTableName);
    connect(edFind, &QLineEdit::textChanged, this, &TfrmMSpr_selsprav2::search);
    connect(btnClear, &QToolButton::clicked, edFind, &QLineEdit::clear);
    connect(btnParams, &QToolButton::clicked, this, [this] {
        QDialog options(this);
        options.setWindowTitle(QStringLiteral("Параметры поиска"));
        auto *box = new QCheckBox(QStringLiteral("Поиск по первым символам строки"), &options);
        box->setChecked(m_firstChars);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &options);
        buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
        connect(buttons, &QDialogButtonBox::accepted, &options, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, &options, &QDialog::reject);
        auto *l = new QVBoxLayout(&options);
        l->addWidget(box);
        l->addWidget(buttons);
        if (options.exec() == QDialog::Accepted)
            setFirstCharsMode(box->isChecked());
    });
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] { accept(); });
    edFind->installEventFilter(this);
    finishSetUp();
}

void TfrmMSpr_selsprav2::setFirstCharsMode(bool on)
{
    m_firstChars = on;
    if (m_query) {
        m_query->close();
        m_query->setSql(PickListSql(m_source));
        m_query->open();
    }
    search();
}

void TfrmMSpr_selsprav2::start(const QString &text)
{
    try {
        m_query = grid->openQuery(m_db, PickListSql(m_source), QStringLiteral("qrSpr"));
    } catch (const std::exception &e) {
        throw AppError(QStringLiteral("Ошибка № 45674321-009 ") + ErrorText(e));
    }
    edFind->setText(text);
    edFind->setCursorPosition(int(text.size()));
    search();
}

void TfrmMSpr_selsprav2::search()
{
    if (!m_query)
        return;
    const QString text = edFind->text();
    try {
        if (m_firstChars) {
            if (m_query->sql() != PickListSql(m_source)) {
                m_query->close();
                m_query->setSql(PickListSql(m_source));
                m_query->open();
            }
            for (int row = 0; row < m_query->rowCount(); ++row)
                if (m_query->value(row, m_source.MyNameField).toString().startsWith(text, Qt::CaseInsensitive)) {
                    grid->setCurrentIndex(grid->model()->index(row, nameColumn()));
                    break;
                }
        } else {
            m_query->close();
            m_query->setSql(PickListSql(m_source, text));
            m_query->open();
            if (m_query->rowCount() > 0)
                grid->setCurrentIndex(grid->model()->index(0, nameColumn()));
        }
    } catch (const std::exception &e) {
        m_db.log().tryDated(QStringLiteral(", Сообщение № 74-99-0091. ") + ErrorText(e));
    }
    showCount();
}

void TfrmMSpr_selsprav2::showCount()
{
    const int rows = m_query ? m_query->rowCount() : 0;
    lblCount->setText(QStringLiteral("Записей: ") + QString::number(rows));
    lblCount->setVisible(rows > 0);
}

int TfrmMSpr_selsprav2::nameColumn() const
{
    return m_query ? qMax(0, m_query->fieldIndex(m_source.MyNameField)) : 0;
}

int TfrmMSpr_selsprav2::currentDataRow() const
{
    const QModelIndex index = grid->currentIndex();
    return index.isValid() ? grid->toData(index).row() : (m_query && m_query->rowCount() > 0 ? 0 : -1);
}

void TfrmMSpr_selsprav2::accept()
{
    const int row = currentDataRow();
    if (!m_query || row < 0)
        return; // an empty list stays open
    m_key = m_query->value(row, m_source.MyIdField).toLongLong();
    m_text = m_query->value(row, m_source.MyNameField).toString();
    WriteFirstCharsMode(m_source.MyTableName, m_firstChars);
    TfrmDialog::accept();
}

bool TfrmMSpr_selsprav2::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edFind && event->type() == QEvent::KeyPress && m_query && m_query->rowCount() > 0) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            const int row = qBound(0, currentDataRow() + (key == Qt::Key_Down ? 1 : -1), m_query->rowCount() - 1);
            grid->setCurrentIndex(grid->model()->index(row, nameColumn()));
            grid->setFocus();
            return true;
        }
    }
    return TfrmDialog::eventFilter(watched, event);
}

// --- edit box with a pick list ----------------------------------------------------------------

TSprEditButton::TSprEditButton(Database &db, const SprSource &source, QWidget *parent)
    : QWidget(parent), m_db(db), m_source(source)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edtSpr"));
    m_button = new QToolButton(this);
    m_button->setText(QStringLiteral("..."));
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    m_edit->installEventFilter(this);
    runPickList = [](TfrmMSpr_selsprav2 &list) { return list.exec() == QDialog::Accepted; };
    connect(m_button, &QToolButton::clicked, this, [this] { openPickList(m_edit->text()); });
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString &text) { openPickList(text); });
}

QString TSprEditButton::text() const
{
    return m_edit->text();
}

void TSprEditButton::setKey(qint64 key)
{
    m_key = 0;
    m_edit->clear();
    if (key == 0)
        return;
    QSqlQuery q = m_db.newQuery();
    const QString sql = QStringLiteral("select %1, %2 from %3 where %1 = %4")
                            .arg(m_source.MyIdField, m_source.MyNameField, m_source.MyTableName)
                            .arg(key);
    try {
        m_db.OpenSql(q, sql, true);
    } catch (const std::exception &e) {
        throw AppError(QStringLiteral("Ошибка № 3000-1 ") + sql + QStringLiteral(", ") + ErrorText(e));
    }
    if (q.next()) {
        m_key = q.value(0).toLongLong();
        m_edit->setText(q.value(1).toString());
    }
}

void TSprEditButton::clear()
{
    choose(0, QString());
}

void TSprEditButton::choose(qint64 key, const QString &text)
{
    const qint64 previous = m_key;
    m_key = key;
    m_edit->setText(text);
    m_edit->setCursorPosition(int(text.size()));
    emit SprAfterChangeValue(previous, key, text);
}

void TSprEditButton::openPickList(const QString &text)
{
    if (m_quiet)
        return;
    m_quiet = true;
    try {
        TfrmMSpr_selsprav2 list(m_db, m_source, m_key, window());
        list.start(text);
        if (runPickList(list))
            choose(list.chosenKey(), list.chosenText());
        else
            setKey(m_key); // the typed text goes back to the chosen row's name
    } catch (const std::exception &e) {
        ShowPlainMessage(this, ErrorText(e));
    }
    m_quiet = false;
}

bool TSprEditButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            openPickList(m_edit->text());
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Insert || key == Qt::Key_Down) {
                openPickList(m_edit->text());
                return true;
            }
            if (key == Qt::Key_Delete) {
                clear();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tariffs
