#include "administration/directory/window/peoplewindow.h"

#include "administration/admin/core/login.h"
#include "administration/admin/window/loginwindow.h"
#include "administration/directory/window/scladwindow.h"
#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/core/sqlgridmodel.h"
#include "shared/core/userright.h"
#include "shared/window/datagrid.h"
#include "shared/window/timedmessage.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QRadioButton>
#include <QSplitter>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

namespace directory {

namespace {

QString PicturesFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::HomeLocation) : folder;
}

QString PhotoExtension(const QByteArray &bytes)
{
    switch (DetectPhotoFormat(bytes)) {
    case PhotoFormat::Png:
        return QStringLiteral("png");
    case PhotoFormat::Jpeg:
        return QStringLiteral("jpg");
    default:
        return QStringLiteral("bmp");
    }
}

} // namespace

// --- employees -------------------------------------------------------------------------

PeoplePanel::PeoplePanel(Database &db, const LogFile &log, QWidget *parent) : ReferenceBookPanel(db, log, parent)
{
    setList(PeopleListSql(), QStringLiteral("qrPeople"));
    setKeyField(QStringLiteral("id_people"));
    setFocusField(QStringLiteral("name"));
    setConnectionRequired(true);
    btnAdd = addActionButton(BookAction::Add, QStringLiteral("btnAdd"), QStringLiteral("Добавить"));
    btnDelete = addActionButton(BookAction::Delete, QStringLiteral("btnDelete"), QStringLiteral("Удалить"));
    btnEdit = addActionButton(BookAction::Edit, QStringLiteral("btnEdit"), QStringLiteral("Изменить"));
    btnAddPhoto = addButton(QStringLiteral("btnAddPhoto"), QStringLiteral("Добавить фото"));
    btnDeletePhoto = addButton(QStringLiteral("btnDeletePhoto"), QStringLiteral("Удалить фото"));
    btnExportPhoto = addButton(QStringLiteral("btnExportPhoto"), QStringLiteral("Выгрузить фото"));
    btnPrint = addButton(QStringLiteral("btnPrint"), QStringLiteral("Печать"));
    btnPrint->setPopupMode(QToolButton::InstantPopup);
    for (QToolButton *b : {btnAdd, btnDelete, btnEdit, btnAddPhoto, btnDeletePhoto, btnExportPhoto, btnPrint})
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    grid()->setObjectName(QStringLiteral("grPeople"));
    grid()->setExtraFieldsHidden(true);
    grid()->setColumns({MakeColumn(QStringLiteral("createPeople"), QStringLiteral("Создан"), 120),
                        MakeColumn(QStringLiteral("name"), QStringLiteral("Сотрудник"), 170),
                        MakeColumn(QStringLiteral("doljn"), QStringLiteral("Должность"), 110),
                        MakeColumn(QStringLiteral("org_name"), QStringLiteral("Организация"), 130),
                        MakeColumn(QStringLiteral("dp_name"), QStringLiteral("Департамент"), 120),
                        MakeColumn(QStringLiteral("dv_name"), QStringLiteral("Отдел"), 110),
                        MakeColumn(QStringLiteral("ext"), QStringLiteral("Внутренний номер"), 70),
                        MakeColumn(QStringLiteral("alowLogin"), QStringLiteral("Разрешен"), 60, true),
                        MakeColumn(QStringLiteral("accCode"), QStringLiteral("Код авторизации"), 80),
                        MakeColumn(QStringLiteral("isAdmin"), QStringLiteral("Администратор"), 60, true),
                        MakeColumn(QStringLiteral("nameTa"), QStringLiteral("Название ТА"), 100),
                        MakeColumn(QStringLiteral("markaEq"), QStringLiteral("Марка ТА"), 90),
                        MakeColumn(QStringLiteral("typeName"), QStringLiteral("Тип ТА"), 90),
                        MakeColumn(QStringLiteral("portAts"), QStringLiteral("Порт"), 60),
                        MakeColumn(QStringLiteral("room"), QStringLiteral("Комната"), 100),
                        MakeColumn(QStringLiteral("email"), QStringLiteral("Электронная почта"), 140)});
    runDialog = [](TfrmPeopleEdit &dialog) { return dialog.exec() == QDialog::Accepted; };
}

qint64 PeoplePanel::currentKey() const
{
    const int row = currentRow();
    return row < 0 ? 0 : keyOf(row);
}

void PeoplePanel::addRow()
{
    if (!admin::AdminAllowed())
        return;
    TfrmPeopleEdit dialog(database(), true, window());
    if (!runDialog(dialog))
        return;
    reopenAt(SavePerson(database(), admin::CurrentRight(), dialog.entry(), 0), MissingRow::Last);
}

void PeoplePanel::editRow(int row)
{
    if (!admin::AdminAllowed())
        return;
    const auto key = [this, row](const char *field) {
        return query()->value(row, QString::fromLatin1(field)).toLongLong();
    };
    const auto text = [this, row](const char *field) {
        return query()->value(row, QString::fromLatin1(field)).toString();
    };
    PersonEntry e;
    e.name = text("name");
    e.ext = text("ext");
    e.org = key("org");
    e.departm = key("departm");
    e.division = key("division");
    e.doljnost = key("doljnost");
    e.id_room = key("id_room");
    e.markaTa = key("markaTa");
    e.accCode = text("accCode");
    e.portAts = text("portAts");
    e.prim = text("prim");
    e.isAdmin = key("isAdmin") == 1;
    e.alowLogin = key("alowLogin") == 1;
    e.email = text("email");
    e.headedUnits = ReadHeadedUnits(database(), keyOf(row));
    const QDateTime created = query()->value(row, QStringLiteral("createPeople")).toDateTime();
    TfrmPeopleEdit dialog(database(), false, window());
    dialog.setEntry(e, created.isValid() ? created.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) : QString(),
                    e.isAdmin);
    if (!runDialog(dialog))
        return;
    const qint64 id = keyOf(row);
    SavePerson(database(), admin::CurrentRight(), dialog.entry(), id);
    reopenAt(id, MissingRow::Keep);
}

void PeoplePanel::deleteRow(int row)
{
    if (!admin::AdminAllowed())
        return;
    const QString name = query()->value(row, QStringLiteral("name")).toString();
    if (TimedMessageDlg(QStringLiteral("Удаление сотрудника"),
                        QStringLiteral("Хотите удалить выбранного сотрудника \"") + name + QStringLiteral("\"?"),
                        mtConfirmation, mbYes | mbNo, false, 0) != mrYes)
        return;
    const qint64 id = keyOf(row);
    if (!MayDeletePerson(database(), id)) {
        TimedMessageDlg(QStringLiteral("Удаление администратора"),
                        QStringLiteral("Что бы удалить администратора, снимите флажек \"Администратор\""), mtError,
                        mbOK, false, 0);
        return;
    }
    ExecChange(database(), admin::CurrentRight(), DeletePersonSql(id));
    refresh();
    selectRow(qMin(row, query()->rowCount() - 1));
}

// --- equipment -------------------------------------------------------------------------

EquipmentPanel::EquipmentPanel(Database &db, const LogFile &log, QWidget *parent) : ReferenceBookPanel(db, log, parent)
{
    setList(EquipmentListSql(0), QStringLiteral("qrDetail"));
    setKeyField(QStringLiteral("idEq"));
    setFocusField(QStringLiteral("Equipment"));
    setConnectionRequired(true);
    for (QToolButton *b :
         {addActionButton(BookAction::Add, QStringLiteral("btnAddEq"), QStringLiteral("Добавить")),
          addActionButton(BookAction::Delete, QStringLiteral("btnDeleteEq"), QStringLiteral("Удалить")),
          addActionButton(BookAction::Edit, QStringLiteral("btnEditEq"), QStringLiteral("Изменить"))})
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    grid()->setObjectName(QStringLiteral("gridDetail"));
    grid()->setExtraFieldsHidden(true);
    grid()->setColumns({MakeColumn(QStringLiteral("Equipment"), QStringLiteral("Оборудование (материалы)"), 220),
                        MakeColumn(QStringLiteral("dateVydachi"), QStringLiteral("Дата выдачи"), 90),
                        MakeColumn(QStringLiteral("dateSdachi"), QStringLiteral("Дата сдачи"), 90),
                        MakeColumn(QStringLiteral("serNomer"), QStringLiteral("Серийный номер"), 120),
                        MakeColumn(QStringLiteral("prim"), QStringLiteral("Примечание"), 200)});
    runDialog = [](TfrmMaterials &dialog) { return dialog.exec() == QDialog::Accepted; };
}

void EquipmentPanel::showFor(qint64 idSotr)
{
    m_idSotr = idSotr;
    if (!query()) {
        setList(EquipmentListSql(idSotr), QStringLiteral("qrDetail"));
        refresh();
        return;
    }
    query()->close();
    query()->setSql(EquipmentListSql(idSotr));
    query()->open();
}

void EquipmentPanel::addRow()
{
    if (!admin::AdminAllowed() || m_idSotr <= 0)
        return;
    TfrmMaterials dialog(database(), QStringLiteral("Добавление..."), window());
    EquipmentEntry preset;
    preset.idSotr = m_idSotr;
    dialog.setEntry(preset);
    if (!runDialog(dialog))
        return;
    ExecChange(database(), admin::CurrentRight(), InsertEquipmentSql(dialog.entry()));
    reopenAt(database().LastInsertId(), MissingRow::Last);
}

void EquipmentPanel::editRow(int row)
{
    if (!admin::AdminAllowed())
        return;
    EquipmentEntry e;
    e.idSotr = query()->value(row, QStringLiteral("idSotr")).toLongLong();
    e.Equipment = query()->value(row, QStringLiteral("Equipment")).toString();
    e.dateVydachi = ShownDate(query()->value(row, QStringLiteral("dateVydachi")));
    e.dateSdachi = ShownDate(query()->value(row, QStringLiteral("dateSdachi")));
    e.serNomer = query()->value(row, QStringLiteral("serNomer")).toString();
    e.idSklad = query()->value(row, QStringLiteral("idSklad")).toLongLong();
    e.prim = query()->value(row, QStringLiteral("prim")).toString();
    TfrmMaterials dialog(database(), QStringLiteral("Редактирование"), window());
    dialog.setEntry(e);
    if (!runDialog(dialog))
        return;
    const qint64 id = keyOf(row);
    ExecChange(database(), admin::CurrentRight(), UpdateEquipmentSql(dialog.entry(), id));
    reopenAt(id, MissingRow::Keep);
}

void EquipmentPanel::deleteRow(int row)
{
    if (!admin::AdminAllowed())
        return;
    const QString name = query()->value(row, QStringLiteral("Equipment")).toString();
    if (TimedMessageDlg(QStringLiteral("Удаление строки"),
                        QStringLiteral("Хотите удалить запись \"") + name + QStringLiteral("\"?"), mtConfirmation,
                        mbYes | mbNo, false, 0) != mrYes)
        return;
    ExecChange(database(), admin::CurrentRight(), DeleteEquipmentSql(keyOf(row)));
    refresh();
    selectRow(qMin(row, query()->rowCount() - 1));
}

// --- window ----------------------------------------------------------------------------

TfrmPeople::TfrmPeople(Database &db, QWidget *parent) : TfrmDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("frmPeople"));
    setLayoutSection(QStringLiteral("TfrmPeople"));
    setWindowTitle(QStringLiteral("Сотрудники/абоненты АТС"));
    setStoredProperties(StoreAll);
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("Поиск:"), body()));
    edtSearch = new QLineEdit(body());
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setToolTip(QStringLiteral("Двойной щелчок очищает поиск"));
    edtSearch->installEventFilter(this);
    searchRow->addWidget(edtSearch, 1);
    rgSearch = new QButtonGroup(this);
    const char *options[] = {"Номер", "Фамилия", "Порт"};
    for (int i = 0; i < 3; ++i) {
        auto *option = new QRadioButton(QString::fromUtf8(options[i]), body());
        option->setObjectName(QStringLiteral("rbSearch%1").arg(i));
        rgSearch->addButton(option, i);
        searchRow->addWidget(option);
    }
    rgSearch->button(0)->setChecked(true);
    layout->addLayout(searchRow);

    auto *splitter = new QSplitter(Qt::Vertical, body());
    auto *top = new QWidget(splitter);
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    m_people = new PeoplePanel(db, db.log(), top);
    topLayout->addWidget(m_people, 1);
    auto *photoBox = new QGroupBox(QStringLiteral("Фото сотрудника"), top);
    photoBox->setObjectName(QStringLiteral("pnlPhoto"));
    auto *photoLayout = new QVBoxLayout(photoBox);
    imgPhoto = new QLabel(photoBox);
    imgPhoto->setObjectName(QStringLiteral("imgPhoto"));
    imgPhoto->setFixedSize(130, 130);
    imgPhoto->setAlignment(Qt::AlignCenter);
    imgPhoto->setFrameShape(QFrame::StyledPanel);
    photoLayout->addWidget(imgPhoto);
    photoLayout->addWidget(new QLabel(QStringLiteral("130х130"), photoBox));
    photoLayout->addWidget(new QLabel(QStringLiteral("PNG, JPEG, BMP; <= 1 МБ"), photoBox));
    photoLayout->addStretch(1);
    topLayout->addWidget(photoBox);
    m_equipmentBox = new QGroupBox(QStringLiteral("Оборудование (материалы)"), splitter);
    m_equipmentBox->setObjectName(QStringLiteral("pnlEquipment"));
    auto *eqLayout = new QVBoxLayout(m_equipmentBox);
    m_equipment = new EquipmentPanel(db, db.log(), m_equipmentBox);
    eqLayout->addWidget(m_equipment);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    m_equipmentBox->setVisible(admin::CurrentUserIsAdmin);

    auto *menu = new QMenu(m_people->btnPrint);
    QAction *all = menu->addAction(QStringLiteral("Печать всех"));
    all->setObjectName(QStringLiteral("N_printAll"));
    connect(all, &QAction::triggered, this, &TfrmPeople::printAll);
    m_people->btnPrint->setMenu(menu);
    connect(m_people->btnAddPhoto, &QToolButton::clicked, this, &TfrmPeople::addPhoto);
    connect(m_people->btnDeletePhoto, &QToolButton::clicked, this, &TfrmPeople::deletePhoto);
    connect(m_people->btnExportPhoto, &QToolButton::clicked, this, &TfrmPeople::exportPhoto);
    connect(edtSearch, &QLineEdit::textChanged, this, &TfrmPeople::search);
    connect(rgSearch, &QButtonGroup::idClicked, this, &TfrmPeople::search);

    chooseOpenPhoto = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Загрузка фотографии"), PicturesFolder(),
                                            QStringLiteral("Изображения (*.png *.jpg *.jpeg *.bmp)"));
    };
    chooseSavePhoto = [this](const QString &suggested) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Выгрузка фотографии"),
                                            PicturesFolder() + QLatin1Char('/') + suggested);
    };
    printHook = [this](const QString &templateName, const QString &sql) {
        PrintDirectoryReport(this, m_db, templateName, sql);
    };
    resize(1100, 620);
    finishSetUp();
    m_people->grid()->setFocus();
}

bool TfrmPeople::openList()
{
    try {
        const bool first = !m_people->query();
        m_people->refresh();
        if (first) {
            connect(m_people->query(), &QAbstractItemModel::modelReset, this, &TfrmPeople::showCaption);
            connect(m_people->query(), &QAbstractItemModel::modelReset, this, &TfrmPeople::followEmployee);
            connect(m_people->grid()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                    &TfrmPeople::followEmployee);
        }
        m_people->selectRow(0);
        showCaption();
        followEmployee();
        return true;
    } catch (const std::exception &e) {
        ShowPlainMessage(this, ErrorText(e));
        return false;
    }
}

void TfrmPeople::showCaption()
{
    const int rows = m_people->query() ? m_people->query()->rowCount() : 0;
    setWindowTitle(QStringLiteral("Сотрудники/абоненты АТС (") + QString::number(rows) + QLatin1Char(')'));
}

void TfrmPeople::followEmployee()
{
    const qint64 key = m_people->currentKey();
    try {
        if (key != m_shownEmployee || !m_equipment->query()) {
            m_shownEmployee = key;
            m_equipment->showFor(key);
        }
        QImage picture;
        const QByteArray bytes = key > 0 ? ReadPhoto(m_db, key) : QByteArray();
        if (!bytes.isEmpty())
            picture.loadFromData(bytes);
        imgPhoto->setPixmap(picture.isNull() ? QPixmap()
                                             : QPixmap::fromImage(picture.scaled(imgPhoto->size(), Qt::KeepAspectRatio,
                                                                                 Qt::SmoothTransformation)));
    } catch (const std::exception &) {
        // logged by the database routines; the panels stay as they were
    }
}

void TfrmPeople::search()
{
    SqlGridModel *q = m_people->query();
    if (!q)
        return;
    const QString text = edtSearch->text();
    const int option = qMax(0, rgSearch->checkedId());
    try {
        q->close();
        q->setSql(text.trimmed().isEmpty() ? PeopleListSql() : PeopleSearchSql(SearchBy(option), text));
        q->open();
        m_people->selectRow(0);
    } catch (const std::exception &e) {
        ShowPlainMessage(this, ErrorText(e));
    }
}

bool TfrmPeople::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtSearch && event->type() == QEvent::MouseButtonDblClick) {
        edtSearch->clear();
        return true;
    }
    return TfrmDialog::eventFilter(watched, event);
}

bool TfrmPeople::connected()
{
    if (m_db.isConnected())
        return true;
    TimedMessageDlg(QStringLiteral("Подключение"), QStringLiteral("Нет подключения"), mtInformation, mbOK, false, 0);
    return false;
}

void TfrmPeople::addPhoto()
{
    if (!connected() || !admin::AdminAllowed())
        return;
    const qint64 key = m_people->currentKey();
    if (key <= 0)
        return;
    const QString path = chooseOpenPhoto();
    if (path.isEmpty())
        return;
    QString error;
    const QByteArray bytes = ReadPhotoFile(path, &error);
    // the signature is right; the picture must also be readable
    if (error.isEmpty() && QImage::fromData(bytes).isNull())
        error = QStringLiteral("Файл не является изображением PNG, JPEG или BMP.");
    if (!error.isEmpty()) {
        TimedMessageDlg(QStringLiteral("Загрузка фотографии"), error, mtError, mbOK, false, 0);
        return;
    }
    try {
        StorePhoto(m_db, admin::CurrentRight(), key, bytes);
        m_people->reopenAt(key, ReferenceBookPanel::MissingRow::Keep);
    } catch (const std::exception &e) {
        TimedMessageDlg(QStringLiteral("Ошибка"), ErrorText(e), mtError, mbOK, false, 0);
        return;
    }
    followEmployee();
    TimedMessageDlg(QStringLiteral("Добавление"), QStringLiteral("  Фотография добавлена  "), mtInformation, mbOK,
                    false, 10);
}

void TfrmPeople::deletePhoto()
{
    if (!connected() || !admin::AdminAllowed())
        return;
    const qint64 key = m_people->currentKey();
    if (key <= 0)
        return;
    try {
        if (ReadPhoto(m_db, key).isEmpty()) {
            TimedMessageDlg(QStringLiteral("Удаление"), QStringLiteral("Фотография отсутствует. Удалять нечего"),
                            mtInformation, mbOK, false, 10);
            return;
        }
        StorePhoto(m_db, admin::CurrentRight(), key, {});
        m_people->reopenAt(key, ReferenceBookPanel::MissingRow::Keep);
    } catch (const std::exception &e) {
        TimedMessageDlg(QStringLiteral("Ошибка"), ErrorText(e), mtError, mbOK, false, 0);
        return;
    }
    followEmployee();
    TimedMessageDlg(QStringLiteral("Удаление"), QStringLiteral("Фотография удалена"), mtInformation, mbOK, false, 2);
}

void TfrmPeople::exportPhoto()
{
    if (!connected())
        return;
    const qint64 key = m_people->currentKey();
    if (key <= 0)
        return;
    try {
        const QByteArray bytes = ReadPhoto(m_db, key);
        if (bytes.isEmpty()) {
            TimedMessageDlg(QStringLiteral("Выгрузка"), QStringLiteral("Фотография отсутствует. Выгружать нечего"),
                            mtInformation, mbOK, false, 10);
            return;
        }
        const QString path = chooseSavePhoto(QStringLiteral("Photo.") + PhotoExtension(bytes));
        if (path.isEmpty())
            return;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
            TimedMessageDlg(QStringLiteral("Ошибка"),
                            QStringLiteral("Не удаётся записать файл \"") + path + QStringLiteral("\": ") +
                                file.errorString(),
                            mtError, mbOK, false, 0);
            return;
        }
    } catch (const std::exception &e) {
        TimedMessageDlg(QStringLiteral("Ошибка"), ErrorText(e), mtError, mbOK, false, 0);
        return;
    }
    TimedMessageDlg(QStringLiteral("Выгрузка"), QStringLiteral("   Фотография выгружена   "), mtInformation, mbOK,
                    false, 2);
}

void TfrmPeople::printAll()
{
    printHook(QStringLiteral("listSotr.frf"), PrintAllPeopleSql());
}

} // namespace directory
