#include "administration/directory/window/bookwindow.h"

#include "administration/admin/core/login.h"
#include "administration/admin/window/loginwindow.h"
#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/core/sqlgridmodel.h"
#include "shared/core/userright.h"
#include "shared/window/datagrid.h"
#include "shared/window/timedmessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

namespace directory {

namespace {

QString CreatedField(Book book)
{
    switch (book) {
    case Book::Organisations:
        return QStringLiteral("dateCreate");
    case Book::Departments:
        return QStringLiteral("createDepartm");
    case Book::Divisions:
        return QStringLiteral("createDiv");
    default:
        return QString();
    }
}

QString DateTimeText(const QVariant &value, bool dateOnly)
{
    const QDateTime at = value.toDateTime();
    if (!at.isValid())
        return QString();
    return at.toString(dateOnly ? QStringLiteral("dd.MM.yyyy") : QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

QList<GridColumn> ColumnsOf(Book book)
{
    switch (book) {
    case Book::Departments:
        return {MakeColumn(QStringLiteral("name"), QStringLiteral("Название"), 220),
                MakeColumn(QStringLiteral("createDepartm"), QStringLiteral("Создан"), 130),
                MakeColumn(QStringLiteral("enabled"), QStringLiteral("Разрешен"), 70, true)};
    case Book::Divisions:
        return {MakeColumn(QStringLiteral("name"), QStringLiteral("Название отдела"), 200),
                MakeColumn(QStringLiteral("dp_name"), QStringLiteral("Департамент"), 180),
                MakeColumn(QStringLiteral("createDiv"), QStringLiteral("Создан"), 130),
                MakeColumn(QStringLiteral("enabled"), QStringLiteral("Разрешен"), 70, true)};
    case Book::Positions:
        return {MakeColumn(QStringLiteral("Name"), QStringLiteral("Должность"), 240),
                MakeColumn(QStringLiteral("enabled"), QStringLiteral("Разрешено"), 80, true)};
    case Book::Organisations:
        return {MakeColumn(QStringLiteral("NameOrg"), QStringLiteral("Название"), 240),
                MakeColumn(QStringLiteral("dateCreate"), QStringLiteral("Создан"), 130),
                MakeColumn(QStringLiteral("current"), QStringLiteral("Текущая"), 70, true),
                MakeColumn(QStringLiteral("enabled"), QStringLiteral("Разрешена"), 75, true)};
    case Book::Rooms:
        return {MakeColumn(QStringLiteral("name"), QStringLiteral("Название"), 260)};
    }
    return {};
}

} // namespace

// --- pick lists ------------------------------------------------------------------------

void FillPickList(QComboBox *list, Database &db, const QString &sql, const QString &nameField, const QString &keyField)
{
    const QSignalBlocker block(list);
    list->clear();
    try {
        QSqlQuery q = db.newQuery();
        db.OpenSql(q, sql, true);
        while (q.next())
            list->addItem(q.value(nameField).toString(), q.value(keyField).toLongLong());
    } catch (const std::exception &) {
        // logged by the database routines; the list stays empty
    }
    list->setCurrentIndex(-1);
}

qint64 PickedKey(const QComboBox *list)
{
    return list->currentIndex() < 0 ? 0 : list->currentData().toLongLong();
}

void PickKey(QComboBox *list, qint64 key)
{
    list->setCurrentIndex(key > 0 ? list->findData(key) : -1);
}

// --- edit dialog -----------------------------------------------------------------------

TfrmBookEdit::TfrmBookEdit(Database &db, Book book, bool added, QWidget *parent)
    : TfrmDialog(parent), m_book(book), m_added(added)
{
    const BookInfo &info = InfoOf(book);
    setObjectName(info.dialogClass.mid(1));
    setLayoutSection(info.dialogClass);
    static const char *captions[] = {"Организация", "Департаменты", "Отделы", "", "Комната/место"};
    setWindowTitle(book == Book::Positions
                       ? (added ? QStringLiteral("Добавление должности") : QStringLiteral("Редактирование должности"))
                       : QString::fromUtf8(captions[int(book)]));
    auto *form = new QFormLayout;
    if (book != Book::Positions && book != Book::Rooms) {
        lblCreate = new QLabel(body());
        lblCreate->setObjectName(QStringLiteral("lblCreate"));
        form->addRow(lblCreate);
    }
    edtName = new QLineEdit(body());
    edtName->setObjectName(book == Book::Rooms ? QStringLiteral("edtEditRooms") : QStringLiteral("edtName"));
    edtName->setMaxLength(book == Book::Organisations ? 150 : (book == Book::Rooms ? 100 : 70));
    form->addRow(book == Book::Positions ? QStringLiteral("Должность:") : QStringLiteral("Название:"), edtName);
    if (book == Book::Divisions) {
        cbbLdeps = new QComboBox(body());
        cbbLdeps->setObjectName(QStringLiteral("cbbLdeps"));
        FillPickList(cbbLdeps, db, DepartmentPickSql(added), QStringLiteral("name"), QStringLiteral("id_dep"));
        btnClearDeps = new QToolButton(body());
        btnClearDeps->setObjectName(QStringLiteral("btnClearDeps"));
        btnClearDeps->setText(QStringLiteral("×"));
        btnClearDeps->setToolTip(QStringLiteral("Очистить"));
        connect(btnClearDeps, &QToolButton::clicked, this, [this] { cbbLdeps->setCurrentIndex(-1); });
        auto *row = new QHBoxLayout;
        row->addWidget(cbbLdeps, 1);
        row->addWidget(btnClearDeps);
        form->addRow(QStringLiteral("Департамент"), row);
    }
    if (book != Book::Rooms) {
        static const char *enabled[] = {"Разрешен", "Разрешен", "Разрешён", "Разрешено", ""};
        chbEnabled = new QCheckBox(QString::fromUtf8(enabled[int(book)]), body());
        chbEnabled->setObjectName(QStringLiteral("chbEnabled"));
        chbEnabled->setChecked(true);
        form->addRow(chbEnabled);
    }
    if (book == Book::Organisations) {
        chbCurrent = new QCheckBox(QStringLiteral("Моя организация"), body());
        chbCurrent->setObjectName(QStringLiteral("chbCurrent"));
        chbCurrent->setToolTip(QStringLiteral("Пометить как текущую"));
        form->addRow(chbCurrent);
    }
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(form);
    setMinimumWidth(360);
    setStoredProperties(0);
    finishSetUp();
    edtName->setFocus();
}

void TfrmBookEdit::setEntry(const BookEntry &e, const QString &created)
{
    edtName->setText(e.name);
    if (chbEnabled)
        chbEnabled->setChecked(e.enabled);
    if (chbCurrent)
        chbCurrent->setChecked(e.current);
    if (cbbLdeps)
        PickKey(cbbLdeps, e.departm);
    if (lblCreate) {
        const QString prefix = m_book == Book::Organisations ? QStringLiteral("Создана: ") : QStringLiteral("Создан: ");
        lblCreate->setText(m_added ? created : prefix + created);
    }
}

BookEntry TfrmBookEdit::entry() const
{
    BookEntry e;
    e.name = edtName->text();
    e.enabled = chbEnabled ? chbEnabled->isChecked() : true;
    e.current = chbCurrent && chbCurrent->isChecked();
    e.departm = cbbLdeps ? PickedKey(cbbLdeps) : 0;
    return e;
}

// --- list ------------------------------------------------------------------------------

BookPanel::BookPanel(Database &db, const LogFile &log, Book book, QWidget *parent)
    : ReferenceBookPanel(db, log, parent), m_book(book)
{
    const BookInfo &info = InfoOf(book);
    setList(info.listSql, QStringLiteral("qr") + info.windowClass.mid(4));
    setKeyField(info.keyField);
    setFocusField(info.nameField);
    setConnectionRequired(true);
    btnAdd = addActionButton(BookAction::Add, QStringLiteral("btnAdd"), QStringLiteral("Добавить"));
    btnDelete = addActionButton(BookAction::Delete, QStringLiteral("btnDelete"), QStringLiteral("Удалить"));
    btnEdit = addActionButton(BookAction::Edit, QStringLiteral("btnEdit"), QStringLiteral("Изменить"));
    for (QToolButton *b : {btnAdd, btnDelete, btnEdit})
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    grid()->setObjectName(QStringLiteral("grBook"));
    grid()->setExtraFieldsHidden(true);
    grid()->setColumns(ColumnsOf(book));
    if (book == Book::Organisations) {
        // the user's own organisation stands out
        grid()->setCellColouring([this](const QModelIndex &index, bool, bool, CellLook &look) {
            if (query() && query()->value(index.row(), QStringLiteral("current")).toInt() == 1)
                look.background = QColor(28, 255, 141);
        });
    }
    runDialog = [](TfrmBookEdit &dialog) { return dialog.exec() == QDialog::Accepted; };
}

qint64 BookPanel::currentKey() const
{
    const int row = currentRow();
    return row < 0 ? 0 : keyOf(row);
}

void BookPanel::reportDuplicate()
{
    const QString text = InfoOf(m_book).duplicateText;
    if (m_book == Book::Rooms)
        TimedMessageDlg(QStringLiteral("Проверка"), text, mtInformation, mbOK, false, 0);
    else
        ShowPlainMessage(this, text);
}

void BookPanel::addRow()
{
    if (!admin::AdminAllowed())
        return;
    if (m_book == Book::Positions) {
        TfrmBookEdit dialog(database(), m_book, true, window());
        if (!runDialog(dialog))
            return;
        ExecChange(database(), admin::CurrentRight(), InsertPositionSql(dialog.entry()));
        reopenAt(database().LastInsertId(), MissingRow::Last);
        return;
    }
    qint64 key = 0;
    bool existed = false;
    try {
        key = AddPlaceholder(database(), admin::CurrentRight(), m_book, &existed);
    } catch (const std::exception &e) {
        if (m_book != Book::Organisations)
            throw;
        log().tryDated(QStringLiteral(", Ошибка № 2492 ") + ErrorText(e));
        TimedMessageDlg(QStringLiteral("Ошибка"), QStringLiteral("Ошибка вставки записи ") + ErrorText(e), mtError,
                        mbOK, false, 0);
        return;
    }
    reopenAt(key, MissingRow::Keep);
    if (existed)
        return reportDuplicate();
    if (query()->findRow(InfoOf(m_book).keyField, key) < 0) {
        if (m_book == Book::Rooms)
            TimedMessageDlg(QStringLiteral("Проверка"), QStringLiteral("Не найдена вставленная запись."), mtError, mbOK,
                            false, 5);
        else
            ShowPlainMessage(this, QStringLiteral("Ошибка № 126. Не найдена вставленная запись."));
        return;
    }
    openEditor(key, true);
}

void BookPanel::editRow(int row)
{
    if (!admin::AdminAllowed())
        return;
    openEditor(keyOf(row), false);
}

void BookPanel::openEditor(qint64 key, bool added)
{
    const BookInfo &info = InfoOf(m_book);
    const int row = query()->findRow(info.keyField, key);
    if (row < 0)
        return;
    BookEntry entry;
    entry.name = query()->value(row, info.nameField).toString();
    entry.enabled = m_book == Book::Rooms || query()->value(row, QStringLiteral("enabled")).toInt() != 0;
    if (m_book == Book::Organisations)
        entry.current = query()->value(row, QStringLiteral("current")).toInt() == 1;
    if (m_book == Book::Divisions)
        entry.departm = query()->value(row, QStringLiteral("departm")).toLongLong();
    const QString createdField = CreatedField(m_book);
    const QString created = createdField.isEmpty()
                                ? QString()
                                : DateTimeText(query()->value(row, createdField), m_book == Book::Organisations);

    TfrmBookEdit dialog(database(), m_book, added, window());
    dialog.setEntry(entry, created);
    if (!runDialog(dialog))
        return;
    const BookEntry changed = dialog.entry();
    qint64 show = key;
    if (m_book == Book::Rooms) {
        const qint64 found = RenameRoom(database(), admin::CurrentRight(), changed.name, key);
        if (!added)
            show = found;
    } else if (m_book == Book::Organisations) {
        try {
            const QStringList others = SaveOrganisation(database(), admin::CurrentRight(), changed, key, added);
            if (!others.isEmpty())
                TimedMessageDlg(QStringLiteral("Моя организация"),
                                QStringLiteral("\"Моя организация\" теперь \"") + changed.name.trimmed() +
                                    QStringLiteral("\". Отметка снята с: \"") + others.join(QStringLiteral("\", \"")) +
                                    QStringLiteral("\""),
                                mtInformation, mbOK, false, 0);
        } catch (const std::exception &e) {
            log().tryDated((added ? QStringLiteral(", Ошибка № 2491 ") : QStringLiteral(", Ошибка № 248 ")) +
                           ErrorText(e));
            TimedMessageDlg(QStringLiteral("Ошибка"), QStringLiteral("Ошибка редактирования записи ") + ErrorText(e),
                            mtError, mbOK, false, 0);
            return;
        }
    } else {
        ExecChange(database(), admin::CurrentRight(), UpdateSql(m_book, changed, key, added));
    }
    reopenAt(show, MissingRow::Keep);
}

void BookPanel::deleteRow(int row)
{
    if (!admin::AdminAllowed())
        return;
    const BookInfo &info = InfoOf(m_book);
    const QString name = query()->value(row, info.nameField).toString();
    if (TimedMessageDlg(info.deleteCaption, DeleteQuestion(m_book, name), mtConfirmation, mbYes | mbNo, false, 0) !=
        mrYes)
        return;
    for (const QString &statement : DeleteStatements(m_book, keyOf(row)))
        ExecChange(database(), admin::CurrentRight(), statement);
    refresh();
    selectRow(qMin(row, query()->rowCount() - 1));
}

// --- window ----------------------------------------------------------------------------

TfrmBook::TfrmBook(Database &db, Book book, QWidget *parent) : TfrmDialog(parent)
{
    const BookInfo &info = InfoOf(book);
    setObjectName(QStringLiteral("frm") + info.windowClass.mid(4));
    setLayoutSection(info.windowClass);
    setWindowTitle(info.windowTitle);
    setStoredProperties(StoreAll);
    m_panel = new BookPanel(db, db.log(), book, body());
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel);
    resize(520, 400);
    finishSetUp();
    m_panel->grid()->setFocus();
}

bool TfrmBook::openList()
{
    try {
        m_panel->refresh();
        m_panel->selectRow(0);
        return true;
    } catch (const std::exception &e) {
        ShowPlainMessage(this, ErrorText(e));
        return false;
    }
}

qint64 TfrmBook::chosenKey() const
{
    return result() == QDialog::Accepted ? m_panel->currentKey() : 0;
}

qint64 SelectBook(Database &db, Book book, QWidget *parent, const std::function<int(TfrmBook &)> &run)
{
    TfrmBook window(db, book, parent);
    window.openList();
    const int result = run ? run(window) : window.exec();
    if (result != QDialog::Accepted || !window.panel()->query())
        return 0;
    return window.panel()->currentKey();
}

qint64 SelectOrganisation(Database &db, QWidget *parent)
{
    return SelectBook(db, Book::Organisations, parent);
}

qint64 SelectDepartment(Database &db, QWidget *parent)
{
    return SelectBook(db, Book::Departments, parent);
}

qint64 SelectDivision(Database &db, QWidget *parent)
{
    return SelectBook(db, Book::Divisions, parent);
}

qint64 SelectPosition(Database &db, QWidget *parent)
{
    return SelectBook(db, Book::Positions, parent);
}

qint64 SelectRoom(Database &db, QWidget *parent)
{
    return SelectBook(db, Book::Rooms, parent);
}

} // namespace directory
