#include "administration/settings/window/colourstab.h"

#include "administration/settings/core/programsettings.h"
#include "administration/settings/core/settingsdata.h"
#include "shared/window/gridcolors.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

namespace settings {

namespace {

const char *const kSampleNames[] = {"shpSelected",    "shpFocused",  "shpOdd",     "shpEven",
                                    "shpMaxRingTime", "shpStartNum", "shpHolyDays"};
const char *const kButtonNames[] = {"btnSelected",    "btnFocused",  "btnOdd",     "btnEven",
                                    "btnMaxRingTime", "btnStartNum", "btnHolyDays"};

} // namespace

ColoursTab::ColoursTab(ProgramSettings &settings, QWidget *parent) : QWidget(parent), m_settings(settings)
{
    // The grids' colours as they are painted now (the column dialog may have changed them).
    m_settings.gridColors = SharedGridColors();
    chooseColour = [](const QColor &initial, QWidget *owner) {
        return QColorDialog::getColor(initial, owner, QStringLiteral("Цвет"));
    };
    for (int i = 0; i < ColourCount; ++i) {
        auto *sample = new QFrame(this);
        sample->setObjectName(QString::fromLatin1(kSampleNames[i]));
        sample->setFrameShape(QFrame::Box);
        sample->setFixedSize(60, 20);
        sample->setAutoFillBackground(true);
        m_samples[i] = sample;
        auto *button = new QPushButton(QStringLiteral("Выбрать"), this);
        button->setObjectName(QString::fromLatin1(kButtonNames[i]));
        const auto which = static_cast<Colour>(i);
        connect(button, &QPushButton::clicked, this, [this, which] { choose(which); });
        m_choose[i] = button;
    }
    const auto row = [this](QGridLayout *grid, int r, QWidget *first, Colour which) {
        grid->addWidget(first, r, 0);
        grid->addWidget(m_samples[which], r, 1);
        grid->addWidget(m_choose[which], r, 2);
    };
    const auto defaults = [this](QGridLayout *grid, int r, const char *name) {
        auto *line = new QHBoxLayout;
        line->addStretch(1);
        line->addWidget(new QLabel(QStringLiteral("По умолчанию"), this));
        auto *button = new QPushButton(QStringLiteral("Ok"), this);
        button->setObjectName(QString::fromLatin1(name));
        line->addWidget(button);
        grid->addLayout(line, r, 0, 1, 3);
        return button;
    };

    auto *layout = new QHBoxLayout(this);
    auto *tables = new QGroupBox(QStringLiteral("Таблицы"), this);
    auto *tablesGrid = new QGridLayout(tables);
    row(tablesGrid, 0, new QLabel(QStringLiteral("  Цвет выделенной строки"), tables), Selected);
    row(tablesGrid, 1, new QLabel(QStringLiteral("  Цвет выделенной ячейки"), tables), Focused);
    row(tablesGrid, 2, new QLabel(QStringLiteral("  Цвет нечетных строк"), tables), Odd);
    row(tablesGrid, 3, new QLabel(QStringLiteral("  Цвет четных строк"), tables), Even);
    auto *sebra = new QGroupBox(QStringLiteral(" Полосатая таблица:"), tables);
    auto *sebraLayout = new QVBoxLayout(sebra);
    chbSebra = new QCheckBox(QStringLiteral("Разрешено"), sebra);
    chbSebra->setObjectName(QStringLiteral("chbSebra"));
    chbSebra->setChecked(settings.gridColors.sebraColors);
    sebraLayout->addWidget(chbSebra);
    tablesGrid->addWidget(sebra, 4, 0, 1, 3);
    btnDefaultTable = defaults(tablesGrid, 5, "btnDefaultTable");
    tablesGrid->setRowStretch(6, 1);
    layout->addWidget(tables);

    auto *calls = new QGroupBox(QStringLiteral("Список звонков"), this);
    auto *callsGrid = new QGridLayout(calls);
    auto *longCall = new QWidget(calls);
    auto *longCallLayout = new QHBoxLayout(longCall);
    longCallLayout->setContentsMargins(0, 0, 0, 0);
    spnMaxRingTime = new QSpinBox(longCall);
    spnMaxRingTime->setObjectName(QStringLiteral("spnMaxRingTime"));
    spnMaxRingTime->setRange(1, 60);
    spnMaxRingTime->setValue(qBound(1, settings.maxRingTime, 60));
    longCallLayout->addWidget(new QLabel(QStringLiteral("  >="), longCall));
    longCallLayout->addWidget(spnMaxRingTime);
    longCallLayout->addWidget(new QLabel(QStringLiteral("минут"), longCall));
    longCallLayout->addStretch(1);
    row(callsGrid, 0, longCall, LongCall);
    callsGrid->addWidget(new QLabel(QStringLiteral("  Выделять номера"), calls), 1, 0, 1, 3);
    edtStartNum = new QLineEdit(settings.startNumColor, calls);
    edtStartNum->setObjectName(QStringLiteral("edtStartNum"));
    edtStartNum->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]*")), edtStartNum));
    row(callsGrid, 2, edtStartNum, Prefix);
    row(callsGrid, 3, new QLabel(QStringLiteral("  Выходные и праздники"), calls), Holidays);
    btnDefaultCalls = defaults(callsGrid, 4, "btnDefaultCalls");
    callsGrid->setRowStretch(5, 1);
    layout->addWidget(calls);

    connect(btnDefaultTable, &QPushButton::clicked, this, [this] {
        ResetTableColours(m_settings.gridColors);
        publishGridColours();
        showSamples();
        emit coloursChanged();
    });
    connect(btnDefaultCalls, &QPushButton::clicked, this, [this] {
        ResetCallListColours(m_settings);
        showSamples();
        emit coloursChanged();
    });
    showSamples();
}

quint32 ColoursTab::colour(Colour which) const
{
    const GridColors &g = m_settings.gridColors;
    switch (which) {
    case Selected:
        return g.selectedColor;
    case Focused:
        return g.focusedColor;
    case Odd:
        return g.oddColor;
    case Even:
        return g.evenColor;
    case LongCall:
        return m_settings.maxRingTimeColor;
    case Prefix:
        return m_settings.startNumbColor;
    case Holidays:
    case ColourCount:
        break;
    }
    return m_settings.holyDaysColor;
}

void ColoursTab::setColour(Colour which, quint32 bgr)
{
    GridColors &g = m_settings.gridColors;
    switch (which) {
    case Selected:
        g.selectedColor = bgr;
        break;
    case Focused:
        g.focusedColor = bgr;
        break;
    case Odd:
        g.oddColor = bgr;
        break;
    case Even:
        g.evenColor = bgr;
        break;
    case LongCall:
        m_settings.maxRingTimeColor = bgr;
        break;
    case Prefix:
        m_settings.startNumbColor = bgr;
        break;
    case Holidays:
    case ColourCount:
        m_settings.holyDaysColor = bgr;
        break;
    }
    publishGridColours();
}

void ColoursTab::publishGridColours()
{
    // The grids paint with the shared copy; the zebra switch stays as it is until closing.
    const bool sebra = SharedGridColors().sebraColors;
    SharedGridColors() = m_settings.gridColors;
    SharedGridColors().sebraColors = sebra;
}

void ColoursTab::choose(Colour which)
{
    const QColor picked = chooseColour(ColorFromBgr(colour(which)), this);
    if (!picked.isValid())
        return;
    setColour(which, BgrFromColor(picked));
    showSamples();
    emit coloursChanged();
}

void ColoursTab::showSamples()
{
    for (int i = 0; i < ColourCount; ++i) {
        QPalette palette = m_samples[i]->palette();
        palette.setColor(QPalette::Window, ColorFromBgr(colour(static_cast<Colour>(i))));
        m_samples[i]->setPalette(palette);
    }
}

void ColoursTab::store(ProgramSettings &settings) const
{
    settings.gridColors.sebraColors = chbSebra->isChecked();
    SharedGridColors().sebraColors = settings.gridColors.sebraColors;
    settings.maxRingTime = spnMaxRingTime->value();
    settings.startNumColor = edtStartNum->text().trimmed();
}

} // namespace settings
