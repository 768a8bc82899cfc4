#include "administration/directory/window/peopleedit.h"

#include "administration/directory/window/bookwindow.h"
#include "shared/core/database.h"
#include "shared/window/timedmessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

namespace directory {

namespace {

const Book kPickBooks[] = {Book::Organisations, Book::Departments, Book::Divisions, Book::Positions, Book::Rooms};

} // namespace

TfrmPeopleEdit::TfrmPeopleEdit(Database &db, bool added, QWidget *parent) : TfrmDialog(parent), m_db(db), m_added(added)
{
    setObjectName(QStringLiteral("frmPeopleEdit"));
    setLayoutSection(QStringLiteral("TfrmPeopleEdit"));
    setWindowTitle(added ? QStringLiteral("Добавление") : QStringLiteral("Редактирование"));
    auto *form = new QFormLayout;
    const auto edit = [this](const QString &name, int length) {
        auto *e = new QLineEdit(body());
        e->setObjectName(name);
        e->setMaxLength(length);
        return e;
    };
    const auto combo = [this](const QString &name) {
        auto *c = new QComboBox(body());
        c->setObjectName(name);
        c->setMinimumWidth(240);
        return c;
    };
    // a pick list with its clear button and, for a book, "Выбрать/добавить"
    const auto pickRow = [this, form](const QString &label, QComboBox *list, std::optional<Book> book,
                                      QWidget *extra = nullptr) {
        auto *row = new QHBoxLayout;
        row->addWidget(list, 1);
        if (extra)
            row->addWidget(extra);
        auto *clear = new QToolButton(body());
        clear->setObjectName(QStringLiteral("btnClear_") + list->objectName());
        clear->setText(QStringLiteral("×"));
        clear->setToolTip(QStringLiteral("Очистить"));
        connect(clear, &QToolButton::clicked, list, [list] { list->setCurrentIndex(-1); });
        row->addWidget(clear);
        if (book) {
            auto *choose = new QPushButton(QStringLiteral("Выбрать/добавить"), body());
            choose->setObjectName(QStringLiteral("btnSelect_") + list->objectName());
            const Book b = *book;
            connect(choose, &QPushButton::clicked, this, [this, b] { chooseFromBook(b); });
            row->addWidget(choose);
        }
        form->addRow(label, row);
    };

    lblCreate = new QLabel(body());
    lblCreate->setObjectName(QStringLiteral("lblCreate"));
    form->addRow(QStringLiteral("Создан:"), lblCreate);
    edtName = edit(QStringLiteral("edtName"), 60);
    form->addRow(QStringLiteral("ФИО абонента АТС:"), edtName);
    edtOrg = combo(QStringLiteral("edtOrg"));
    pickRow(QStringLiteral("Организация:"), edtOrg, Book::Organisations);
    cbbLdeps = combo(QStringLiteral("cbbLdeps"));
    pickRow(QStringLiteral("Департамент"), cbbLdeps, Book::Departments);
    cbbLdiv = combo(QStringLiteral("cbbLdiv"));
    pickRow(QStringLiteral("Отдел"), cbbLdiv, Book::Divisions);
    cbbLdoljnost = combo(QStringLiteral("cbbLdoljnost"));
    pickRow(QStringLiteral("Должность"), cbbLdoljnost, Book::Positions);
    edtExt = edit(QStringLiteral("edtExt"), 11);
    form->addRow(QStringLiteral("Внутр. телефон"), edtExt);
    edtAccCode = edit(QStringLiteral("edtAccCode"), 10);
    form->addRow(QStringLiteral("Код авторизации"), edtAccCode);
    edtPwd = edit(QStringLiteral("edtPwd"), 64);
    edtPwd->setEchoMode(QLineEdit::Password);
    edtPwd->setPlaceholderText(added ? QString() : QStringLiteral("не изменяется"));
    edtPwd->setToolTip(QStringLiteral("Новый пароль входа; пустое поле оставляет прежний пароль"));
    form->addRow(QStringLiteral("Пароль входа"), edtPwd);
    cbbLmarkaTa = combo(QStringLiteral("cbbLmarkaTa"));
    lblMarka = new QLabel(body());
    lblMarka->setObjectName(QStringLiteral("lblMarka"));
    pickRow(QStringLiteral("Тип используемого ТА"), cbbLmarkaTa, std::nullopt, lblMarka);
    edtPortATS = edit(QStringLiteral("edtPortATS"), 25);
    form->addRow(QStringLiteral("Порт АТС"), edtPortATS);
    cbbRoom = combo(QStringLiteral("cbbRoom"));
    pickRow(QStringLiteral("Комната/местоположение"), cbbRoom, Book::Rooms);
    edtEmail = edit(QStringLiteral("edtEmail"), 100);
    edtEmail->setToolTip(QStringLiteral("Адрес, на который отправляются отчёты"));
    form->addRow(QStringLiteral("Электронная почта"), edtEmail);
    lstHeads = new QListWidget(body());
    lstHeads->setObjectName(QStringLiteral("lstHeads"));
    lstHeads->setMaximumHeight(90);
    lstHeads->setToolTip(QStringLiteral("Руководитель видит на веб-портале звонки отмеченных подразделений"));
    form->addRow(QStringLiteral("Руководитель"), lstHeads);
    memPrim = new QPlainTextEdit(body());
    memPrim->setObjectName(QStringLiteral("memPrim"));
    memPrim->setMaximumHeight(60);
    form->addRow(QStringLiteral("Примечание"), memPrim);
    chbIsAdmin = new QCheckBox(QStringLiteral("Администратор"), body());
    chbIsAdmin->setObjectName(QStringLiteral("chbIsAdmin"));
    alowLogin = new QCheckBox(QStringLiteral("Разрешен вход"), body());
    alowLogin->setObjectName(QStringLiteral("alowLogin"));
    auto *flags = new QHBoxLayout;
    flags->addWidget(chbIsAdmin);
    flags->addWidget(alowLogin);
    flags->addStretch(1);
    form->addRow(flags);
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(form);

    for (Book book : kPickBooks)
        fillPickList(book);
    FillPickList(cbbLmarkaTa, db, PhoneSetPickSql(), QStringLiteral("typeName"), QStringLiteral("id"));
    try {
        QSqlQuery q = db.newQuery();
        db.OpenSql(q, PhoneSetPickSql(), true);
        while (q.next())
            m_markas << q.value(QStringLiteral("markaEq")).toString();
    } catch (const std::exception &) {
        // logged; no marks beside the list
    }
    try {
        QSqlQuery q = db.newQuery();
        db.OpenSql(q, HeadUnitChoicesSql(), true);
        while (q.next()) {
            const int kind = q.value(0).toInt();
            auto *item = new QListWidgetItem(
                (kind == HeadedUnit::Division ? QStringLiteral("Отдел: ") : QStringLiteral("Департамент: ")) +
                    q.value(2).toString().trimmed(),
                lstHeads);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            item->setData(Qt::UserRole, kind);
            item->setData(Qt::UserRole + 1, q.value(1).toLongLong());
        }
    } catch (const std::exception &) {
        // logged; no units to choose
    }
    connect(cbbLmarkaTa, &QComboBox::currentIndexChanged, this, &TfrmPeopleEdit::showMarka);
    selectBook = [this](Book book) { return SelectBook(m_db, book, this); };
    setStoredProperties(StorePosition);
    finishSetUp();
    edtName->setFocus();
}

QComboBox *TfrmPeopleEdit::pickListOf(Book book) const
{
    switch (book) {
    case Book::Organisations:
        return edtOrg;
    case Book::Departments:
        return cbbLdeps;
    case Book::Divisions:
        return cbbLdiv;
    case Book::Positions:
        return cbbLdoljnost;
    case Book::Rooms:
        return cbbRoom;
    }
    return nullptr;
}

void TfrmPeopleEdit::fillPickList(Book book)
{
    QComboBox *list = pickListOf(book);
    switch (book) {
    case Book::Organisations:
        return FillPickList(list, m_db, OrgPickSql(m_added), QStringLiteral("NameOrg"), QStringLiteral("id"));
    case Book::Departments:
        return FillPickList(list, m_db, DepartmentPickSql(m_added), QStringLiteral("name"), QStringLiteral("id_dep"));
    case Book::Divisions:
        return FillPickList(list, m_db, DivisionPickSql(m_added), QStringLiteral("name"), QStringLiteral("id_div"));
    case Book::Positions:
        return FillPickList(list, m_db, PositionPickSql(), QStringLiteral("name"), QStringLiteral("idDolj"));
    case Book::Rooms:
        return FillPickList(list, m_db, RoomPickSql(), QStringLiteral("name"), QStringLiteral("id"));
    }
}

void TfrmPeopleEdit::chooseFromBook(Book book)
{
    const qint64 key = selectBook(book);
    if (key <= 0)
        return;
    fillPickList(book);
    PickKey(pickListOf(book), key);
}

void TfrmPeopleEdit::showMarka()
{
    const int index = cbbLmarkaTa->currentIndex();
    lblMarka->setText(index >= 0 && PickedKey(cbbLmarkaTa) != 0 ? m_markas.value(index) : QString());
}

void TfrmPeopleEdit::setEntry(const PersonEntry &e, const QString &created, bool wasAdmin)
{
    m_wasAdmin = wasAdmin;
    edtName->setText(e.name);
    edtExt->setText(e.ext);
    PickKey(edtOrg, e.org);
    PickKey(cbbLdeps, e.departm);
    PickKey(cbbLdiv, e.division);
    PickKey(cbbLdoljnost, e.doljnost);
    PickKey(cbbRoom, e.id_room);
    PickKey(cbbLmarkaTa, e.markaTa);
    showMarka();
    edtAccCode->setText(e.accCode);
    edtPwd->clear();
    edtPortATS->setText(e.portAts);
    memPrim->setPlainText(e.prim);
    chbIsAdmin->setChecked(e.isAdmin);
    alowLogin->setChecked(e.alowLogin || wasAdmin);
    // an administrator can always log in
    alowLogin->setEnabled(!wasAdmin);
    lblCreate->setText(created);
    edtEmail->setText(e.email);
    for (int i = 0; i < lstHeads->count(); ++i) {
        QListWidgetItem *item = lstHeads->item(i);
        const HeadedUnit unit{HeadedUnit::Kind(item->data(Qt::UserRole).toInt()),
                              item->data(Qt::UserRole + 1).toLongLong()};
        item->setCheckState(e.headedUnits.contains(unit) ? Qt::Checked : Qt::Unchecked);
    }
}

PersonEntry TfrmPeopleEdit::entry() const
{
    PersonEntry e;
    e.name = edtName->text();
    e.ext = edtExt->text();
    e.org = PickedKey(edtOrg);
    e.departm = PickedKey(cbbLdeps);
    e.division = PickedKey(cbbLdiv);
    e.doljnost = PickedKey(cbbLdoljnost);
    e.id_room = PickedKey(cbbRoom);
    e.markaTa = PickedKey(cbbLmarkaTa);
    e.accCode = edtAccCode->text();
    e.portAts = edtPortATS->text();
    e.prim = memPrim->toPlainText();
    e.isAdmin = chbIsAdmin->isChecked();
    e.alowLogin = alowLogin->isChecked();
    e.newPassword = edtPwd->text().trimmed();
    e.email = edtEmail->text().trimmed();
    for (int i = 0; i < lstHeads->count(); ++i) {
        const QListWidgetItem *item = lstHeads->item(i);
        if (item->checkState() == Qt::Checked)
            e.headedUnits.append(
                {HeadedUnit::Kind(item->data(Qt::UserRole).toInt()), item->data(Qt::UserRole + 1).toLongLong()});
    }
    return e;
}

bool TfrmPeopleEdit::FormCloseQuery()
{
    int field = 0;
    const QString message = CheckPerson(entry(), &field);
    if (!message.isEmpty()) {
        ShowPlainMessage(this, message);
        QWidget *focus = field == 1 ? static_cast<QWidget *>(edtName) : edtExt;
        if (field == 3)
            focus = alowLogin;
        if (field == 4)
            focus = edtEmail;
        focus->setFocus();
        return false;
    }
    if (m_wasAdmin && !chbIsAdmin->isChecked()) {
        const QString caption = QStringLiteral("Изменение статуса пользователя");
        if (TimedMessageDlg(caption,
                            QStringLiteral("Пользователь принадлежал к группе администраторов. Вы действительно "
                                           "хотите снять статус \"Администратор\""),
                            mtConfirmation, mbYes | mbNo, false, 10, ButtonFaceColor(), false) != mrYes)
            return false;
        bool may = false;
        try {
            may = MayDropAdmin(m_db);
        } catch (const std::exception &) {
            // logged; the flag stays
        }
        if (!may) {
            TimedMessageDlg(caption,
                            QStringLiteral("В базе данных не остаётся администраторов. Нельзя что бы в базе не было "
                                           "ни одного администртатора!"),
                            mtConfirmation, mbOK, false, 20);
            chbIsAdmin->setChecked(true);
            return false;
        }
    }
    return true;
}

void TfrmPeopleEdit::accept()
{
    if (FormCloseQuery())
        TfrmDialog::accept();
}

// --- equipment dialog ------------------------------------------------------------------

TfrmMaterials::TfrmMaterials(Database &db, const QString &caption, QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("frmMaterials"));
    setLayoutSection(QStringLiteral("TfrmMaterials"));
    setWindowTitle(caption);
    auto *form = new QFormLayout;
    cbbLsotr = new QComboBox(body());
    cbbLsotr->setObjectName(QStringLiteral("cbbLsotr"));
    FillPickList(cbbLsotr, db, PeoplePickSql(), QStringLiteral("name"), QStringLiteral("id_people"));
    form->addRow(QStringLiteral("Сотрудник за которым закреплено оборудование:"), cbbLsotr);
    edtNameEq = new QLineEdit(body());
    edtNameEq->setObjectName(QStringLiteral("edtNameEq"));
    edtNameEq->setMaxLength(100);
    btnFromStore = new QPushButton(QStringLiteral("Выбрать из склада"), body());
    btnFromStore->setObjectName(QStringLiteral("btnFromStore"));
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(edtNameEq, 1);
    nameRow->addWidget(btnFromStore);
    form->addRow(QStringLiteral("Название оборудования:"), nameRow);
    edtSerNomer = new QLineEdit(body());
    edtSerNomer->setObjectName(QStringLiteral("serNomer"));
    edtSerNomer->setMaxLength(50);
    form->addRow(QStringLiteral("Серийный номер:"), edtSerNomer);
    dateVydachi = MakeDateBox(body(), QStringLiteral("dateVydachi"));
    form->addRow(QStringLiteral("Дата выдачи:"), dateVydachi);
    dateSdachi = MakeDateBox(body(), QStringLiteral("dateSdachi"));
    form->addRow(QStringLiteral("Дата сдачи:"), dateSdachi);
    edtPrim = new QLineEdit(body());
    edtPrim->setObjectName(QStringLiteral("prim"));
    edtPrim->setMaxLength(255);
    form->addRow(QStringLiteral("Примечание:"), edtPrim);
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(form);
    pickFromStore = [this, &db]() -> std::optional<ScladPick> {
        TfrmSclad store(db, true, this);
        store.openList();
        if (store.exec() != QDialog::Accepted)
            return std::nullopt;
        const ScladPick pick = store.currentItem();
        return pick.id > 0 ? std::optional<ScladPick>(pick) : std::nullopt;
    };
    connect(btnFromStore, &QPushButton::clicked, this, &TfrmMaterials::chooseFromStore);
    setStoredProperties(StorePosition);
    finishSetUp();
    edtNameEq->setFocus();
}

void TfrmMaterials::chooseFromStore()
{
    const std::optional<ScladPick> pick = pickFromStore();
    if (!pick)
        return;
    edtNameEq->setText(pick->name);
    edtSerNomer->setText(pick->serNo);
    m_idSklad = pick->id;
}

void TfrmMaterials::setEntry(const EquipmentEntry &e)
{
    PickKey(cbbLsotr, e.idSotr);
    edtNameEq->setText(e.Equipment);
    edtSerNomer->setText(e.serNomer);
    SetBoxDate(dateVydachi, e.dateVydachi);
    SetBoxDate(dateSdachi, e.dateSdachi);
    edtPrim->setText(e.prim);
    m_idSklad = e.idSklad;
}

EquipmentEntry TfrmMaterials::entry() const
{
    EquipmentEntry e;
    e.idSotr = PickedKey(cbbLsotr);
    e.Equipment = edtNameEq->text();
    e.serNomer = edtSerNomer->text();
    e.dateVydachi = BoxDate(dateVydachi);
    e.dateSdachi = BoxDate(dateSdachi);
    e.prim = edtPrim->text();
    e.idSklad = m_idSklad;
    return e;
}

bool TfrmMaterials::FormCloseQuery()
{
    const QString message = CheckEquipment(entry());
    if (message.isEmpty())
        return true;
    TimedMessageDlg(QStringLiteral("Сохранение"), message, mtInformation, mbOK, false, 0);
    edtNameEq->setFocus();
    return false;
}

void TfrmMaterials::accept()
{
    if (FormCloseQuery())
        TfrmDialog::accept();
}

} // namespace directory
