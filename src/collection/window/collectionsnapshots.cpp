/*
 * Registers builders for three windows filled with sample data: the main window, the template
 * dialog and the line dialog. Each builder returns a newly made widget to its caller. The two that
 * read the database first fill its empty tables through the context's connection. The line dialog
 * then works on that same connection, while the main window gets an engine with a connection of
 * its own, made from the same settings. The template dialog needs no database, as its entry is
 * written out in the code.
 */
#include "collectionsnapshots.h"

#include "collectorengine.h"
#include "database.h"
#include "datagrid.h"
#include "mainform.h"
#include "snapshot.h"
#include "tfrmeditshablon.h"
#include "tfrmlineconv.h"

namespace {

// Sample templates, plans and lines, once.
void insertSamples(Database &db)
{
    // Each table is filled just when it has no rows, so two snapshots run on one database don't
    // double the samples, and rows already there stay as they are.
    if (db.SelectInt(QStringLiteral("select count(*) from ats_template")) == 0)
        db.ExecSql(QStringLiteral(
            "insert into ats_template (ats_name,ats_Date,ats_Time,IntNumb,LineNumb,CallNumb,IncomingMark,SpeakTime,"
            "accountCode,ats_money,trimSec,current) values (\"Panasonic KX-TDA200\",\"1,8\",\"10,7\",\"18,5\",\"24,2\","
            "\"27,25\",\"0,0\",\"58,8\",\"67,10\",\"0,0\",5,1),(\"Samsung OfficeServ\",\"1,8\",\"10,5\",\"20,3\",\"24,2\","
            "\"27,18\",\"28,1\",\"58,8\",\"0,0\",\"0,0\",0,0)"));
    if (db.SelectInt(QStringLiteral("select count(*) from ats_tarplan")) == 0)
        db.ExecSql(QStringLiteral("insert into ats_tarplan (NameTarPlan,PrimTarPlan) values "
                                  "(\"Городской\",\"Местная сеть\"),(\"Межгород\",\"Дальняя связь\")"));
    if (db.SelectInt(QStringLiteral("select count(*) from ats_num_conversion")) == 0)
        db.ExecSql(QStringLiteral("insert into ats_num_conversion (n_line,n_number,Descr,tarPlan) values "
                                  "(\"01\",\"2560596\",\"Основная\",1),(\"02\",\"2560597\",\"Факс\",1),"
                                  "(\"03\",\"88123334455\",\"Межгород\",2)"));
}

// The collector's engine on its own connection, living as long as the window.
struct EngineHolder : QObject {
    explicit EngineHolder(const ConnectionSettings &settings, const QString &folder)
        : engine(db, folder)
    {
        // The engine already holds a reference to db here, but the connection opens only now,
        // before any caller can use the engine.
        db.connect(settings);
    }
    // Must stay declared above engine: members are built in this order and destroyed in reverse,
    // so the database outlives the engine that refers to it.
    Database db;
    CollectorEngine engine;
};

} // namespace

void RegisterCollectionSnapshots()
{
    RegisterSnapshot(QStringLiteral("TMainForm"), [](SnapshotContext &ctx) -> QWidget * {
        insertSamples(ctx.db);
        auto *holder = new EngineHolder(ctx.db.settings(), ctx.home);
        auto *form = new TMainForm(holder->engine);
        // The form owns the holder from here on. Qt deletes children after the body of ~TMainForm
        // has run, so finish() still finds a living engine.
        holder->setParent(form);
        form->readSettings();
        form->lines()->refresh();
        form->templates()->refresh();
        // The row is chosen after refresh(), when the list has been read.
        form->templates()->selectRow(0);
        form->addMemo(QStringLiteral("Data Base \"cdr\" Подключение выполнено."));
        form->addMemo(QStringLiteral("Ком порт открыт"));
        form->tabs()->setCurrentIndex(2);
        return form;
    });
    RegisterSnapshot(QStringLiteral("TfrmEditShablon"), [](SnapshotContext &) -> QWidget * {
        auto *d = new TfrmEditShablon;
        templateediting::TemplateEntry e;
        e.ats_name = QStringLiteral("Panasonic KX-TDA200");
        e.ats_Date = QStringLiteral("1,8");
        e.ats_Time = QStringLiteral("10,7");
        e.IntNumb = QStringLiteral("18,5");
        e.LineNumb = QStringLiteral("24,2");
        e.CallNumb = QStringLiteral("27,25");
        e.IncomingMark = e.accountCode = e.ats_money = e.disa_sec = e.clip = QStringLiteral("0,0");
        e.SpeakTime = QStringLiteral("58,8");
        e.trimSec = QStringLiteral("5");
        e.current = true;
        d->setEntry(e);
        return d;
    });
    RegisterSnapshot(QStringLiteral("TfrmLineConv"), [](SnapshotContext &ctx) -> QWidget * {
        insertSamples(ctx.db);
        auto *d = new TfrmLineConv(ctx.db, LineConvVariant::Brenvik);
        d->setEntry({QStringLiteral("01"), QStringLiteral("2560596"), QStringLiteral("Основная"), QStringLiteral("1")});
        return d;
    });
}
