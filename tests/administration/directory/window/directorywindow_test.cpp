// The directory's windows: selection mode of the books, the placeholder add, the employee
// dialog's administrator and password rules, the equipment following the employee,
// photos, and the warehouse's selection mode.
#include "administration/admin/core/login.h"
#include "administration/browsing/window/mainwindow.h"
#include "administration/directory/window/bookwindow.h"
#include "administration/directory/window/peoplewindow.h"
#include "administration/directory/window/scladwindow.h"
#include "shared/core/apphome.h"
#include "shared/core/database.h"
#include "shared/core/passwords.h"
#include "shared/core/sqlgridmodel.h"
#include "shared/window/datagrid.h"
#include "support/messagerecorder.h"
#include "support/testdb.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace directory {

class DirectoryWindows : public DatabaseSuite {
protected:
    void SetUp() override
    {
        DatabaseSuite::SetUp();
        if (!TestDatabase::available())
            return;
        apphome::set(tdb().home());
        admin::CurrentUserIsAdmin = true;
        for (const char *table : {"ats_people", "ats_departm", "room", "equipment_sotr", "scladeq", "ats_unit_heads"})
            db().ExecSql(QStringLiteral("delete from ") + table);
        db().ExecSql("insert into ats_departm (id_dep, name) values (1, 'Бухгалтерия'), (2, 'Сбыт'), (3, 'Склад')");
        db().ExecSql("insert into ats_people (id_people, name, ext, isAdmin, alowLogin, pwd) values "
                     "(1, 'Admin', 100, 1, 1, 'stored'), (2, 'Иванов', 101, 0, 0, ''), (3, 'Петров', 101, 0, 0, '')");
        db().ExecSql("insert into equipment_sotr (idSotr, Equipment) values (2, 'Телефон'), (2, 'Гарнитура'), "
                     "(3, 'Монитор')");
    }
    static void selectKey(ReferenceBookPanel &panel, const QString &field, qint64 key)
    {
        panel.selectRow(panel.query()->findRow(field, key));
    }
    QStringList equipmentShown(TfrmPeople &w)
    {
        QStringList out;
        SqlGridModel *q = w.equipment()->query();
        for (int row = 0; row < q->rowCount(); ++row)
            out << q->value(row, "Equipment").toString();
        return out;
    }
};

TEST_F(DirectoryWindows, SelectionModeReturnsTheChosenKeyOrNothing)
{
    const auto choose = [this](qint64 key, int result) {
        return SelectBook(db(), Book::Departments, nullptr, [&](TfrmBook &w) {
            if (key > 0)
                selectKey(*w.panel(), "id_dep", key);
            return result;
        });
    };
    EXPECT_EQ(choose(2, QDialog::Accepted), 2);
    EXPECT_EQ(choose(3, QDialog::Accepted), 3);
    EXPECT_EQ(choose(2, QDialog::Rejected), 0);
    db().ExecSql("delete from ats_departm");
    EXPECT_EQ(choose(0, QDialog::Accepted), 0);
}

TEST_F(DirectoryWindows, ACancelledAddLeavesThePlaceholderThatTheNextAddReports)
{
    MessageRecorder messages;
    TfrmBook w(db(), Book::Departments);
    ASSERT_TRUE(w.openList());
    int dialogs = 0;
    w.panel()->runDialog = [&](TfrmBookEdit &dialog) {
        ++dialogs;
        EXPECT_EQ(dialog.edtName->text(), "Новый департамент");
        EXPECT_TRUE(dialog.chbEnabled->isChecked());
        return false;
    };
    w.panel()->btnAdd->click();
    w.panel()->btnAdd->click();
    EXPECT_EQ(dialogs, 1);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.lastText(), "Такой департамент уже есть. Нельзя допускать дублирующих записей");
    const int row = w.panel()->currentRow();
    EXPECT_EQ(w.panel()->query()->value(row, "name").toString(), "Новый департамент");

    // named now: it stays current after the change
    w.panel()->runDialog = [](TfrmBookEdit &dialog) {
        dialog.edtName->setText("Отдел \"кадров\" 100%");
        return true;
    };
    w.panel()->btnEdit->click();
    EXPECT_EQ(w.panel()->query()->value(w.panel()->currentRow(), "name").toString(), "Отдел \"кадров\" 100%");
}

TEST_F(DirectoryWindows, TheLastAdministratorCannotLoseTheFlag)
{
    MessageRecorder messages(mrYes);
    TfrmPeopleEdit dialog(db(), false);
    PersonEntry admin;
    admin.name = "Admin";
    admin.ext = "100";
    admin.isAdmin = true;
    dialog.setEntry(admin, QString(), true);
    EXPECT_TRUE(dialog.alowLogin->isChecked());
    EXPECT_FALSE(dialog.alowLogin->isEnabled());
    dialog.show();
    dialog.chbIsAdmin->setChecked(false);
    dialog.btnOk()->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.chbIsAdmin->isChecked());
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[0].caption, "Изменение статуса пользователя");
    EXPECT_EQ(messages.shown[0].seconds, 10);
    EXPECT_EQ(messages.shown[1].text, "\r\nВ базе данных не остаётся администраторов. Нельзя что бы в базе не было ни "
                                      "одного администртатора!");

    // with a second administrator the flag may go
    db().ExecSql("update ats_people set isAdmin=1 where id_people=2");
    dialog.chbIsAdmin->setChecked(false);
    dialog.btnOk()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(DirectoryWindows, ANewAdministratorWithoutLoginIsRefused)
{
    MessageRecorder messages(mrOk);
    TfrmPeopleEdit dialog(db(), true);
    PersonEntry clerk;
    clerk.name = "Clerk";
    clerk.ext = "105";
    dialog.setEntry(clerk, QString(), false);
    dialog.show();
    dialog.chbIsAdmin->setChecked(true);
    dialog.alowLogin->setChecked(false);
    dialog.btnOk()->click();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.contains("Администратор должен иметь право входа"))
        << messages.shown[0].text.toStdString();
    dialog.alowLogin->setChecked(true);
    dialog.btnOk()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(DirectoryWindows, AnAdministratorIsNotDeletedAndAClerkIs)
{
    MessageRecorder messages(mrYes);
    TfrmPeople w(db());
    ASSERT_TRUE(w.openList());
    EXPECT_EQ(w.windowTitle(), "Сотрудники/абоненты АТС (3)");
    selectKey(*w.people(), "id_people", 1);
    w.people()->btnDelete->click();
    EXPECT_EQ(messages.shown.last().caption, "Удаление администратора");
    EXPECT_EQ(db().SelectInt("select count(*) from ats_people"), 3);
    selectKey(*w.people(), "id_people", 3);
    w.people()->btnDelete->click();
    EXPECT_EQ(messages.shown.last().text, "\r\nХотите удалить выбранного сотрудника \"Петров\"?");
    EXPECT_EQ(db().SelectInt("select count(*) from ats_people"), 2);
    EXPECT_EQ(w.windowTitle(), "Сотрудники/абоненты АТС (2)");
}

TEST_F(DirectoryWindows, ThePasswordBoxIsEmptyMaskedAndKeepsTheStoredPasswordWhenLeftEmpty)
{
    TfrmPeople w(db());
    ASSERT_TRUE(w.openList());
    selectKey(*w.people(), "id_people", 1);
    QString typed;
    w.people()->runDialog = [&](TfrmPeopleEdit &dialog) {
        EXPECT_TRUE(dialog.edtPwd->text().isEmpty());
        EXPECT_EQ(dialog.edtPwd->echoMode(), QLineEdit::Password);
        dialog.edtPwd->setText(typed);
        dialog.edtName->setText("Admin \"Главный\"");
        return true;
    };
    w.people()->btnEdit->click();
    EXPECT_EQ(db().SelectText("select pwd from ats_people where id_people=1"), "stored");
    EXPECT_EQ(db().SelectText("select name from ats_people where id_people=1"), "Admin \"Главный\"");
    typed = "NewSecret1";
    w.people()->btnEdit->click();
    EXPECT_TRUE(passwords::Verify(db().SelectText("select pwd from ats_people where id_people=1"), "NewSecret1"));
}

// The e-mail address and the units the employee heads are shown and saved by the
// employee dialog; a malformed address keeps it open on that box.
TEST_F(DirectoryWindows, TheEmployeeDialogEditsTheEmailAndTheHeadedUnits)
{
    TfrmPeople w(db());
    ASSERT_TRUE(w.openList());
    selectKey(*w.people(), "id_people", 2);
    const auto item = [](TfrmPeopleEdit &dialog, const QString &text) -> QListWidgetItem * {
        const QList<QListWidgetItem *> found = dialog.lstHeads->findItems(text, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    };
    w.people()->runDialog = [&](TfrmPeopleEdit &dialog) {
        EXPECT_EQ(dialog.lstHeads->count(), 3);
        QListWidgetItem *sales = item(dialog, "Департамент: Сбыт");
        EXPECT_NE(sales, nullptr);
        if (sales) {
            EXPECT_EQ(sales->checkState(), Qt::Unchecked);
            sales->setCheckState(Qt::Checked);
        }
        dialog.edtEmail->setText("ivanov@example.org");
        return true;
    };
    w.people()->btnEdit->click();
    EXPECT_EQ(db().SelectText("select email from ats_people where id_people=2"), "ivanov@example.org");
    EXPECT_EQ(RowTexts(db(), "select id_people, unit_kind, unit_id from ats_unit_heads"), QStringList{"2|1|2"});
    bool shown = false;
    w.people()->runDialog = [&](TfrmPeopleEdit &dialog) {
        QListWidgetItem *sales = item(dialog, "Департамент: Сбыт");
        shown = sales && sales->checkState() == Qt::Checked && dialog.edtEmail->text() == "ivanov@example.org";
        return false;
    };
    w.people()->btnEdit->click();
    EXPECT_TRUE(shown);

    MessageRecorder messages(mrOk);
    TfrmPeopleEdit dialog(db(), false);
    PersonEntry clerk;
    clerk.name = "Clerk";
    clerk.ext = "105";
    dialog.setEntry(clerk, QString(), false);
    dialog.show();
    dialog.edtEmail->setText("clerk at example.org");
    dialog.btnOk()->click();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, "Неверный адрес электронной почты: clerk at example.org");
    EXPECT_EQ(dialog.focusWidget(), dialog.edtEmail);
}

TEST_F(DirectoryWindows, TheEquipmentListAndTheSearchFollowTheEmployees)
{
    TfrmPeople w(db());
    ASSERT_TRUE(w.openList());
    EXPECT_TRUE(w.equipmentBox()->isVisibleTo(&w));
    selectKey(*w.people(), "id_people", 2);
    EXPECT_EQ(equipmentShown(w), QStringList({"Гарнитура", "Телефон"}));
    selectKey(*w.people(), "id_people", 3);
    EXPECT_EQ(equipmentShown(w), QStringList({"Монитор"}));
    selectKey(*w.people(), "id_people", 1);
    EXPECT_TRUE(equipmentShown(w).isEmpty());

    // added for the current employee
    selectKey(*w.people(), "id_people", 3);
    w.equipment()->runDialog = [](TfrmMaterials &dialog) {
        EXPECT_EQ(PickedKey(dialog.cbbLsotr), 3);
        dialog.pickFromStore = [] { return std::optional<ScladPick>(ScladPick{7, "Клавиатура", "K-1"}); };
        dialog.btnFromStore->click();
        dialog.btnOk()->click();
        return dialog.result() == QDialog::Accepted;
    };
    w.equipment()->dispatch(ReferenceBookPanel::BookAction::Add);
    EXPECT_EQ(equipmentShown(w), QStringList({"Клавиатура", "Монитор"}));
    EXPECT_EQ(db().SelectInt("select idSklad from equipment_sotr where Equipment='Клавиатура'"), 7);

    // both employees of number 101, then only the one whose name matches
    w.edtSearch->setText("101");
    EXPECT_EQ(w.windowTitle(), "Сотрудники/абоненты АТС (2)");
    w.rgSearch->button(1)->click();
    EXPECT_EQ(w.windowTitle(), "Сотрудники/абоненты АТС (0)");
    w.edtSearch->setText("_");
    EXPECT_EQ(w.windowTitle(), "Сотрудники/абоненты АТС (0)");
    w.edtSearch->setText("Пет");
    EXPECT_EQ(w.windowTitle(), "Сотрудники/абоненты АТС (1)");
    EXPECT_EQ(equipmentShown(w), QStringList({"Клавиатура", "Монитор"}));
    w.edtSearch->clear();
    EXPECT_EQ(w.windowTitle(), "Сотрудники/абоненты АТС (3)");
}

TEST_F(DirectoryWindows, APhotoIsStoredAsTheFileAndANonImageIsRefused)
{
    MessageRecorder messages(mrOk);
    QTemporaryDir dir;
    QImage face(40, 30, QImage::Format_RGB32);
    face.fill(Qt::darkCyan);
    const QString png = dir.filePath("face.png");
    ASSERT_TRUE(face.save(png, "PNG"));
    QFile fake(dir.filePath("fake.png"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + "but nothing more");
    fake.close();

    TfrmPeople w(db());
    ASSERT_TRUE(w.openList());
    selectKey(*w.people(), "id_people", 2);
    QString chosen = fake.fileName();
    w.chooseOpenPhoto = [&] { return chosen; };
    w.addPhoto();
    EXPECT_EQ(messages.shown.last().caption, "Загрузка фотографии");
    EXPECT_EQ(messages.lastText(), "\r\nФайл не является изображением PNG, JPEG или BMP.");
    EXPECT_TRUE(ReadPhoto(db(), 2).isEmpty());

    chosen = png;
    w.addPhoto();
    EXPECT_EQ(messages.lastText(), "\r\n  Фотография добавлена  ");
    QFile file(png);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(ReadPhoto(db(), 2), bytes);
    EXPECT_FALSE(w.imgPhoto->pixmap().isNull());

    const QString out = dir.filePath("out.png");
    w.chooseSavePhoto = [&](const QString &suggested) {
        EXPECT_EQ(suggested, "Photo.png");
        return out;
    };
    w.exportPhoto();
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), bytes);

    w.deletePhoto();
    EXPECT_EQ(messages.lastText(), "\r\nФотография удалена");
    EXPECT_TRUE(ReadPhoto(db(), 2).isEmpty());
    w.deletePhoto();
    EXPECT_EQ(messages.lastText(), "\r\nФотография отсутствует. Удалять нечего");
}

TEST_F(DirectoryWindows, TheWarehouseInSelectionModeChoosesOnDoubleClick)
{
    db().ExecSql(
        "insert into scladeq (id, name, serNo, isPhone) values (4, 'Телефон', 'T-4', 1), (5, 'Кабель', '', 0)");
    TfrmSclad w(db(), true);
    ASSERT_TRUE(w.openList());
    EXPECT_EQ(w.btnOk()->text(), "Выбрать");
    EXPECT_FALSE(w.btnCancel()->isVisibleTo(&w));
    int edits = 0;
    w.panel()->runDialog = [&](TfrmEditSklad &) {
        ++edits;
        return false;
    };
    const int row = w.panel()->query()->findRow("id", 4);
    w.panel()->selectRow(row);
    emit w.panel()->grid()->doubleClicked(w.panel()->grid()->currentIndex());
    EXPECT_EQ(edits, 0);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    const ScladPick pick = w.currentItem();
    EXPECT_EQ(pick.id, 4);
    EXPECT_EQ(pick.name, "Телефон");
    EXPECT_EQ(pick.serNo, "T-4");

    // from the menu a double click edits
    TfrmSclad menu(db(), false);
    ASSERT_TRUE(menu.openList());
    menu.panel()->runDialog = [&](TfrmEditSklad &dialog) {
        ++edits;
        EXPECT_EQ(dialog.windowTitle(), "Редактирование оборудования");
        return false;
    };
    emit menu.panel()->grid()->doubleClicked(menu.panel()->grid()->currentIndex());
    EXPECT_EQ(edits, 1);
}

// A user who is not an administrator is stopped before any change and sees no equipment.
TEST_F(DirectoryWindows, ANonAdministratorChangesNothing)
{
    MessageRecorder messages(mrYes);
    admin::CurrentUserIsAdmin = false;
    TfrmBook books(db(), Book::Departments);
    ASSERT_TRUE(books.openList());
    books.panel()->runDialog = [](TfrmBookEdit &) { return true; };
    books.panel()->btnAdd->click();
    books.panel()->btnDelete->click();
    EXPECT_EQ(db().SelectInt("select count(*) from ats_departm"), 3);
    TfrmPeople people(db());
    ASSERT_TRUE(people.openList());
    EXPECT_FALSE(people.equipmentBox()->isVisibleTo(&people));
    selectKey(*people.people(), "id_people", 3);
    people.people()->btnDelete->click();
    EXPECT_EQ(db().SelectInt("select count(*) from ats_people"), 3);
    ASSERT_EQ(messages.shown.size(), 3);
    for (const MessageRequest &shown : messages.shown)
        EXPECT_EQ(shown.text, "\r\nВы не администратор");
}

TEST_F(DirectoryWindows, ATypeAddedInTheTypeListAndChosenIsSelectedInTheItemDialog)
{
    db().ExecSql("delete from typeeq");
    db().ExecSql("insert into typeeq (id, typeName) values (1, 'Системный')");
    TfrmEditSklad dialog(db(), true);
    EXPECT_EQ(dialog.cbbType->count(), 1);
    dialog.runTypes = [](TfrmEditTypes &types) {
        types.edtTypeName->setText("DECT");
        types.btnAdd->click();
        return int(QDialog::Accepted);
    };
    dialog.btnType->click();
    EXPECT_EQ(dialog.cbbType->count(), 2);
    EXPECT_EQ(dialog.cbbType->currentText(), "DECT");
    EXPECT_EQ(dialog.entry().typeEq, db().SelectInt("select id from typeeq where typeName='DECT'"));
    // closed without "Выбрать": the list is reloaded, the choice stays
    dialog.runTypes = [](TfrmEditTypes &types) {
        types.edtTypeName->setText("Аналоговый");
        types.btnAdd->click();
        return int(QDialog::Rejected);
    };
    dialog.btnType->click();
    EXPECT_EQ(dialog.cbbType->count(), 3);
    EXPECT_EQ(dialog.cbbType->currentText(), "DECT");
}

// The organisations from the menu: administrators only, and the main window's selector
// shows what was changed there.
TEST_F(DirectoryWindows, TheOrganisationSelectorIsRefilledAfterTheOrganisationsWindow)
{
    MessageRecorder messages(mrOk);
    db().ExecSql("delete from ats_org");
    db().ExecSql("insert into ats_org (id, NameOrg, current) values (1, 'Alpha', 1)");
    admin::CurrentUserName = "Admin";
    browsing::TfrmMain w(db());
    w.confirmClose = false;
    w.fillListOrg();
    const auto names = [&w] {
        QStringList out;
        for (int i = 0; i < w.orgSelector()->count(); ++i)
            out << w.orgSelector()->itemText(i);
        return out;
    };
    ASSERT_TRUE(names().contains("Alpha"));
    QStringList opened;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto *book = qobject_cast<TfrmBook *>(QApplication::activeModalWidget())) {
            opened << book->windowTitle();
            db().ExecSql("insert into ats_org (id, NameOrg, current) values (2, 'Beta', 0)");
            book->accept();
        }
    });
    watch.start(20);

    admin::CurrentUserIsAdmin = false;
    w.menuAction("N_org")->trigger();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(names().contains("Beta"));
    EXPECT_EQ(messages.lastText(), "\r\nВы не администратор");

    admin::CurrentUserIsAdmin = true;
    w.menuAction("N_org")->trigger();
    EXPECT_EQ(opened, QStringList({"Организации"}));
    EXPECT_TRUE(names().contains("Beta")) << names().join(",").toStdString();
}

} // namespace directory
