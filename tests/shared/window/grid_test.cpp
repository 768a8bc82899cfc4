// The data grid over a query: lazy reading, sort marks, footer, colours, reopening,
// the column dialog and export.
#include "shared/core/apperror.h"
#include "shared/core/sqlgridmodel.h"
#include "shared/window/datagrid.h"
#include "shared/window/gridcolors.h"
#include "shared/window/gridexport.h"
#include "shared/window/setcolumns.h"
#include "shared/window/tfrmdialog.h"
#include "support/messagerecorder.h"
#include "support/testdb.h"
#include "support/zipentry.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Messages = MessageRecorder;

} // namespace

class Grid : public DatabaseSuite {
protected:
    static void SetUpTestSuite()
    {
        DatabaseSuite::SetUpTestSuite();
        if (!TestDatabase::available())
            return;
        db().ExecSql(
            QStringLiteral("create table grid_t (id int primary key, name varchar(40), amount double, d date)"));
        db().ExecSql(QStringLiteral("insert into grid_t select seq, concat(\"Имя \", seq), seq * 1.5, "
                                    "date_add(\"2024-01-01\", interval seq day) from seq_1_to_1000"));
    }
    void SetUp() override
    {
        DatabaseSuite::SetUp();
        tdb().clearLog();
        model = std::make_unique<SqlGridModel>(db());
        model->setObjectName(QStringLiteral("qrGrid"));
        model->setSql(QStringLiteral("select id, name, amount, d from grid_t order by id"));
        model->setBlockSize(100);
        model->open();
        grid = std::make_unique<DataGrid>();
        grid->setObjectName(QStringLiteral("grTest"));
        grid->setDataModel(model.get());
        grid->resize(600, 400);
    }
    int headerX(const QString &field)
    {
        const int logical = model->fieldIndex(field);
        return grid->horizontalHeader()->sectionViewportPosition(logical) +
               grid->horizontalHeader()->sectionSize(logical) / 2;
    }
    std::unique_ptr<SqlGridModel> model;
    std::unique_ptr<DataGrid> grid;
};

TEST_F(Grid, ReadsLazilyInBlocks)
{
    EXPECT_EQ(model->rowCount(), 1000);
    EXPECT_EQ(model->fieldNames(), (QStringList{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("amount"),
                                                QStringLiteral("d")}));
    const int before = model->blockReads();
    EXPECT_EQ(model->value(999, QStringLiteral("id")).toInt(), 1000);
    EXPECT_EQ(model->value(998, QStringLiteral("name")).toString(), QStringLiteral("Имя 999"));
    EXPECT_EQ(model->blockReads(), before + 1);
    EXPECT_EQ(model->data(model->index(0, 3)).toString(), QStringLiteral("02.01.2024"));
    // a statement other than SELECT is read whole
    SqlGridModel show(db());
    show.setSql(QStringLiteral("show tables like \"grid%\""));
    show.open();
    EXPECT_EQ(show.rowCount(), 1);
}

TEST_F(Grid, TitleClicksSortAndCtrlAddsColumns)
{
    grid->show();
    QWidget *titles = grid->horizontalHeader()->viewport();
    QTest::mouseClick(titles, Qt::LeftButton, Qt::NoModifier, QPoint(headerX(QStringLiteral("amount")), 5));
    EXPECT_TRUE(model->sql().endsWith(QStringLiteral("\norder by amount asc"))) << model->sql().toStdString();
    QTest::mouseClick(titles, Qt::LeftButton, Qt::NoModifier, QPoint(headerX(QStringLiteral("amount")), 5));
    EXPECT_EQ(model->value(0, QStringLiteral("id")).toInt(), 1000);
    QTest::mouseClick(titles, Qt::LeftButton, Qt::ControlModifier, QPoint(headerX(QStringLiteral("name")), 5));
    EXPECT_TRUE(model->sql().endsWith(QStringLiteral("\norder by amount desc, name asc")))
        << model->sql().toStdString();
    QTest::mouseClick(titles, Qt::LeftButton, Qt::NoModifier, QPoint(headerX(QStringLiteral("id")), 5));
    EXPECT_EQ(grid->sortMarks().size(), 1);
    EXPECT_TRUE(tdb().logLines().isEmpty());
}

TEST_F(Grid, SortFailureIsError700)
{
    Messages messages;
    grid->setSortMarks({SortMark{QStringLiteral("nosuchfield"), false}});
    EXPECT_FALSE(model->isOpen());
    EXPECT_TRUE(model->sql().endsWith(QStringLiteral("order by nosuchfield asc")));
    const QString log = tdb().logLines().join(QLatin1Char('\n'));
    EXPECT_TRUE(log.contains(QStringLiteral(", Ошибка 700 Ошибка № 129 "))) << log.toStdString();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("Ошибка: Ошибка № 129 ")));
    EXPECT_TRUE(messages.shown[0].text.endsWith(QStringLiteral("\r\n") + model->sql()));
}

TEST_F(Grid, FooterSumAndRowColours)
{
    grid->setFooterVisible(true);
    grid->setFooterSum(QStringLiteral("amount"));
    EXPECT_EQ(grid->footerText(QStringLiteral("amount")), QStringLiteral("750750"));

    GridColors &colors = SharedGridColors();
    colors = GridColors{};
    grid->show();
    const QModelIndex r0 = grid->model()->index(0, 1), r1 = grid->model()->index(1, 1), r2 = grid->model()->index(2, 1);
    grid->setCurrentIndex(r2);
    grid->selectionModel()->select(r1, QItemSelectionModel::Select);
    EXPECT_EQ(grid->cellLook(r0).background, ColorFromBgr(colors.oddColor));
    EXPECT_EQ(grid->cellLook(grid->model()->index(3, 1)).background, ColorFromBgr(colors.evenColor));
    EXPECT_EQ(grid->cellLook(r1).background, ColorFromBgr(colors.selectedColor));
    EXPECT_EQ(grid->cellLook(r2).background, ColorFromBgr(colors.focusedColor));
    grid->setCellColouring([this](const QModelIndex &i, bool, bool, CellLook &look) {
        if (model->value(i.row(), QStringLiteral("id")).toInt() == 1)
            look.text = Qt::red;
    });
    EXPECT_EQ(grid->cellLook(r0).text, QColor(Qt::red));
    EXPECT_EQ(grid->cellLook(r1).text, QColor(Qt::black));
    EXPECT_EQ(grid->model()->data(r0, Qt::ToolTipRole).toString(), QStringLiteral("Имя 1"));
}

TEST_F(Grid, ReopenKeepsTheRow)
{
    grid->setCurrentIndex(grid->model()->index(499, 0));
    ASSERT_EQ(model->value(499, QStringLiteral("id")).toInt(), 500); // the row the user sees
    db().ExecSql(QStringLiteral("insert into grid_t values (0, \"Ноль\", 0, \"2024-01-01\")"));
    ReopenKeepingRow(*model, grid.get(), QStringLiteral("id"), db().log());
    EXPECT_EQ(model->rowCount(), 1001);
    EXPECT_EQ(model->findRow(QStringLiteral("id"), 500, 499), 500);
    EXPECT_EQ(grid->currentIndex().row(), 500);
    EXPECT_EQ(model->value(500, QStringLiteral("id")).toInt(), 500);
    db().ExecSql(QStringLiteral("delete from grid_t where id=0"));

    SqlGridModel empty(db());
    empty.setObjectName(QStringLiteral("qrEmpty"));
    ReopenKeepingRow(empty, nullptr, QStringLiteral("id"), db().log());
    ASSERT_EQ(tdb().logLines().size(), 1);
    EXPECT_TRUE(tdb().logLines()[0].endsWith(QStringLiteral(", DataSet \"qrEmpty\" пустой!")));

    SqlGridModel bad(db());
    bad.setObjectName(QStringLiteral("qrBad"));
    bad.setSql(QStringLiteral("select * from nosuchtable"));
    try {
        ReopenKeepingRow(bad, nullptr, QString(), db().log());
        FAIL();
    } catch (const AppError &e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Ошибка № 1129, \"qrBad\", Ошибка № 129 ")));
        EXPECT_TRUE(e.text().endsWith(QStringLiteral(" sql=select * from nosuchtable")));
    }
}

TEST_F(Grid, ColumnDialogAppliedToTheGrid)
{
    TfrmSetColumns dlg;
    dlg.fillFrom(*grid);
    ColumnList *list = dlg.lvColumns;
    ASSERT_EQ(list->count(), 4);
    // "d" dragged before "id"; "name" renamed and hidden; "amount" unchecked then dragged:
    // a dragged entry gets back the check mark its column had when the dialog opened
    list->item(1)->setText(QStringLiteral("  Наименование "));
    list->item(1)->setCheckState(Qt::Unchecked);
    list->item(2)->setCheckState(Qt::Unchecked);
    list->moveEntry(3, 0); // d, id, name, amount
    list->moveEntry(3, 1); // d, amount, id, name
    EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
    dlg.chbBoldTitle->setChecked(true);
    dlg.chbRecNo->setChecked(false);
    dlg.applyTo(*grid);

    QStringList order;
    for (const GridColumn &c : grid->columns())
        order << c.fieldName;
    EXPECT_EQ(order, (QStringList{QStringLiteral("d"), QStringLiteral("amount"), QStringLiteral("id"),
                                  QStringLiteral("name")}));
    QHeaderView *h = grid->horizontalHeader();
    EXPECT_EQ(h->logicalIndex(0), model->fieldIndex(QStringLiteral("d")));
    EXPECT_EQ(h->logicalIndex(1), model->fieldIndex(QStringLiteral("amount")));
    EXPECT_TRUE(h->isSectionHidden(model->fieldIndex(QStringLiteral("name"))));
    EXPECT_FALSE(h->isSectionHidden(model->fieldIndex(QStringLiteral("amount"))));
    const int name = model->fieldIndex(QStringLiteral("name"));
    EXPECT_EQ(grid->model()->headerData(name, Qt::Horizontal).toString(), QStringLiteral("Наименование"));
    EXPECT_TRUE(grid->model()->headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(grid->showRecNo());

    // Cancel leaves the grid alone; the shared colours changed in the dialog stay changed
    Messages messages;
    const quint32 focused = SharedGridColors().focusedColor;
    {
        TfrmSetColumns again;
        again.fillFrom(*grid);
        again.lvColumns->item(0)->setCheckState(Qt::Unchecked);
        again.resetSharedColour(true);
    }
    EXPECT_TRUE(grid->columns()[0].visible);
    EXPECT_EQ(SharedGridColors().focusedColor, GridColors::kDialogFocusedDefault);
    SharedGridColors().focusedColor = focused;
}

// The grid adapter: the visible columns in display order with their captions and
// every row of the query, values as the query gives them (the writers are tested
// without a screen in export_test.cpp).
TEST_F(Grid, ExportTableFollowsTheGrid)
{
    grid->addColumn(QStringLiteral("name"), QStringLiteral("Имя"));
    grid->addColumn(QStringLiteral("d"), QStringLiteral("Дата"));
    QHeaderView *h = grid->horizontalHeader();
    h->hideSection(model->fieldIndex(QStringLiteral("id")));
    h->moveSection(h->visualIndex(model->fieldIndex(QStringLiteral("d"))), 0);
    const ExportTable table = GridExportTable(*grid);
    ASSERT_EQ(table.rowCount, 1000);
    ASSERT_EQ(table.headers.size(), 3);
    EXPECT_EQ(table.headers[0], QStringLiteral("Дата"));
    EXPECT_EQ(table.headers[1], QStringLiteral("Имя"));
    EXPECT_EQ(table.value(0, 0).toDate(), QDate(2024, 1, 2));
    EXPECT_EQ(table.value(999, 1).toString(), QStringLiteral("Имя 1000"));
    EXPECT_EQ(table.value(0, 2).toDouble(), 1.5);
}

// Both Excel exports (the grid menu of every window and the call list's menu) offer
// .xlsx only and write the workbook under an .xlsx name, whatever name was typed.
TEST_F(Grid, ExcelExportsWriteAnXlsxName)
{
    grid->addColumn(QStringLiteral("name"), QStringLiteral("Имя"));
    grid->show();
    TfrmDialog window;
    const struct {
        const char *typed, *written;
    } names[] = {{"a", "a.xlsx"}, {"b.xls", "b.xlsx"}, {"c.XLSX", "c.XLSX"}, {"d.2026", "d.2026.xlsx"}};
    const struct {
        const char *name;
        std::function<void()> run;
    } exports[] = {
        {"grid menu", [&] { window.exportGrid(grid.get(), TfrmDialog::ExportKind::Excel); }},
        {"call list", [&] { EXPECT_TRUE(ExportCallList(&window, *grid, CallListExport::Excel)); }},
    };
    for (const auto &e : exports) {
        QTemporaryDir dir;
        for (const auto &n : names) {
            SCOPED_TRACE(std::string(e.name) + ": " + n.typed);
            QStringList filters;
            QString suffix;
            QTimer::singleShot(0, [&] {
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                ASSERT_NE(dialog, nullptr);
                filters = dialog->nameFilters();
                suffix = dialog->defaultSuffix();
                dialog->selectFile(dir.filePath(QString::fromUtf8(n.typed)));
                static_cast<QDialog *>(dialog)->accept(); // the dialog's own check of the name runs
            });
            e.run();
            EXPECT_EQ(filters, QStringList{QStringLiteral("Файлы Excel (*.xlsx)")});
            EXPECT_EQ(suffix, QStringLiteral("xlsx"));
            const QString written = dir.filePath(QString::fromUtf8(n.written));
            EXPECT_TRUE(QString::fromUtf8(ZipEntry(written, "xl/worksheets/sheet1.xml"))
                            .contains(QStringLiteral("<t>Имя 1000</t>")));
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(),
                      qsizetype(&n - names + 1)); // nothing else written
        }
    }
}
