#pragma once

#include "shared/core/applog.h"

#include <QWidget>

class QCheckBox;
class QSpinBox;
class QTimeEdit;

namespace settings {

struct ProgramSettings;

// The tab "Общие" of the settings window: the designer switch, the automatic refresh of
// the call list, the archive reminder, and the program's desktop entries.
class GeneralTab : public QWidget {
    Q_OBJECT
public:
    // log: where a failed desktop entry goes.
    GeneralTab(const ProgramSettings &settings, const LogFile &log, QWidget *parent = nullptr);

    // The controls' values into settings.
    void store(ProgramSettings &settings) const;
    // Sets the desktop entries' boxes from the files present now.
    void readShortcuts();

    QCheckBox *chbDesigner = nullptr;
    QCheckBox *chbAutoRefr = nullptr;
    QCheckBox *chbRateAfterImport = nullptr;
    QSpinBox *spnRefrMinutes = nullptr;
    QCheckBox *chbArcDaily = nullptr;
    QTimeEdit *edtArcTime = nullptr;
    // "Автозапуск при входе в систему", "Ярлык на рабочий стол", "Ярлык в меню \"Программы\"" and
    // the quick launch bar, which the Linux desktops lack (always off).
    QCheckBox *chbAutostart = nullptr;
    QCheckBox *chbDesktop = nullptr;
    QCheckBox *chbMenu = nullptr;
    QCheckBox *chbQuickLaunch = nullptr;

private:
    void shortcutClicked(QCheckBox *box, bool checked);

    LogFile m_log;
};

} // namespace settings
