// The common window base: layouts, the one-shot save flag, Esc, the key filter.
#include "shared/core/inifile.h"
#include "shared/window/datagrid.h"
#include "shared/window/setcolumns.h"
#include "shared/window/tfrmdialog.h"
#include "support/messagerecorder.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class TfrmSample : public TfrmDialog {
    Q_OBJECT
public:
    explicit TfrmSample(const QString &iniPath)
    {
        setLayoutFile(iniPath);
        auto *l = new QVBoxLayout(body());
        edName = new QLineEdit(body());
        memo = new QPlainTextEdit(body());
        grid = new DataGrid(body());
        grid->setObjectName(QStringLiteral("grSample"));
        l->addWidget(edName);
        l->addWidget(memo);
        l->addWidget(grid);
        model.setColumnCount(3);
        model.setRowCount(4);
        model.setHorizontalHeaderLabels({QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("sum")});
        grid->setAutoSort(false);
        grid->setDataModel(&model);
        grid->addColumn(QStringLiteral("name"), QStringLiteral("Имя"), 120);
        finishSetUp();
    }
    QLineEdit *edName;
    QPlainTextEdit *memo;
    DataGrid *grid;
    QStandardItemModel model;
};

struct Messages : MessageRecorder {
    Messages() : MessageRecorder(mrOk) {}
};

} // namespace

namespace sample {

// A window of a subsystem: its class name is qualified by the namespace.
class TfrmNamed : public TfrmDialog {
    Q_OBJECT
public:
    explicit TfrmNamed(const QString &iniPath)
    {
        setLayoutFile(iniPath);
        finishSetUp();
    }
};

} // namespace sample

// Stored window positions keep their section when a window's class moves into a namespace.
TEST(WindowBase, LayoutSectionIsTheClassNameWithoutItsNamespace)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("General.ini"));
    Messages messages;
    {
        sample::TfrmNamed w(ini);
        EXPECT_EQ(w.layoutSection(), QStringLiteral("TfrmNamed"));
        w.move(40, 50);
    }
    IniFile file(ini);
    EXPECT_TRUE(file.sectionExists(QStringLiteral("TfrmNamed")));
    EXPECT_FALSE(file.sectionExists(QStringLiteral("sample::TfrmNamed")));
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST(WindowBase, LayoutSavedRestoredAndSkippedOnceAfterReset)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("General.ini"));
    Messages messages;
    {
        TfrmSample w(ini);
        w.move(40, 50);
        w.resize(500, 300);
        w.grid->horizontalHeader()->moveSection(2, 0); // "sum" first
        w.grid->setFontSize(10);
        QList<GridColumn> cols = w.grid->columns();
        cols[w.grid->columnIndexOf(QStringLiteral("id"))].visible = false;
        cols[w.grid->columnIndexOf(QStringLiteral("id"))].color = QColor(0x10, 0x20, 0x30);
        w.grid->setColumns(cols);
    } // destroyed: saved
    IniFile file(ini);
    EXPECT_EQ(file.readInteger(QStringLiteral("TfrmSample"), QStringLiteral("Width"), 0), 500);
    EXPECT_EQ(file.readString(QStringLiteral("TfrmSample"), QStringLiteral("grSample.Columns")),
              QStringLiteral("sum,id,name"));
    EXPECT_EQ(file.readString(QStringLiteral("TfrmSample"), QStringLiteral("grSample.name.Caption")),
              QStringLiteral("Имя"));
    EXPECT_EQ(file.readInteger(QStringLiteral("TfrmSample"), QStringLiteral("grSample.id.Color"), 0), 0x302010);
    {
        TfrmSample w(ini);
        EXPECT_EQ(w.x(), 40);
        EXPECT_EQ(w.size(), QSize(500, 300));
        EXPECT_EQ(w.grid->horizontalHeader()->logicalIndex(0), 2);
        EXPECT_TRUE(w.grid->horizontalHeader()->isSectionHidden(0));
        EXPECT_EQ(w.grid->fontSize(), 10);
        EXPECT_EQ(w.grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Имя"));
        w.resetLayout(); // the column dialog's "Выполнить"
        EXPECT_FALSE(IniFile(ini).sectionExists(QStringLiteral("TfrmSample")));
        EXPECT_FALSE(layoutSaveEnabled);
    }
    EXPECT_TRUE(layoutSaveEnabled);
    EXPECT_FALSE(IniFile(ini).sectionExists(QStringLiteral("TfrmSample")));
    {
        TfrmSample w(ini);
        EXPECT_EQ(w.grid->horizontalHeader()->logicalIndex(0), 0); // the design layout
        layoutSaveEnabled = false; // a reset elsewhere: this window skips its save once...
    }
    EXPECT_FALSE(IniFile(ini).sectionExists(QStringLiteral("TfrmSample")));
    {
        TfrmSample w(ini); // ...and the next one saves again
        w.resize(321, 222);
    }
    EXPECT_EQ(IniFile(ini).readInteger(QStringLiteral("TfrmSample"), QStringLiteral("Width"), 0), 321);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST(WindowBase, UnwritableLayoutFileGivesError2000)
{
    QTemporaryDir dir;
    Messages messages;
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString ini = dir.filePath(QStringLiteral("blocker/General.ini"));
    {
        TfrmSample w(ini);
    }
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Ошибка"));
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("\r\n Ошибка № 2000 ")));
    EXPECT_EQ(messages.shown[0].seconds, 1);
}

TEST(WindowBase, KeyFilterDropsBackslashColonApostrophe)
{
    QTemporaryDir dir;
    TfrmSample w(dir.filePath(QStringLiteral("General.ini")));
    w.show();
    QTest::keyClicks(w.edName, QStringLiteral("a\\b:c'd e"));
    EXPECT_EQ(w.edName->text(), QStringLiteral("abcd e"));
    w.memo->setFocus();
    QTest::keyClicks(w.memo, QStringLiteral("x:y\\z'"));
    EXPECT_EQ(w.memo->toPlainText(), QStringLiteral("xyz"));
}

TEST(WindowBase, EscapeClosesExceptWhereKeptOpen)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("General.ini"));
    for (auto mode : {TfrmDialog::Escape::Closes, TfrmDialog::Escape::KeepsOpen, TfrmDialog::Escape::Ignored}) {
        TfrmSample w(ini);
        w.setEscapeBehaviour(mode);
        w.show();
        w.setResult(5);
        QTest::keyClick(&w, Qt::Key_Escape);
        EXPECT_EQ(w.isVisible(), mode != TfrmDialog::Escape::Closes);
        if (mode == TfrmDialog::Escape::Closes) {
            EXPECT_EQ(w.result(), QDialog::Rejected);
        } else if (mode == TfrmDialog::Escape::KeepsOpen) {
            EXPECT_EQ(w.result(), 0);
        }
    }
}

TEST(WindowBase, GridContextMenu)
{
    QTemporaryDir dir;
    TfrmSample w(dir.filePath(QStringLiteral("General.ini")));
    QMenu *menu = w.gridMenu(w.grid);
    EXPECT_EQ(menu->objectName(), QStringLiteral("ppmGridsSettings"));
    QStringList texts;
    for (QAction *a : menu->actions()) {
        texts << a->text();
        if (a->menu())
            for (QAction *s : a->menu()->actions())
                texts << s->text();
    }
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Настройка таблицы"), QStringLiteral("Экспорт таблицы"),
                                  QStringLiteral("Word"), QStringLiteral("Excel")}));
}

TEST(ColumnDialogBrenvik, CaptionsAndVisibilityOnly)
{
    QTemporaryDir dir;
    TfrmSample w(dir.filePath(QStringLiteral("General.ini")));
    TfrmSetColumnsBrenvik dlg;
    dlg.fillFrom(*w.grid);
    ASSERT_EQ(dlg.clbColumns->count(), 3);
    EXPECT_EQ(dlg.clbColumns->item(1)->text(), QStringLiteral("Имя"));
    dlg.clbColumns->item(1)->setText(QStringLiteral("ФИО"));
    dlg.clbColumns->item(2)->setCheckState(Qt::Unchecked);
    dlg.applyTo(*w.grid);
    EXPECT_EQ(w.grid->columns()[1].caption, QStringLiteral("ФИО"));
    EXPECT_EQ(w.grid->columns()[1].fieldName, QStringLiteral("name"));
    EXPECT_FALSE(w.grid->columns()[2].visible);
    EXPECT_TRUE(w.grid->horizontalHeader()->isSectionHidden(2));

    // not a grid: the message, closing by itself after a second
    QList<MessageRequest> shown;
    SetMessageInterceptor([&](const MessageRequest &r) {
        shown << r;
        return int(mrOk);
    });
    EditGridColumnsBrenvik(w.edName);
    EditGridColumns(w.edName);
    SetMessageInterceptor({});
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].caption, QStringLiteral("Управление столбцами"));
    EXPECT_EQ(shown[0].text, QStringLiteral("\r\nВыделите таблицу, столбцы которой Вы хотите изменить"));
    EXPECT_EQ(shown[0].seconds, 1);
    EXPECT_EQ(shown[1].seconds, 5);
}

TEST(ColumnDialog, ResetClosesTheWindowAndErasesItsLayout)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("General.ini"));
    {
        TfrmSample w(ini);
        w.resize(480, 260);
    }
    ASSERT_TRUE(IniFile(ini).sectionExists(QStringLiteral("TfrmSample")));
    QList<MessageRequest> shown;
    SetMessageInterceptor([&](const MessageRequest &r) {
        shown << r;
        return int(mrYes);
    });
    {
        TfrmSample w(ini);
        w.show();
        TfrmSetColumns dlg(&w);
        dlg.setLayoutFile(ini);
        dlg.fillFrom(*w.grid);
        dlg.show();
        dlg.resetWindowLayout();
        EXPECT_FALSE(w.isVisible());
        EXPECT_FALSE(dlg.isVisible());
    }
    SetMessageInterceptor({});
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].caption, QStringLiteral("Удаление настроек формы"));
    EXPECT_EQ(shown[0].kind, mtWarning);
    EXPECT_FALSE(IniFile(ini).sectionExists(QStringLiteral("TfrmSample")));
    EXPECT_TRUE(layoutSaveEnabled);
    TfrmSample again(ini);
    EXPECT_NE(again.size(), QSize(480, 260));
}

#include "dialog_test.moc"
