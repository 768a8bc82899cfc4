#include "collection/window/templatewizard.h"

#include "collection/core/lineassembly.h"
#include "shared/core/apperror.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace collection {

using namespace templatepreview;

namespace {

QTableWidget *table(QWidget *parent, const QString &name, const QStringList &titles)
{
    auto *t = new QTableWidget(0, int(titles.size()), parent);
    t->setObjectName(name);
    t->setHorizontalHeaderLabels(titles);
    t->verticalHeader()->hide();
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 4);
    t->horizontalHeader()->setStretchLastSection(true);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    return t;
}

void fill(QTableWidget *t, const QList<QStringList> &rows)
{
    t->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size() && c < t->columnCount(); ++c) {
            auto *item = new QTableWidgetItem(rows[r][c]);
            item->setToolTip(rows[r][c]);
            t->setItem(r, c, item);
        }
}

} // namespace

TemplateWizard::TemplateWizard(QWidget *parent) : QGroupBox(QStringLiteral("Проверка шаблона по строке АТС"), parent)
{
    setObjectName(QStringLiteral("gbWizard"));
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto *layout = new QVBoxLayout(this);

    auto *lineLabel = new QLabel(QStringLiteral("Строка АТС (вставьте или выберите из принятых):"), this);
    edtLine = new QLineEdit(this);
    edtLine->setObjectName(QStringLiteral("edtLine"));
    edtLine->setFont(fixed);
    edtLine->setMaxLength(1023);
    edtLine->setToolTip(QStringLiteral("Выделите поле в строке: ниже будет его шаблон \"начало,длинна\""));
    lblPosition = new QLabel(this);
    lblPosition->setObjectName(QStringLiteral("lblPosition"));
    auto *received = new QHBoxLayout;
    cbbReceived = new QComboBox(this);
    cbbReceived->setObjectName(QStringLiteral("cbbReceived"));
    cbbReceived->setFont(fixed);
    cbbReceived->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbbReceived->setMinimumContentsLength(30);
    btnReceived = new QPushButton(QStringLiteral("Принятые строки"), this);
    btnReceived->setObjectName(QStringLiteral("btnReceived"));
    btnReceived->setToolTip(QStringLiteral("Последние строки, принятые от АТС (ComPort.log или atsLog.log)"));
    received->addWidget(cbbReceived, 1);
    received->addWidget(btnReceived);

    grFields = table(this, QStringLiteral("grFields"),
                     {QStringLiteral("Поле"), QStringLiteral("Шаблон"), QStringLiteral("Вырезано из строки")});
    grFields->setFont(fixed);
    grFields->setColumnWidth(0, 190);
    grFields->setColumnWidth(1, 60);
    lblOutcome = new QLabel(this);
    lblOutcome->setObjectName(QStringLiteral("lblOutcome"));
    lblOutcome->setWordWrap(true);
    lblOutcome->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grRecord = table(this, QStringLiteral("grRecord"), {QStringLiteral("Запись звонка"), QStringLiteral("Значение")});
    grRecord->setColumnWidth(0, 150);

    btnCheck = new QPushButton(QStringLiteral("Проверить на последних %1 принятых строках").arg(kCheckedLines), this);
    btnCheck->setObjectName(QStringLiteral("btnCheck"));
    memCheck = new QPlainTextEdit(this);
    memCheck->setObjectName(QStringLiteral("memCheck"));
    memCheck->setReadOnly(true);
    memCheck->setLineWrapMode(QPlainTextEdit::NoWrap);
    memCheck->setMaximumHeight(110);

    layout->addWidget(lineLabel);
    layout->addWidget(edtLine);
    layout->addWidget(lblPosition);
    layout->addLayout(received);
    layout->addWidget(grFields, 3);
    layout->addWidget(lblOutcome);
    layout->addWidget(grRecord, 2);
    layout->addWidget(btnCheck);
    layout->addWidget(memCheck, 1);
    setMinimumWidth(520);

    connect(edtLine, &QLineEdit::textChanged, this, &TemplateWizard::refresh);
    connect(edtLine, &QLineEdit::cursorPositionChanged, this, &TemplateWizard::showPosition);
    connect(edtLine, &QLineEdit::selectionChanged, this, &TemplateWizard::showPosition);
    connect(btnReceived, &QPushButton::clicked, this, &TemplateWizard::loadReceived);
    connect(cbbReceived, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            edtLine->setText(cbbReceived->itemData(index).toString());
    });
    connect(btnCheck, &QPushButton::clicked, this, &TemplateWizard::runCheck);
    loadReceived();
    showPosition();
}

void TemplateWizard::setContext(const Context &context)
{
    m_context = context;
    loadReceived();
    refresh();
}

void TemplateWizard::showPosition()
{
    // A delimited record: the number of the field under the caret, and how many it has.
    if (entry && entry().RecordKind == PbxTemplate::Delimited) {
        PbxTemplate tpl;
        tpl.FieldSeparator = entry().FieldSeparator;
        QString open;
        const int before = int(
            SplitDelimitedRecord(edtLine->text().left(edtLine->cursorPosition()), tpl.separatorChar(), &open).size());
        lblPosition->setText(QStringLiteral("Поле записи под курсором: %1, полей в записи: %2")
                                 .arg(open.isEmpty() ? before : before + 1)
                                 .arg(SplitDelimitedRecord(edtLine->text(), tpl.separatorChar()).size()));
        return;
    }
    // The 1-based column under the caret, or the selection as a position text.
    if (edtLine->hasSelectedText())
        lblPosition->setText(QStringLiteral("Выделено: %1,%2 (начало,длинна)")
                                 .arg(edtLine->selectionStart() + 1)
                                 .arg(edtLine->selectedText().size()));
    else
        lblPosition->setText(QStringLiteral("Позиция курсора: %1, длина строки: %2")
                                 .arg(edtLine->cursorPosition() + 1)
                                 .arg(edtLine->text().size()));
}

void TemplateWizard::loadReceived()
{
    cbbReceived->clear();
    const ReceivedLines r = m_context.logFolder.isEmpty()
                                ? ReceivedLines()
                                : LastReceivedLines(m_context.logFolder, m_context.tcpMode, kCheckedLines);
    const int minLength = entry ? MinLineLengthOf(entry()) : kDefaultMinLineLength;
    const bool delimited = entry && entry().RecordKind == PbxTemplate::Delimited;
    for (auto it = r.lines.crbegin(); it != r.lines.crend(); ++it) {
        // A TCP block is offered as the line the collector takes from it; headers are left out.
        QString line;
        if (!ReceivedRecord(*it, r.tcpBlocks, minLength, &line, delimited))
            continue;
        cbbReceived->addItem(line, line);
    }
    if (cbbReceived->count() == 0)
        cbbReceived->addItem(r.error.isEmpty() ? QStringLiteral("(строк от АТС ещё не принято)")
                                               : QStringLiteral("(файл не прочитан: %1)").arg(r.error));
    if (edtLine->text().isEmpty() && !cbbReceived->itemData(0).toString().isEmpty())
        edtLine->setText(cbbReceived->itemData(0).toString());
}

void TemplateWizard::refresh()
{
    if (!entry)
        return;
    const QString line = edtLine->text();
    showPosition();
    PbxTemplate tpl;
    try {
        tpl = TemplateOfEntry(entry(), m_context.stored);
    } catch (const std::exception &e) {
        fill(grFields, {});
        fill(grRecord, {});
        lblOutcome->setText(QStringLiteral("Ошибка в шаблоне: ") + ErrorText(e));
        return;
    }
    if (line.trimmed().isEmpty()) {
        fill(grFields, {});
        fill(grRecord, {});
        lblOutcome->setText(QStringLiteral("Вставьте строку, напечатанную АТС, или выберите одну из принятых."));
        return;
    }
    const LinePreview p = PreviewLine(tpl, m_context.settings, line, QDate::currentDate(), m_context.lookup);
    QList<QStringList> fields;
    for (const CutField &f : p.fields)
        fields << QStringList{f.title, f.position,
                              f.error.isEmpty() ? QLatin1Char('[') + f.text + QLatin1Char(']')
                                                : QStringLiteral("Ошибка: ") + f.error};
    fill(grFields, fields);
    QList<QStringList> record;
    for (const auto &row : RecordRows(p, m_context.settings))
        record << QStringList{row.first, row.second};
    fill(grRecord, record);
    lblOutcome->setText(OutcomeText(p));
    QPalette palette = lblOutcome->palette();
    palette.setColor(QPalette::WindowText, p.outcome == LinePreview::Outcome::Stored   ? QColor(0, 110, 0)
                                           : p.outcome == LinePreview::Outcome::Failed ? QColor(170, 0, 0)
                                                                                       : QColor(140, 90, 0));
    lblOutcome->setPalette(palette);
}

void TemplateWizard::runCheck()
{
    if (!entry)
        return;
    PbxTemplate tpl;
    try {
        tpl = TemplateOfEntry(entry(), m_context.stored);
    } catch (const std::exception &e) {
        memCheck->setPlainText(QStringLiteral("Ошибка в шаблоне: ") + ErrorText(e));
        return;
    }
    const ReceivedLines r = m_context.logFolder.isEmpty()
                                ? ReceivedLines()
                                : LastReceivedLines(m_context.logFolder, m_context.tcpMode, kCheckedLines);
    if (!r.error.isEmpty()) {
        memCheck->setPlainText(QStringLiteral("Не удалось прочитать \"%1\": %2").arg(r.file, r.error));
        return;
    }
    const TemplateCheck c = CheckTemplateOnLines(tpl, m_context.settings, r.lines, r.tcpBlocks, QDate::currentDate());
    memCheck->setPlainText(CheckSummary(c, r.file));
}

} // namespace collection
