#include "administration/browsing/window/searchwindows.h"

#include "administration/browsing/core/periods.h"
#include "shared/core/apperror.h"
#include "shared/core/applog.h"
#include "shared/core/database.h"
#include "shared/core/inifile.h"
#include "shared/window/timedmessage.h"
#include "shared/window/windowlayout.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace browsing {

namespace {

struct KindInfo {
    const char *objectName;
    const char *caption;
};

KindInfo infoOf(SearchKind kind)
{
    switch (kind) {
    case SearchKind::Department:
        return {"frmSearchDeps", "Департаменты"};
    case SearchKind::Division:
        return {"frmSearchDiv", "Отделы"};
    case SearchKind::Position:
        return {"frmSearchDoljn", "Должности"};
    case SearchKind::People:
        return {"frmSearchPeople", "Сотрудники"};
    case SearchKind::InternalNumbers:
        return {"frmSearchIntNumb", "Номера телефонов"};
    case SearchKind::DialledNumbers:
        return {"frmSearchCallNumb", "Номера телефонов"};
    case SearchKind::Duration:
        return {"frmSearchDur", "Длительность разговора"};
    case SearchKind::Lines:
        return {"frmSearchLineNumb", "Номера линий"};
    case SearchKind::Mobiles:
        return {"frmSelectMobile", "Выбор"};
    case SearchKind::TarPlans:
        return {"frmSelectPlan", "Выбор"};
    }
    return {"frmSearch", ""};
}

// The number a search's errors are raised with; empty: raised as they are.
QString errorPrefix(SearchKind kind)
{
    switch (kind) {
    case SearchKind::InternalNumbers:
        return QStringLiteral("Ошибка № 567-0033 ");
    case SearchKind::TarPlans:
        return QStringLiteral("Ошибка № 372 ");
    case SearchKind::Mobiles:
        return QStringLiteral("Ошибка № 371 ");
    default:
        return {};
    }
}

// Restores the cursor of a search however it ends.
struct BusyCursor {
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

// Keys of the stored controls, as component.property.
const QString kEdText = QStringLiteral("edText.Text");
const QString kMemoCount = QStringLiteral("memo.Lines.Count");
const QString kMemoItem = QStringLiteral("memo.Lines.Item%1");
const QString kMinutes = QStringLiteral("seMinutes.Value");

} // namespace

TfrmSearch::TfrmSearch(SearchKind kind, Database &db, std::function<QString()> orgKey,
                       std::function<void(const QString &)> apply, QWidget *parent)
    : TfrmDialog(parent), m_kind(kind), m_db(db), m_orgKey(std::move(orgKey)), m_apply(std::move(apply))
{
    const KindInfo info = infoOf(kind);
    setObjectName(QString::fromLatin1(info.objectName));
    setLayoutSection(QLatin1Char('T') + objectName());
    setWindowTitle(QString::fromUtf8(info.caption));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    auto *layout = new QVBoxLayout(body());
    auto *form = new QFormLayout;
    layout->addLayout(form);
    switch (kind) {
    case SearchKind::Department:
    case SearchKind::Division:
    case SearchKind::People:
    case SearchKind::Position:
    case SearchKind::Lines: {
        cbList = new QComboBox(body());
        cbList->setObjectName(QStringLiteral("cbList"));
        cbList->setMinimumWidth(260);
        const char *labels[] = {"Департамент:", "Отдел:", "Должность/статус:", "Сотрудник:", "", "", "", "Линии:"};
        lblInfo = new QLabel(QString::fromUtf8(labels[int(kind)]), body());
        form->addRow(lblInfo, cbList);
        break;
    }
    case SearchKind::DialledNumbers:
        edText = new QLineEdit(QStringLiteral("8"), body());
        edText->setObjectName(QStringLiteral("edText"));
        form->addRow(QStringLiteral("Начальные цифры номеров (через запятую)"), edText);
        break;
    case SearchKind::InternalNumbers:
        memo = new QPlainTextEdit(QStringLiteral("101,102,103,104,10\n5,\n106,107"), body());
        memo->setObjectName(QStringLiteral("memo"));
        edText = new QLineEdit(body());
        edText->setObjectName(QStringLiteral("edText"));
        form->addRow(QStringLiteral("Внутренние номера"), memo);
        form->addRow(QStringLiteral("Набранные или входящие номера (через запятую) "), edText);
        break;
    case SearchKind::Duration: {
        seMinutes = new QSpinBox(body());
        seMinutes->setObjectName(QStringLiteral("seMinutes"));
        seMinutes->setRange(0, 60);
        seMinutes->setValue(5);
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral(">="), body()));
        row->addWidget(seMinutes);
        row->addWidget(new QLabel(QStringLiteral("минут"), body()));
        form->addRow(row);
        break;
    }
    case SearchKind::Mobiles:
    case SearchKind::TarPlans:
        checkList = new QListWidget(body());
        form->addRow(checkList);
        break;
    }
    const QDate today = QDate::currentDate();
    dp1 = new QDateEdit(FirstOfMonth(today), body());
    dp2 = new QDateEdit(today, body());
    dp1->setToolTip(QStringLiteral("c.."));
    dp2->setToolTip(QStringLiteral("по.."));
    for (QDateEdit *d : {dp1, dp2})
        d->setCalendarPopup(true);
    cbPeriod = new QCheckBox(QStringLiteral("За период"), body());
    cbPeriod->setChecked(true);
    auto *dates = new QHBoxLayout;
    dates->addWidget(cbPeriod);
    dates->addWidget(dp1);
    dates->addWidget(dp2);
    layout->addLayout(dates);
    rgDirection = new QButtonGroup(this);
    auto *directions = new QHBoxLayout;
    const char *names[] = {"Исходящие", "Входящие", "Все"};
    for (int i = 0; i < 3; ++i) {
        auto *r = new QRadioButton(QString::fromUtf8(names[i]), body());
        rgDirection->addButton(r, i);
        directions->addWidget(r);
    }
    rgDirection->button(2)->setChecked(true);
    layout->addLayout(directions);
    btnFind = new QPushButton(QStringLiteral("Найти"), this);
    buttonBar()->insertWidget(0, btnFind);
    btnOk()->setText(QStringLiteral("Ok"));
    btnCancel()->hide();
    connect(btnFind, &QPushButton::clicked, this, &TfrmSearch::find);
    fillList();
    if (cbList)
        connect(cbList, qOverload<int>(&QComboBox::currentIndexChanged), this, &TfrmSearch::listChanged);
    if (kind == SearchKind::InternalNumbers)
        edText->setFocus();
    finishSetUp();
    loadControls();
}

TfrmSearch::~TfrmSearch()
{
    controlsOnClose();
}

void TfrmSearch::loadControls()
{
    readLayoutValues([this](const IniFile &ini, const QString &s) {
        if (edText && ini.valueExists(s, kEdText))
            edText->setText(ini.readString(s, kEdText));
        if (memo && ini.valueExists(s, kMemoCount)) {
            QStringList lines;
            const int count = ini.readInteger(s, kMemoCount, 0);
            for (int i = 0; i < count; ++i)
                lines << ini.readString(s, kMemoItem.arg(i));
            memo->setPlainText(lines.join(QLatin1Char('\n')));
        }
        if (seMinutes)
            seMinutes->setValue(ini.readInteger(s, kMinutes, seMinutes->value()));
    });
}

void TfrmSearch::storeControls()
{
    QList<QPair<QString, QString>> values;
    if (edText)
        values << qMakePair(kEdText, edText->text());
    if (memo) {
        const QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
        values << qMakePair(kMemoCount, QString::number(lines.size()));
        for (int i = 0; i < lines.size(); ++i)
            values << qMakePair(kMemoItem.arg(i), lines[i]);
    }
    if (seMinutes)
        values << qMakePair(kMinutes, QString::number(seMinutes->value()));
    if (values.isEmpty())
        return;
    writeLayoutValues(values);
}

void TfrmSearch::showEvent(QShowEvent *event)
{
    TfrmDialog::showEvent(event);
    if (m_kind == SearchKind::People || m_kind == SearchKind::Position)
        KeepFormOnScreen(this);
}

void TfrmSearch::listChanged(int index)
{
    if (m_kind == SearchKind::People || m_kind == SearchKind::Position) {
        m_located = -1;
        const qint64 key = m_ids.value(index, -1);
        const QString keyField = m_kind == SearchKind::People ? QStringLiteral("id_people") : QStringLiteral("idDolj");
        for (int i = 0; i < m_rows.size() && m_located < 0; ++i)
            if (m_rows[i].value(keyField).toLongLong() == key)
                m_located = i;
        const QSqlRecord row = locatedRow();
        if (m_kind == SearchKind::People)
            lblInfo->setText(QStringLiteral("Внутренний номер: \"") + row.value(QStringLiteral("ext")).toString() +
                             QStringLiteral("\""));
        else
            lblInfo->setText(QStringLiteral("Должность/статус: \"") + row.value(QStringLiteral("Name")).toString() +
                             QStringLiteral("\""));
    }
    find();
}

void TfrmSearch::find()
{
    try {
        runSearch();
    } catch (const std::exception &e) {
        if (errorHandler)
            errorHandler(e);
        else
            TimedMessageDlg(QStringLiteral("Ошибка"), ErrorText(e), mtError, mbOK, false, 10);
    }
}

void TfrmSearch::fillList()
{
    const auto load = [this](const QString &sql, const QString &nameField, const QString &idField) {
        QSqlQuery q = m_db.newQuery();
        m_db.OpenSql(q, sql, true);
        while (q.next()) {
            const QString name = q.value(nameField).toString().trimmed();
            if (m_kind == SearchKind::People || m_kind == SearchKind::Position) {
                QSqlRecord row = q.record();
                const int image = row.indexOf(QStringLiteral("image"));
                if (image >= 0)
                    row.remove(image); // the photo is not needed here
                m_rows << row;
            }
            if (cbList)
                cbList->addItem(name);
            else {
                auto *item = new QListWidgetItem(name, checkList);
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(Qt::Unchecked);
            }
            m_ids << (idField.isEmpty() ? 0 : q.value(idField).toLongLong());
        }
    };
    try {
        switch (m_kind) {
        case SearchKind::Department:
            load(search::DepartmentListQuery(), "name", "id_dep");
            break;
        case SearchKind::Division:
            load(search::DivisionListQuery(), "name", "id_div");
            break;
        case SearchKind::People:
            load(search::PeopleListQuery(m_orgKey()), "name", "id_people");
            break;
        case SearchKind::Position:
            load(search::PositionListQuery(), "Name", "idDolj");
            break;
        case SearchKind::Lines:
            load(search::LinesListQuery(), "LineNumb", QString());
            break;
        case SearchKind::TarPlans:
            load(search::TarPlanListQuery(), "NameTarPlan", "idPlan");
            break;
        case SearchKind::Mobiles:
            load(search::MobileListQuery(), "pDirection", QString());
            break;
        default:
            break;
        }
    } catch (const std::exception &e) {
        if (m_kind != SearchKind::Lines)
            throw;
        m_db.log().dated(QStringLiteral(", Ошибка формирования списка fillLinesList ") + ErrorText(e));
        ShowPlainMessage(this, QStringLiteral("Ошибка заполнения списка: ") + ErrorText(e));
    }
    if (cbList && cbList->count() > 0)
        cbList->setCurrentIndex(0);
}

SearchCommon TfrmSearch::common() const
{
    SearchCommon c;
    c.byPeriod = cbPeriod->isChecked();
    c.dp1 = dp1->date();
    c.dp2 = dp2->date();
    c.direction = rgDirection->checkedId() == 0   ? CallDirection::Outgoing
                  : rgDirection->checkedId() == 1 ? CallDirection::Incoming
                                                  : CallDirection::All;
    c.orgKey = m_orgKey();
    return c;
}

SearchTitle TfrmSearch::title() const
{
    SearchTitle t;
    const SearchCommon c = common();
    if (c.byPeriod) {
        t.start = c.dp1;
        t.end = c.dp2;
    }
    QString choice;
    switch (m_kind) {
    case SearchKind::Department:
    case SearchKind::Division:
    case SearchKind::People:
    case SearchKind::Position:
    case SearchKind::Lines:
        choice = cbList->currentText().trimmed();
        break;
    case SearchKind::Duration:
        choice = QStringLiteral("от ") + QString::number(seMinutes->value()) + QStringLiteral(" мин");
        break;
    case SearchKind::DialledNumbers:
        choice = edText->text().trimmed();
        break;
    case SearchKind::InternalNumbers:
        choice = search::SplitInternalNumbers(memo->toPlainText()).join(QStringLiteral(", "));
        if (!edText->text().trimmed().isEmpty())
            choice += QStringLiteral("; ") + edText->text().trimmed();
        break;
    case SearchKind::TarPlans:
    case SearchKind::Mobiles: {
        QStringList names;
        for (int i = 0; i < checkList->count(); ++i)
            if (checkList->item(i)->checkState() == Qt::Checked)
                names << checkList->item(i)->text();
        choice = names.join(QStringLiteral(", "));
        break;
    }
    }
    const QString caption = m_kind == SearchKind::TarPlans  ? QStringLiteral("Тарифные планы")
                            : m_kind == SearchKind::Mobiles ? QStringLiteral("Мобильные операторы")
                                                            : QString::fromUtf8(infoOf(m_kind).caption);
    t.criteria = caption + QStringLiteral(": ") + choice;
    if (c.direction == CallDirection::Outgoing)
        t.criteria += QStringLiteral(", исходящие");
    else if (c.direction == CallDirection::Incoming)
        t.criteria += QStringLiteral(", входящие");
    return t;
}

QString TfrmSearch::searchText()
{
    const SearchCommon c = common();
    const int index = cbList ? cbList->currentIndex() : -1;
    switch (m_kind) {
    case SearchKind::Department:
    case SearchKind::Division:
    case SearchKind::People:
    case SearchKind::Position: {
        if (index < 0)
            return {};
        const qint64 id = m_ids.value(index);
        if (m_kind == SearchKind::Department)
            return search::Department(id, c);
        if (m_kind == SearchKind::Division)
            return search::Division(id, c);
        if (m_kind == SearchKind::People)
            return search::People(id, c);
        return search::Position(id, c);
    }
    case SearchKind::Lines:
        return index < 0 ? QString() : search::Line(cbList->currentText(), c);
    case SearchKind::Duration:
        return search::Duration(seMinutes->value(), c);
    case SearchKind::DialledNumbers: {
        edText->setText(edText->text().trimmed());
        if (edText->text().isEmpty()) {
            TimedMessageDlg(QStringLiteral("Поиск исходящих"), QStringLiteral("   Введите часть номера для поиска   "),
                            mtInformation, mbOK, false, 5);
            edText->setFocus();
            return {};
        }
        const QStringList prefixes = search::SplitPrefixes(edText->text());
        if (prefixes.isEmpty()) {
            ShowPlainMessage(this, QStringLiteral("Введите начальные цифры номеров"));
            return {};
        }
        return search::DialledNumbers(prefixes, c);
    }
    case SearchKind::InternalNumbers: {
        const QStringList numbers = search::SplitInternalNumbers(memo->toPlainText());
        if (numbers.isEmpty()) {
            ShowPlainMessage(this, QStringLiteral("Введите внутренние номера телефонов"));
            memo->setFocus();
            return {};
        }
        return search::InternalNumbers(numbers, search::SplitNumberPrefixes(edText->text()), c);
    }
    case SearchKind::TarPlans:
    case SearchKind::Mobiles: {
        QList<qint64> ids;
        QStringList names;
        for (int i = 0; i < checkList->count(); ++i)
            if (checkList->item(i)->checkState() == Qt::Checked) {
                ids << m_ids.value(i);
                names << checkList->item(i)->text();
            }
        if (names.isEmpty()) {
            TimedMessageDlg(QStringLiteral("Поиск"),
                            m_kind == SearchKind::TarPlans ? QStringLiteral("Не выбраны тарифные планы")
                                                           : QStringLiteral("Не выбраны мобильные операторы"),
                            mtInformation, mbOK, false, 3);
            checkList->setFocus();
            return {};
        }
        return m_kind == SearchKind::TarPlans ? search::TarPlans(ids, c) : search::Mobiles(names, c);
    }
    }
    return {};
}

void TfrmSearch::runSearch()
{
    try {
        const QString sql = searchText();
        if (sql.isEmpty() || !m_apply)
            return;
        const BusyCursor busy;
        m_title = title();
        m_apply(sql);
    } catch (const std::exception &e) {
        const QString prefix = errorPrefix(m_kind);
        if (prefix.isEmpty())
            throw;
        throw AppError(prefix + ErrorText(e), ErrorKindOf(e));
    }
}

} // namespace browsing
