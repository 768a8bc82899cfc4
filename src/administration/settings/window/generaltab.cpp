#include "administration/settings/window/generaltab.h"

#include "administration/settings/core/programsettings.h"
#include "administration/settings/core/settingsdata.h"
#include "platform/core/shortcuts.h"
#include "shared/core/apphome.h"
#include "shared/window/timedmessage.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace settings {

namespace {

using platform::ShortcutPlace;

// The program's title, which names its desktop entries.
const QString kTitle = QStringLiteral("Talvora");

ShortcutPlace placeOf(const GeneralTab &tab, const QCheckBox *box)
{
    if (box == tab.chbAutostart)
        return ShortcutPlace::Autostart;
    if (box == tab.chbDesktop)
        return ShortcutPlace::Desktop;
    return ShortcutPlace::Menu;
}

// What the entries start: this executable on this program folder.
platform::ShortcutTarget programTarget()
{
    const QString folder = QDir::cleanPath(GetAppDir());
    return {kTitle, QCoreApplication::applicationFilePath(), {QStringLiteral("--home"), folder}, folder};
}

} // namespace

GeneralTab::GeneralTab(const ProgramSettings &settings, const LogFile &log, QWidget *parent)
    : QWidget(parent), m_log(log)
{
    auto *layout = new QVBoxLayout(this);

    chbDesigner = new QCheckBox(QStringLiteral("Перед печатью открывать в дизайнере отчётов"), this);
    chbDesigner->setObjectName(QStringLiteral("chbDesigner"));
    chbDesigner->setChecked(settings.designer);
    layout->addWidget(chbDesigner);

    auto *refresh = new QHBoxLayout;
    chbAutoRefr = new QCheckBox(QStringLiteral("Автоматически обновлять данные о звонках"), this);
    chbAutoRefr->setObjectName(QStringLiteral("chbAutoRefr"));
    chbAutoRefr->setChecked(settings.autoRefrRings);
    spnRefrMinutes = new QSpinBox(this);
    spnRefrMinutes->setObjectName(QStringLiteral("spnRefrMinutes"));
    spnRefrMinutes->setRange(1, 60);
    spnRefrMinutes->setValue(qBound(1, settings.newRingTimer, 60));
    refresh->addWidget(chbAutoRefr);
    refresh->addWidget(spnRefrMinutes);
    refresh->addWidget(new QLabel(QStringLiteral("мин."), this));
    refresh->addStretch(1);
    layout->addLayout(refresh);
    chbRateAfterImport = new QCheckBox(QStringLiteral("Тарифицировать после импорта по таймеру"), this);
    chbRateAfterImport->setObjectName(QStringLiteral("chbRateAfterImport"));
    chbRateAfterImport->setToolTip(
        QStringLiteral("Звонки, перенесённые по таймеру, сразу тарифицируются (нужны права администратора)"));
    chbRateAfterImport->setChecked(settings.rateAfterImport);
    layout->addWidget(chbRateAfterImport);

    auto *archive = new QHBoxLayout;
    chbArcDaily = new QCheckBox(QStringLiteral("Напоминать сделать архив каждый день в:"), this);
    chbArcDaily->setObjectName(QStringLiteral("chbArcDaily"));
    chbArcDaily->setChecked(settings.arcDaily);
    edtArcTime = new QTimeEdit(ArchiveTime(settings.timeArcDaily), this);
    edtArcTime->setObjectName(QStringLiteral("edtArcTime"));
    edtArcTime->setDisplayFormat(QStringLiteral("HH:mm"));
    archive->addWidget(chbArcDaily);
    archive->addWidget(edtArcTime);
    archive->addStretch(1);
    layout->addLayout(archive);

    auto *shortcuts = new QGroupBox(QStringLiteral("Ярлыки и автозапуск: "), this);
    shortcuts->setObjectName(QStringLiteral("gbShortcuts"));
    auto *boxes = new QVBoxLayout(shortcuts);
    const auto box = [&](const char *name, const QString &caption) {
        auto *b = new QCheckBox(caption, shortcuts);
        b->setObjectName(QString::fromLatin1(name));
        boxes->addWidget(b);
        return b;
    };
    chbAutostart = box("chbAutostart", QStringLiteral("Автозапуск при входе в систему"));
    chbAutostart->setToolTip(QStringLiteral("Запускать программу при входе в систему"));
    chbDesktop = box("chbDesktop", QStringLiteral("Ярлык на рабочий стол"));
    chbMenu = box("chbMenu", QStringLiteral("Ярлык в меню \"Программы\""));
    chbQuickLaunch = box("chbQuickLaunch", QStringLiteral("Ярлык в  меню \"Бытрый запуск\""));
    chbQuickLaunch->setEnabled(false);
    chbQuickLaunch->setToolTip(QStringLiteral("В Linux нет панели быстрого запуска"));
    for (QCheckBox *b : {chbAutostart, chbDesktop, chbMenu})
        connect(b, &QCheckBox::clicked, this, [this, b](bool checked) { shortcutClicked(b, checked); });
    layout->addWidget(shortcuts);
    layout->addStretch(1);

    readShortcuts();
}

void GeneralTab::readShortcuts()
{
    for (QCheckBox *b : {chbAutostart, chbDesktop, chbMenu})
        b->setChecked(platform::ShortcutExists(placeOf(*this, b), kTitle));
    chbQuickLaunch->setChecked(false);
}

void GeneralTab::shortcutClicked(QCheckBox *box, bool checked)
{
    const ShortcutPlace place = placeOf(*this, box);
    QString error;
    if (platform::SetShortcut(place, programTarget(), checked, &error))
        return;
    const QString text =
        (checked ? QStringLiteral("Ошибка создания ярлыка: ") : QStringLiteral("Ошибка удаления ярлыка: ")) + error;
    m_log.tryDated(QStringLiteral(", ") + text);
    box->setChecked(platform::ShortcutExists(place, kTitle));
    TimedMessageDlg(QStringLiteral("Ярлыки"), text, mtError, mbOK, false, 0);
}

void GeneralTab::store(ProgramSettings &settings) const
{
    settings.designer = chbDesigner->isChecked();
    settings.autoRefrRings = chbAutoRefr->isChecked();
    settings.newRingTimer = spnRefrMinutes->value();
    settings.rateAfterImport = chbRateAfterImport->isChecked();
    settings.arcDaily = chbArcDaily->isChecked();
    settings.timeArcDaily = ArchiveTimeText(edtArcTime->time());
}

} // namespace settings
