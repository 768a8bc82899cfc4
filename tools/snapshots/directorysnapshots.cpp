#include "directorysnapshots.h"

#include "administration/admin/core/login.h"
#include "administration/directory/window/bookwindow.h"
#include "administration/directory/window/peoplewindow.h"
#include "administration/directory/window/scladwindow.h"
#include "shared/core/sqlgridmodel.h"
#include "snapshot.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace snapshots {

namespace {

using directory::Book;

QByteArray SamplePhoto()
{
    QImage face(120, 120, QImage::Format_RGB32);
    face.fill(QColor(0xE0, 0xE8, 0xF0));
    QPainter p(&face);
    p.setBrush(QColor(0xF0, 0xC8, 0xA0));
    p.drawEllipse(30, 15, 60, 70);
    p.setBrush(QColor(0x40, 0x60, 0x90));
    p.drawRect(20, 90, 80, 30);
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    face.save(&buffer, "PNG");
    return png;
}

void RegisterBook(Book book)
{
    const directory::BookInfo &info = directory::InfoOf(book);
    RegisterSnapshot(info.windowClass, [book](SnapshotContext &ctx) -> QWidget * {
        admin::CurrentUserIsAdmin = true;
        auto *w = new directory::TfrmBook(ctx.db, book);
        w->openList();
        return w;
    });
    RegisterSnapshot(info.dialogClass, [book](SnapshotContext &ctx) -> QWidget * {
        auto *w = new directory::TfrmBookEdit(ctx.db, book, false);
        const QString names[] = {"ООО «Волжская торговая компания»", "Бухгалтерия", "Расчётный отдел",
                                 "Главный бухгалтер", "Кабинет 101"};
        w->setEntry({names[int(book)], true, book == Book::Organisations, 1}, QStringLiteral("10.01.2024 09:00:00"));
        return w;
    });
}

} // namespace

void RegisterDirectorySnapshots()
{
    for (Book book : {Book::Organisations, Book::Departments, Book::Divisions, Book::Positions, Book::Rooms})
        RegisterBook(book);
    RegisterSnapshot(QStringLiteral("TfrmPeople"), [](SnapshotContext &ctx) -> QWidget * {
        admin::CurrentUserIsAdmin = true;
        directory::StorePhoto(ctx.db, UserRight::Administrator, 11, SamplePhoto());
        auto *w = new directory::TfrmPeople(ctx.db);
        w->openList();
        w->people()->selectRow(w->people()->query()->findRow(QStringLiteral("id_people"), 11));
        return w;
    });
    RegisterSnapshot(QStringLiteral("TfrmPeopleEdit"), [](SnapshotContext &ctx) -> QWidget * {
        auto *w = new directory::TfrmPeopleEdit(ctx.db, false);
        directory::PersonEntry e;
        e.name = QStringLiteral("Иванова Мария Петровна");
        e.ext = QStringLiteral("101");
        e.org = 1;
        e.departm = 1;
        e.division = 1;
        e.doljnost = 1;
        e.id_room = 2;
        e.markaTa = 1;
        e.accCode = QStringLiteral("1101");
        e.portAts = QStringLiteral("01-01");
        e.isAdmin = true;
        e.alowLogin = true;
        w->setEntry(e, QStringLiteral("12.01.2024 10:00:00"), true);
        return w;
    });
    RegisterSnapshot(QStringLiteral("TfrmMaterials"), [](SnapshotContext &ctx) -> QWidget * {
        auto *w = new directory::TfrmMaterials(ctx.db, QStringLiteral("Редактирование"));
        w->setEntry({11, QStringLiteral("Телефон"), QDate(2024, 1, 16), {}, QStringLiteral("5AB12345"), 1, QString()});
        return w;
    });
    RegisterSnapshot(QStringLiteral("TfrmSclad"), [](SnapshotContext &ctx) -> QWidget * {
        admin::CurrentUserIsAdmin = true;
        auto *w = new directory::TfrmSclad(ctx.db, false);
        w->openList();
        return w;
    });
    RegisterSnapshot(QStringLiteral("TfrmEditSklad"), [](SnapshotContext &ctx) -> QWidget * {
        auto *w = new directory::TfrmEditSklad(ctx.db, false);
        directory::ScladEntry e;
        e.name = QStringLiteral("Телефон");
        e.serNo = QStringLiteral("5AB12345");
        e.markaEq = QStringLiteral("KX-T7730");
        e.typeEq = 1;
        e.isPhone = true;
        e.dataIn = QDate(2024, 1, 15);
        e.inFrom = QStringLiteral("ООО «Связьторг»");
        e.color = QStringLiteral("белый");
        e.cost = 95.5;
        e.nakladn = QStringLiteral("Н-118");
        w->setEntry(e, 1);
        return w;
    });
    RegisterSnapshot(QStringLiteral("TfrmEditTypes"), [](SnapshotContext &ctx) -> QWidget * {
        auto *w = new directory::TfrmEditTypes(ctx.db);
        w->selectKey(1);
        return w;
    });
}

} // namespace snapshots
