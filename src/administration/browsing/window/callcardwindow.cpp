#include "administration/browsing/window/callcardwindow.h"

#include "administration/admin/window/loginwindow.h"
#include "administration/browsing/core/calllist.h"
#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/core/helptopics.h"
#include "shared/core/sqlgridmodel.h"
#include "shared/core/textutils.h"
#include "shared/core/userright.h"
#include "shared/window/datagrid.h"
#include "shared/window/helpwindow.h"
#include "shared/window/timedmessage.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QToolButton>

#include <limits>

namespace browsing {

namespace {

const QString kKeyField = QStringLiteral("id_phone");

// The earliest date the editors show; it stands for the empty date (shown blank).
const QDateTime kEmptyDate(QDate(1900, 1, 1), QTime(0, 0));

QDateTimeEdit *dateTimeEdit(QWidget *parent, const QString &name)
{
    auto *edit = new QDateTimeEdit(parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    edit->setMinimumDateTime(kEmptyDate);
    edit->setSpecialValueText(QStringLiteral(" "));
    edit->setCalendarPopup(true);
    return edit;
}

QLineEdit *lineEdit(QWidget *parent, const QString &name, int maxLength)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(maxLength);
    return edit;
}

QComboBox *lookup(QWidget *parent, const QString &name, int rows)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setMaxVisibleItems(rows);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(20);
    return box;
}

// Selects the entry of a key; a key without an entry is kept in the box's own property.
void setKey(QComboBox *box, const QVariant &key)
{
    const qint64 value = key.toLongLong();
    box->setProperty("keptKey", value);
    box->setCurrentIndex(box->findData(value));
}

qint64 keyOf(const QComboBox *box)
{
    return box->currentIndex() >= 0 ? box->currentData().toLongLong() : box->property("keptKey").toLongLong();
}

QDateTime editedDate(const QDateTimeEdit *edit)
{
    return edit->dateTime() == kEmptyDate ? QDateTime() : edit->dateTime();
}

void showDate(QDateTimeEdit *edit, const QVariant &value)
{
    const QDateTime date = value.toDateTime();
    edit->setDateTime(date.isValid() ? date : kEmptyDate);
}

} // namespace

MinutesEdit::MinutesEdit(QWidget *parent) : QAbstractSpinBox(parent)
{
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
}

QString MinutesEdit::text() const
{
    return lineEdit()->text();
}

void MinutesEdit::setText(const QString &text)
{
    lineEdit()->setText(text);
}

void MinutesEdit::stepBy(int steps)
{
    QString time;
    if (!MinutesTextToTimeText(text(), time))
        return;
    setText(SecondsToTimeText(qMax<qint64>(0, TimeTextToSeconds(time) + qint64(steps) * 60)));
}

QAbstractSpinBox::StepEnabled MinutesEdit::stepEnabled() const
{
    return StepUpEnabled | StepDownEnabled;
}

TfrmEditMain::TfrmEditMain(Database &db, DataGrid *list, SqlGridModel *query, QWidget *mainWindow)
    : TfrmDialog(mainWindow), m_db(db), m_list(list), m_query(query)
{
    setObjectName(QStringLiteral("frmEditMain"));
    setWindowTitle(QStringLiteral("Карточка звонка"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    auto *grid = new QGridLayout(body());
    int row = 0;
    const auto add = [&](const QString &label, QWidget *editor, int column = 0, int span = 1) {
        auto *caption = new QLabel(label, body());
        caption->setBuddy(editor);
        grid->addWidget(caption, row, column * 2);
        grid->addWidget(editor, row, column * 2 + 1, 1, span);
    };
    edAtsDateTime = dateTimeEdit(body(), QStringLiteral("edAtsDateTime"));
    add(QStringLiteral("Дата АТС"), edAtsDateTime);
    edCurrDateTime = dateTimeEdit(body(), QStringLiteral("edCurrDateTime"));
    add(QStringLiteral("Дата компьютера"), edCurrDateTime, 1);
    ++row;
    cbbOwner = lookup(body(), QStringLiteral("cbbOwner"), 25);
    add(QStringLiteral("Сотрудник"), cbbOwner, 0, 3);
    ++row;
    cbbDivision = lookup(body(), QStringLiteral("cbbDivision"), 14);
    add(QStringLiteral("Отдел"), cbbDivision);
    cbbDepartm = lookup(body(), QStringLiteral("cbbDepartm"), 14);
    add(QStringLiteral("Департамент"), cbbDepartm, 1);
    ++row;
    edIntNumb = new QSpinBox(body());
    edIntNumb->setObjectName(QStringLiteral("edIntNumb"));
    edIntNumb->setRange(0, std::numeric_limits<int>::max());
    edIntNumb->setButtonSymbols(QAbstractSpinBox::NoButtons);
    add(QStringLiteral("Внутр. номер"), edIntNumb);
    edAccountCode = lineEdit(body(), QStringLiteral("edAccountCode"), 10);
    add(QStringLiteral("Код авторизации"), edAccountCode, 1);
    ++row;
    edDirection = lineEdit(body(), QStringLiteral("edDirection"), 80);
    add(QStringLiteral("Направление"), edDirection, 0, 3);
    ++row;
    auto *duration = new QWidget(body());
    auto *durationRow = new QHBoxLayout(duration);
    durationRow->setContentsMargins(0, 0, 0, 0);
    edSpeakTimeMin = new MinutesEdit(duration);
    edSpeakTimeMin->setObjectName(QStringLiteral("edSpeakTimeMin"));
    btnMinToSec = new QToolButton(duration);
    btnMinToSec->setObjectName(QStringLiteral("btnMinToSec"));
    btnMinToSec->setText(QStringLiteral("<-"));
    btnMinToSec->setToolTip(QStringLiteral("Мин. -> сек."));
    btnSecToMin = new QToolButton(duration);
    btnSecToMin->setObjectName(QStringLiteral("btnSecToMin"));
    btnSecToMin->setText(QStringLiteral("->"));
    btnSecToMin->setToolTip(QStringLiteral("Сек. -> мин."));
    edSpeakTimeSec = new QSpinBox(duration);
    edSpeakTimeSec->setObjectName(QStringLiteral("edSpeakTimeSec"));
    edSpeakTimeSec->setRange(0, std::numeric_limits<int>::max());
    edSpeakTimeSec->setButtonSymbols(QAbstractSpinBox::NoButtons);
    durationRow->addWidget(new QLabel(QStringLiteral("мин."), duration));
    durationRow->addWidget(edSpeakTimeMin, 1);
    durationRow->addWidget(btnSecToMin);
    durationRow->addWidget(btnMinToSec);
    durationRow->addWidget(new QLabel(QStringLiteral("сек."), duration));
    durationRow->addWidget(edSpeakTimeSec, 1);
    grid->addWidget(duration, row, 0, 1, 4);
    ++row;
    edCallNumb = lineEdit(body(), QStringLiteral("edCallNumb"), 25);
    add(QStringLiteral("Номер"), edCallNumb);
    edLineNumb = lineEdit(body(), QStringLiteral("edLineNumb"), 25);
    add(QStringLiteral("Линия"), edLineNumb, 1);
    ++row;
    edRingMoney = new QDoubleSpinBox(body());
    edRingMoney->setObjectName(QStringLiteral("edRingMoney"));
    edRingMoney->setDecimals(4);
    edRingMoney->setRange(-1e12, 1e12);
    edRingMoney->setButtonSymbols(QAbstractSpinBox::NoButtons);
    edRingMoney->setLocale(QLocale::c());
    add(QStringLiteral("Сумма"), edRingMoney);
    edDTarification = dateTimeEdit(body(), QStringLiteral("edDTarification"));
    edDTarification->setEnabled(false);
    add(QStringLiteral("Дата тарификации"), edDTarification, 1);
    ++row;
    edIncomingMark = lineEdit(body(), QStringLiteral("edIncomingMark"), 10);
    edIncomingMark->setToolTip(QStringLiteral("Признак входящего звонка (если это входящий звонок)"));
    add(QStringLiteral("Признак вход."), edIncomingMark);
    edNameTarPlan = lineEdit(body(), QStringLiteral("edNameTarPlan"), 255);
    edNameTarPlan->setEnabled(false);
    add(QStringLiteral("Тарифный план:"), edNameTarPlan, 1);
    ++row;
    auto *formulaRow = new QWidget(body());
    auto *formulaLayout = new QHBoxLayout(formulaRow);
    formulaLayout->setContentsMargins(0, 0, 0, 0);
    edFormula = lineEdit(formulaRow, QStringLiteral("edFormula"), 255);
    edFormula->setReadOnly(true);
    auto *help = new QPushButton(QStringLiteral("Справка"), formulaRow);
    help->setObjectName(QStringLiteral("btnFormulaHelp"));
    help->setAutoDefault(false);
    connect(help, &QPushButton::clicked, this, [] { OpenHelp(helptopics::TopicTariffs); });
    formulaLayout->addWidget(edFormula, 1);
    formulaLayout->addWidget(help);
    add(QStringLiteral("Формула расчёта:"), formulaRow, 0, 3);

    // Bottom bar: save, the navigator on the call list and delete; Cancel closes.
    btnOk()->hide();
    btnSave = new QPushButton(QStringLiteral("Сохранить"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setToolTip(QStringLiteral("Сохранить выбранную запись"));
    btnSave->setAutoDefault(false);
    btnSave->setDefault(false);
    btnDelete = new QPushButton(QStringLiteral("Удалить"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnDelete->setToolTip(QStringLiteral("Удалить выбранную запись"));
    btnDelete->setAutoDefault(false);
    const char *const navTexts[4][2] = {
        {"|<", "Первая строка"}, {"<", "Предыдущая строка"}, {">", "Следующая строка"}, {">|", "Последняя строка"}};
    int position = 0;
    buttonBar()->insertWidget(position++, btnSave);
    for (int i = 0; i < 4; ++i) {
        navButton[i] = new QToolButton(this);
        navButton[i]->setText(QString::fromLatin1(navTexts[i][0]));
        navButton[i]->setToolTip(QString::fromUtf8(navTexts[i][1]));
        buttonBar()->insertWidget(position++, navButton[i]);
        const Move move = static_cast<Move>(i);
        connect(navButton[i], &QToolButton::clicked, this, [this, move] { guarded([this, move] { navigate(move); }); });
    }
    buttonBar()->insertWidget(position++, btnDelete);
    connect(btnSave, &QPushButton::clicked, this, [this] { guarded([this] { btnSaveClick(); }); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { guarded([this] { btnDeleteClick(); }); });
    connect(btnSecToMin, &QToolButton::clicked, this, &TfrmEditMain::secondsToMinutes);
    connect(btnMinToSec, &QToolButton::clicked, this, &TfrmEditMain::minutesToSeconds);

    CreateRowCopy(mt, *m_query, m_db.log());
    copyCurrentRow();
    fillLookups();
    showCopy();
}

TfrmEditMain::~TfrmEditMain()
{
    try {
        ClearRowCopy(mt, m_db.log());
    } catch (const std::exception &e) {
        m_db.log().tryDated(QStringLiteral(" Ошибка № 98 ") + ErrorText(e));
        ShowPlainMessage(nullptr, QStringLiteral("Ошибка № 98 ") + ErrorText(e));
    }
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void TfrmEditMain::guarded(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &e) {
        if (!errorHandler)
            throw;
        errorHandler(e);
    }
}

void TfrmEditMain::fillLookups()
{
    const struct {
        QComboBox *box;
        QString sql;
        const char *key;
    } lists[] = {{cbbOwner, CardEmployeesQuery(), "id_people"},
                 {cbbDivision, CardDivisionsQuery(), "id_div"},
                 {cbbDepartm, CardDepartmentsQuery(), "id_dep"}};
    for (const auto &list : lists) {
        const QSignalBlocker block(list.box);
        list.box->clear();
        QSqlQuery q = m_db.newQuery();
        m_db.OpenSql(q, list.sql, true);
        while (q.next())
            list.box->addItem(q.value(QStringLiteral("name")).toString(),
                              q.value(QLatin1String(list.key)).toLongLong());
    }
}

int TfrmEditMain::currentRow() const
{
    const QModelIndex current = m_list->currentIndex();
    return current.isValid() ? m_list->toData(current).row() : -1;
}

void TfrmEditMain::copyCurrentRow()
{
    if (!m_query->isOpen() || m_query->isEmpty() || currentRow() < 0)
        return;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    try {
        CopyCurrentRow(mt, *m_query, currentRow(), m_db.log());
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    showCopy();
}

void TfrmEditMain::showCopy()
{
    if (!mt.isCreated())
        return;
    showDate(edAtsDateTime, mt.value(QStringLiteral("ats_DateTime")));
    showDate(edCurrDateTime, mt.value(QStringLiteral("curr_DateTime")));
    setKey(cbbOwner, mt.value(QStringLiteral("owner_ext")));
    setKey(cbbDivision, mt.value(QStringLiteral("division")));
    setKey(cbbDepartm, mt.value(QStringLiteral("departm")));
    edIntNumb->setValue(mt.value(QStringLiteral("IntNumb")).toInt());
    edAccountCode->setText(mt.value(QStringLiteral("accountCode")).toString());
    edDirection->setText(mt.value(QStringLiteral("Direction")).toString());
    edSpeakTimeMin->setText(SqlGridModel::displayText(mt.value(QStringLiteral("SpeakTimeMin"))));
    edSpeakTimeSec->setValue(mt.value(QStringLiteral("SpeakTimeSec")).toInt());
    edCallNumb->setText(mt.value(QStringLiteral("CallNumb")).toString());
    edLineNumb->setText(mt.value(QStringLiteral("LineNumb")).toString());
    edRingMoney->setValue(mt.value(QStringLiteral("ring_money")).toDouble());
    showDate(edDTarification, mt.value(QStringLiteral("DTarification")));
    edIncomingMark->setText(mt.value(QStringLiteral("IncomingMark")).toString());
    edNameTarPlan->setText(mt.value(QStringLiteral("NameTarPlan")).toString());
    edFormula->setText(mt.value(QStringLiteral("formula")).toString());
}

CallCardValues TfrmEditMain::editedValues() const
{
    CallCardValues v;
    v.intNumb = edIntNumb->value();
    v.atsDateTime = editedDate(edAtsDateTime);
    v.currDateTime = editedDate(edCurrDateTime);
    v.ownerExt = keyOf(cbbOwner);
    v.division = keyOf(cbbDivision);
    v.departm = keyOf(cbbDepartm);
    v.callNumb = edCallNumb->text();
    v.direction = edDirection->text();
    v.speakTimeSec = edSpeakTimeSec->value();
    v.speakTimeMin = edSpeakTimeMin->text();
    v.accountCode = edAccountCode->text();
    v.lineNumb = edLineNumb->text();
    v.ringMoney = edRingMoney->value();
    v.dTarification = editedDate(edDTarification);
    v.incomingMark = edIncomingMark->text();
    return v;
}

void TfrmEditMain::btnSaveClick()
{
    if (!m_query->isOpen() || m_query->isEmpty() || currentRow() < 0)
        return;
    // The card stays open after a change of user ("Перерегистрация"): asked again at each change.
    if (!admin::AdminAllowed())
        return;
    if (TimedMessageDlg(QStringLiteral("Изменение данных звонка"), QStringLiteral("   Сохранить   ?"), mtConfirmation,
                        mbYes | mbNo, false, 0) != mrYes)
        return;
    CallCardValues values = editedValues();
    values.idPhone = m_query->value(currentRow(), kKeyField).toLongLong();
    const QString sql = CallCardUpdateSql(values); // a wrong minutes text stops here, before any statement
    ExecChange(m_db, admin::CurrentRight(), sql);
    ReopenKeepingRow(*m_query, m_list, kKeyField, m_db.log());
    QApplication::beep();
}

void TfrmEditMain::btnDeleteClick()
{
    if (!m_query->isOpen() || m_query->isEmpty() || currentRow() < 0)
        return;
    if (!admin::AdminAllowed())
        return;
    if (TimedMessageDlg(QStringLiteral("Удаление строки"), QStringLiteral("Удалить выбранную строку"), mtConfirmation,
                        mbYes | mbNo, false, 10, ButtonFaceColor(), false) != mrYes)
        return;
    const int row = currentRow();
    const int column = qMax(0, m_list->currentIndex().column());
    ExecChange(m_db, admin::CurrentRight(), CallCardDeleteSql(m_query->value(row, kKeyField).toLongLong()));
    NoteCallsDeleted();
    m_query->close();
    m_query->open();
    if (m_query->rowCount() > 0) {
        m_list->setCurrentIndex(m_list->model()->index(qMin(row, m_query->rowCount() - 1), column));
        m_list->scrollTo(m_list->currentIndex());
    }
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void TfrmEditMain::secondsToMinutes()
{
    edSpeakTimeMin->setText(SecondsToTimeText(edSpeakTimeSec->value()));
}

void TfrmEditMain::minutesToSeconds()
{
    edSpeakTimeSec->setValue(TimeTextToSeconds(edSpeakTimeMin->text()));
}

void TfrmEditMain::navigate(Move move)
{
    const int rows = m_query->isOpen() ? m_query->rowCount() : 0;
    if (rows == 0)
        return;
    const QModelIndex current = m_list->currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    int target = row;
    switch (move) {
    case Move::First:
        target = 0;
        break;
    case Move::Prior:
        target = qMax(0, row - 1);
        break;
    case Move::Next:
        target = qMin(rows - 1, row + 1);
        break;
    case Move::Last:
        target = rows - 1;
        break;
    }
    const int column = current.isValid() ? current.column() : qMax(0, m_list->firstVisibleColumn());
    m_list->setCurrentIndex(m_list->model()->index(target, column));
    m_list->scrollTo(m_list->currentIndex());
}

} // namespace browsing
