#include "administration/tariffs/window/codedialogs.h"

#include "administration/tariffs/core/tariffbook.h"
#include "administration/tariffs/window/bookdialogs.h"
#include "administration/tariffs/window/sprpicker.h"
#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/core/helptopics.h"
#include "shared/core/sqlgridmodel.h"
#include "shared/core/sqltext.h"
#include "shared/window/datagrid.h"
#include "shared/window/helpwindow.h"
#include "shared/window/timedmessage.h"

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace tariffs {

namespace {

QLineEdit *lineEdit(const QString &name, QWidget *parent, int maxLength = 0)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

QCheckBox *checkBox(const QString &name, const QString &text, QWidget *parent)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(name);
    return c;
}

// A price edit with its "Очистить" button, which sets 0 and selects it.
QWidget *priceWithClear(QLineEdit *edit, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *l = new QHBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(edit, 1);
    auto *clear = new QPushButton(QStringLiteral("Очистить"), box);
    QObject::connect(clear, &QPushButton::clicked, edit, [edit] {
        edit->setText(QStringLiteral("0"));
        edit->setFocus();
        edit->selectAll();
    });
    l->addWidget(clear);
    return box;
}

QWidget *timesRow(QLineEdit *from, QLineEdit *to, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *l = new QHBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new QLabel(QStringLiteral("Время действия:"), box));
    l->addWidget(new QLabel(QStringLiteral("с"), box));
    l->addWidget(from);
    l->addWidget(new QLabel(QStringLiteral("по"), box));
    l->addWidget(to);
    l->addStretch(1);
    return box;
}

QFont formulaFont()
{
    QFont f(QStringLiteral("Courier New"), 10);
    f.setStyleHint(QFont::Monospace);
    return f;
}

QString hhmm(const QString &time)
{
    return time.trimmed().left(5);
}

QLabel *tryOutLabel(QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QStringLiteral("lblTryOut"));
    l->setStyleSheet(QStringLiteral("color: #0000a0"));
    return l;
}

// The formula edit with "Выбрать из имеющихся".
QWidget *formulaRow(QLineEdit *edit, QPushButton *pick, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *l = new QHBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(edit, 1);
    l->addWidget(pick);
    return box;
}

// "Выбрать из имеющихся": a chosen formula goes into the edit; a failure is logged and shown.
void pickInto(Database &db, QLineEdit *edit, QWidget *parent, const std::function<bool(TfrmSelFormula &)> &run,
              const QString &errorNumber)
{
    try {
        const QString chosen = PickFormula(db, edit->text(), parent, run);
        if (!chosen.isEmpty())
            edit->setText(chosen);
    } catch (const std::exception &e) {
        const QString text = errorNumber + ErrorText(e);
        db.log().tryLine(text);
        TimedMessageDlg(QStringLiteral("Ошибка"), text, mtError, mbOK, false, 0);
    }
}

} // namespace

double PriceOf(const QString &text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return t.isEmpty() ? 0.0 : QLocale::c().toDouble(t);
}

QString PriceText(double value)
{
    return SqlNumber(value);
}

QLineEdit *NewTimeEdit(const QString &name, QWidget *parent)
{
    QLineEdit *e = lineEdit(name, parent);
    e->setInputMask(QStringLiteral("99:99"));
    e->setFixedWidth(60);
    return e;
}

TSprEditButton *NewZonePicker(Database &db, const QString &caption, QWidget *parent)
{
    SprSource source;
    source.MyTableName = QStringLiteral("zone");
    source.MySprCaption = caption;
    source.WidthEditors = 570;
    auto *picker = new TSprEditButton(db, source, parent);
    picker->setObjectName(QStringLiteral("sprZone"));
    picker->setToolTip(QStringLiteral("Выбрать зону/перевести в другую зону"));
    return picker;
}

// --- formula list ---------------------------------------------------------------------------

TfrmSelFormula::TfrmSelFormula(Database &db, const QString &current, QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("frmSelFormula"));
    setWindowTitle(QStringLiteral("Имеющиеся формулы расчета"));
    setStoredProperties(StorePosition | StoreSize);
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    grid = new DataGrid(body());
    grid->setObjectName(QStringLiteral("grFormula"));
    GridColumn column;
    column.fieldName = QStringLiteral("formula");
    column.caption = QStringLiteral("Формула");
    grid->setColumns({column});
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setFont(formulaFont());
    layout->addWidget(grid);
    m_query = grid->openQuery(db, DistinctFormulasSql(), QStringLiteral("qrFormula"));
    const int row = m_query->findRow(QStringLiteral("formula"), current);
    if (m_query->rowCount() > 0)
        grid->setCurrentIndex(grid->model()->index(qMax(0, row), 0));
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] { accept(); });
    resize(520, 320);
    finishSetUp();
}

QString TfrmSelFormula::formula() const
{
    const QModelIndex index = grid->currentIndex();
    if (!index.isValid() || m_query->rowCount() == 0)
        return QString();
    return m_query->value(grid->toData(index).row(), QStringLiteral("formula")).toString().trimmed();
}

QString PickFormula(Database &db, const QString &current, QWidget *parent,
                    const std::function<bool(TfrmSelFormula &)> &run)
{
    TfrmSelFormula dialog(db, current, parent);
    const bool ok = run ? run(dialog) : dialog.exec() == QDialog::Accepted;
    return ok ? dialog.formula() : QString();
}

// --- code dialog ------------------------------------------------------------------------------

TfrmPhoneControl::TfrmPhoneControl(Database &db, Mode mode, QWidget *parent)
    : TfrmDialog(parent), m_db(db), m_mode(mode)
{
    setObjectName(QStringLiteral("frmPhoneControl"));
    setWindowTitle(QStringLiteral("Коды городов, тарифы"));
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QGridLayout;
    edtShablon = lineEdit(QStringLiteral("edtShablon"), body(), 25);
    edtShablon->setToolTip(QStringLiteral("Код города или страны"));
    edtPdirection = lineEdit(QStringLiteral("edtPdirection"), body(), 80);
    edtPdirection->setToolTip(QStringLiteral("Место звонка (направление)"));
    top->addWidget(new QLabel(QStringLiteral("Код номера:"), body()), 0, 0);
    top->addWidget(edtShablon, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("Направление звонка:"), body()), 1, 0);
    top->addWidget(edtPdirection, 1, 1);
    layout->addLayout(top);
    chbKontrol = checkBox(QStringLiteral("chbKontrol"),
                          QStringLiteral("Обрабатывать в первую очередь (звонок на контроле)"), body());
    layout->addWidget(chbKontrol);

    auto priceGroup = [this](const QString &title, QLineEdit *&from, QLineEdit *&to, const QString &fromName,
                             const QString &toName, QLineEdit *&price, const QString &priceName, QLineEdit *&local,
                             const QString &localName) {
        auto *group = new QGroupBox(title, body());
        auto *g = new QGridLayout(group);
        from = NewTimeEdit(fromName, group);
        to = NewTimeEdit(toName, group);
        price = lineEdit(priceName, group);
        local = lineEdit(localName, group);
        g->addWidget(timesRow(from, to, group), 0, 0, 1, 2);
        g->addWidget(new QLabel(QStringLiteral("Тариф по коду звонка:"), group), 1, 0);
        g->addWidget(priceWithClear(price, group), 1, 1);
        g->addWidget(new QLabel(QStringLiteral("Тариф за местные разговоры:"), group), 2, 0);
        g->addWidget(priceWithClear(local, group), 2, 1);
        return group;
    };
    layout->addWidget(priceGroup(QStringLiteral("Цена 1 (основной тариф(дневной)): "), edt1T1, edt2T1,
                                 QStringLiteral("edt1T1"), QStringLiteral("edt2T1"), edtDay, QStringLiteral("edtDay"),
                                 edt_plata_mest_netD, QStringLiteral("edt_plata_mest_netD")));
    edt_plata_mest_netD->setToolTip(QStringLiteral("Плата за местную сеть по основному тарифу"));
    layout->addWidget(priceGroup(QStringLiteral("Цена 2 (льготный тариф(ночной)): "), edt1T2, edt2T2,
                                 QStringLiteral("edt1T2"), QStringLiteral("edt2T2"), edtNight,
                                 QStringLiteral("edtNight"), edt_plata_mest_netN,
                                 QStringLiteral("edt_plata_mest_netN")));
    chbVyhodnye = checkBox(QStringLiteral("chbVyhodnye"),
                           QStringLiteral("Применять льготный тариф в выходные и праздники круглосуточно"), body());
    chbIsMobile = checkBox(QStringLiteral("chbIsMobile"), QStringLiteral("Признак сотового оператора"), body());
    layout->addWidget(chbVyhodnye);
    layout->addWidget(chbIsMobile);

    auto *zoneRow = new QHBoxLayout;
    lblZone = new QLabel(QStringLiteral("Зона:"), body());
    lblZone->setObjectName(QStringLiteral("lblZone"));
    sprZone = NewZonePicker(db, QStringLiteral("Тарифные зоны:"), body());
    auto *clearZone = new QPushButton(QStringLiteral("Очистить"), body());
    connect(clearZone, &QPushButton::clicked, sprZone, &TSprEditButton::clear);
    zoneRow->addWidget(lblZone);
    zoneRow->addWidget(sprZone, 1);
    zoneRow->addWidget(clearZone);
    layout->addLayout(zoneRow);

    layout->addWidget(new QLabel(QStringLiteral("Формула расчёта стоимости звонка:"), body()));
    edtFormula = lineEdit(QStringLiteral("edtFormula"), body(), 100);
    edtFormula->setFont(formulaFont());
    btnPickFormula = new QPushButton(QStringLiteral("Выбрать из имеющихся"), body());
    btnPickFormula->setObjectName(QStringLiteral("btnPickFormula"));
    layout->addWidget(formulaRow(edtFormula, btnPickFormula, body()));
    lblTryOut = tryOutLabel(body());
    layout->addWidget(lblTryOut);

    btnHolidays = new QPushButton(QStringLiteral("Праздники"), body());
    btnHolidays->setObjectName(QStringLiteral("btnHolidays"));
    btnHolidays->setToolTip(QStringLiteral("Назначение праздников (действует для всех тарифов)"));
    buttonBar()->insertWidget(0, btnHolidays);
    auto *btnHelp = new QPushButton(QStringLiteral("Читать справку"), body());
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnHelp->setAutoDefault(false);
    buttonBar()->insertWidget(1, btnHelp);
    connect(btnHelp, &QPushButton::clicked, this, [] { OpenHelp(helptopics::TopicTariffs); });
    setHelpTopic(helptopics::TopicTariffs);

    showHolidays = [this] {
        TfrmHolidays holidays(m_db, this);
        holidays.openList();
        holidays.exec();
    };
    connect(btnHolidays, &QPushButton::clicked, this, [this] { showHolidays(); });
    connect(btnPickFormula, &QPushButton::clicked, this,
            [this] { pickInto(m_db, edtFormula, this, runFormulaList, QStringLiteral("Ошибка № 88-00-001 ")); });
    for (QLineEdit *e : {edtFormula, edtDay, edt_plata_mest_netD})
        connect(e, &QLineEdit::textChanged, this, &TfrmPhoneControl::showTryOut);
    edtDay->installEventFilter(this);
    edt_plata_mest_netD->installEventFilter(this);

    if (mode == Mode::Zone) {
        btnHolidays->hide();
        edtShablon->setEnabled(false);
        edtPdirection->setEnabled(false);
        lblZone->setText(QStringLiteral("Тариф будет применён только к зоне:"));
        lblZone->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    }
    setMinimumWidth(560);
    finishSetUp();
}

void TfrmPhoneControl::showTryOut()
{
    lblTryOut->setText(
        FormulaTryOut(edtFormula->text(), PriceOf(edtDay->text()), PriceOf(edt_plata_mest_netD->text())));
}

void TfrmPhoneControl::setRow(const CodeRow &row)
{
    m_row = row;
    edtShablon->setText(m_mode == Mode::Zone ? QString() : row.mask);
    edtPdirection->setText(m_mode == Mode::Zone ? QString() : row.direction);
    chbKontrol->setChecked(row.kontrol == 1);
    edt1T1->setText(hhmm(row.t1Start));
    edt2T1->setText(hhmm(row.t1End));
    edt1T2->setText(hhmm(row.t2Start));
    edt2T2->setText(hhmm(row.t2End));
    edtDay->setText(PriceText(row.costDay));
    edtNight->setText(PriceText(row.costNight));
    edt_plata_mest_netD->setText(PriceText(row.costMestDay));
    edt_plata_mest_netN->setText(PriceText(row.costMestNight));
    chbVyhodnye->setChecked(row.lgotaVyh == 1);
    chbIsMobile->setChecked(row.isMobile == 1);
    try {
        sprZone->setKey(row.zoneId);
    } catch (const std::exception &e) {
        ShowPlainMessage(this, ErrorText(e));
    }
    edtFormula->setText(row.formula);
    showTryOut();
}

CodeRow TfrmPhoneControl::row() const
{
    CodeRow r = m_row;
    if (m_mode == Mode::Code) {
        r.mask = edtShablon->text().trimmed();
        r.direction = edtPdirection->text().trimmed();
    }
    r.kontrol = chbKontrol->isChecked() ? 1 : 0;
    r.t1Start = edt1T1->text().trimmed();
    r.t1End = edt2T1->text().trimmed();
    r.t2Start = edt1T2->text().trimmed();
    r.t2End = edt2T2->text().trimmed();
    r.costDay = PriceOf(edtDay->text());
    r.costNight = PriceOf(edtNight->text());
    r.costMestDay = PriceOf(edt_plata_mest_netD->text());
    r.costMestNight = PriceOf(edt_plata_mest_netN->text());
    r.lgotaVyh = chbVyhodnye->isChecked() ? 1 : 0;
    r.isMobile = chbIsMobile->isChecked() ? 1 : 0;
    r.zoneId = sprZone->key();
    r.formula = edtFormula->text().trimmed();
    return r;
}

void TfrmPhoneControl::showEvent(QShowEvent *event)
{
    TfrmDialog::showEvent(event);
    (edtShablon->isEnabled() ? edtShablon : edtDay)->setFocus();
}

bool TfrmPhoneControl::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down) {
        if (watched == edtDay) {
            edtNight->setFocus();
            return true;
        }
        if (watched == edt_plata_mest_netD) {
            edt_plata_mest_netN->setFocus();
            return true;
        }
    }
    return TfrmDialog::eventFilter(watched, event);
}

void TfrmPhoneControl::accept()
{
    if (m_mode == Mode::Code) {
        if (sprZone->key() == 0 && TimedMessageDlg(QStringLiteral("Применение тарифа"),
                                                   QStringLiteral("Не указана зона. Все равно продолжить?"),
                                                   mtConfirmation, mbYes | mbNo, false, 0) != mrYes) {
            sprZone->edit()->setFocus();
            return;
        }
        if (edtShablon->text().trimmed().isEmpty()) {
            ShowPlainMessage(this, QStringLiteral("Заполните поле \"Код номера\""));
            edtShablon->setFocus();
            return;
        }
    } else if (sprZone->key() == 0) {
        ShowPlainMessage(this, QStringLiteral("Выберите зону"));
        sprZone->edit()->setFocus();
        return;
    }
    const QString bad = CheckTimes({edt1T1->text(), edt2T1->text(), edt1T2->text(), edt2T2->text()});
    if (!bad.isEmpty()) {
        ShowPlainMessage(this, bad);
        return;
    }
    edt1T2->setText(edt2T1->text()); // the reduced tariff starts where the main one ends
    TfrmDialog::accept();
}

// --- formula for the listed codes -------------------------------------------------------------

TfrmChFormulaAll::TfrmChFormulaAll(Database &db, const QString &formula, double dayPrice, double localPrice,
                                   QWidget *parent)
    : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("frmChFormulaAll"));
    setWindowTitle(QStringLiteral("Применение формулы"));
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Формула расчёта стоимости звонка:"), body()));
    edtFormula = lineEdit(QStringLiteral("edtFormula"), body(), 255);
    edtFormula->setFont(formulaFont());
    btnPickFormula = new QPushButton(QStringLiteral("Выбрать из имеющихся"), body());
    layout->addWidget(formulaRow(edtFormula, btnPickFormula, body()));
    lblTryOut = tryOutLabel(body());
    layout->addWidget(lblTryOut);
    auto *advice = new QLabel(QStringLiteral("Для изменения формулы расчета тарифов для отдельной части тарифов, - "
                                             "вначале отфильтруйте список тарифов по нужным кодам номеров или "
                                             "названиям! (по поиску)"),
                              body());
    advice->setWordWrap(true);
    layout->addWidget(advice);
    connect(edtFormula, &QLineEdit::textChanged, this, [this, dayPrice, localPrice](const QString &text) {
        lblTryOut->setText(FormulaTryOut(text, dayPrice, localPrice));
    });
    connect(btnPickFormula, &QPushButton::clicked, this,
            [this, &db] { pickInto(db, edtFormula, this, runFormulaList, QStringLiteral("Ошибка № 88-00-003 ")); });
    edtFormula->setText(formula);
    lblTryOut->setText(FormulaTryOut(formula, dayPrice, localPrice));
    setMinimumWidth(520);
    finishSetUp();
}

// --- times for the listed codes ---------------------------------------------------------------

TfrmChDateAll::TfrmChDateAll(const TariffTimes &t, QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("frmChDateAll"));
    setWindowTitle(QStringLiteral("Применение дат"));
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    auto group = [this, layout](const QString &title, QLineEdit *&from, QLineEdit *&to, const QString &fromName,
                                const QString &toName) {
        auto *box = new QGroupBox(title, body());
        auto *l = new QVBoxLayout(box);
        from = NewTimeEdit(fromName, box);
        to = NewTimeEdit(toName, box);
        l->addWidget(timesRow(from, to, box));
        layout->addWidget(box);
    };
    group(QStringLiteral("Основной (дневной) тариф:"), edt1T1, edt2T1, QStringLiteral("edt1T1"),
          QStringLiteral("edt2T1"));
    group(QStringLiteral("Льготный (ночной) тариф:"), edt1T2, edt2T2, QStringLiteral("edt1T2"),
          QStringLiteral("edt2T2"));
    auto *advice = new QLabel(QStringLiteral("Для изменения времени действия тарифов для отдельной части тарифов, - "
                                             "вначале отфильтруйте список тарифов по нужным кодам номеров или "
                                             "названиям! (по поиску)"),
                              body());
    advice->setWordWrap(true);
    layout->addWidget(advice);
    edt1T1->setText(hhmm(t.t1Start));
    edt2T1->setText(hhmm(t.t1End));
    edt1T2->setText(hhmm(t.t2Start));
    edt2T2->setText(hhmm(t.t2End));
    setMinimumWidth(420);
    finishSetUp();
}

TariffTimes TfrmChDateAll::times() const
{
    return {edt1T1->text().trimmed(), edt2T1->text().trimmed(), edt1T2->text().trimmed(), edt2T2->text().trimmed()};
}

// --- local fees -------------------------------------------------------------------------------

TfrmChangeTar2::TfrmChangeTar2(Database &db, QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("frmChangeTar2"));
    setWindowTitle(QStringLiteral("Изменять по всему тарифному плану и зоне"));
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *zoneRow = new QHBoxLayout;
    sprZone = NewZonePicker(db, QStringLiteral("Тарифные зоны:"), body());
    auto *clearZone = new QPushButton(QStringLiteral("Очистить"), body());
    connect(clearZone, &QPushButton::clicked, sprZone, &TSprEditButton::clear);
    zoneRow->addWidget(new QLabel(QStringLiteral("Выбор зоны:"), body()));
    zoneRow->addWidget(sprZone, 1);
    zoneRow->addWidget(clearZone);
    layout->addLayout(zoneRow);
    auto *note =
        new QLabel(QStringLiteral("Если зона не указана, - тарифы будут применены для всех зон сразу!"), body());
    note->setStyleSheet(QStringLiteral("color: red"));
    layout->addWidget(note);
    auto *group = new QGroupBox(QStringLiteral("Местные тарифы (дневной / ночной): "), body());
    auto *g = new QGridLayout(group);
    edtMestDay = lineEdit(QStringLiteral("edtMestDay"), group);
    edtMestNight = lineEdit(QStringLiteral("edtMestNight"), group);
    g->addWidget(new QLabel(QStringLiteral("Основной тариф за местные разговоры:"), group), 0, 0);
    g->addWidget(priceWithClear(edtMestDay, group), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Льготный тариф за местные разговоры:"), group), 1, 0);
    g->addWidget(priceWithClear(edtMestNight, group), 1, 1);
    layout->addWidget(group);
    btnApply = new QPushButton(QStringLiteral("Применить к зоне:"), body());
    btnApply->setObjectName(QStringLiteral("btnApply"));
    layout->addWidget(btnApply, 0, Qt::AlignLeft);
    connect(btnApply, &QPushButton::clicked, this, [this] {
        if (onApply)
            onApply();
    });
    btnOk()->hide();
    btnCancel()->setText(QStringLiteral("Закрыть"));
    setMinimumWidth(520);
    finishSetUp();
}

// --- move to a zone ---------------------------------------------------------------------------

TfrmMoveZone::TfrmMoveZone(Database &db, QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("frmMoveZone"));
    setWindowTitle(QStringLiteral("Зоны"));
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Выберите другую зону:"), body()));
    sprZone = NewZonePicker(db, QStringLiteral("Зоны"), body());
    layout->addWidget(sprZone);
    setMinimumWidth(420);
    finishSetUp();
}

} // namespace tariffs
