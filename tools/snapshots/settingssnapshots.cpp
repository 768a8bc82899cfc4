#include "settingssnapshots.h"

#include "administration/admin/core/login.h"
#include "administration/settings/core/programsettings.h"
#include "administration/settings/window/tfrmsettings.h"
#include "shared/core/database.h"
#include "snapshot.h"

#include <QTabWidget>

namespace snapshots {

void RegisterSettingsSnapshots()
{
    const struct {
        const char *name;
        int tab;
    } pages[] = {
        {"TfrmSettings", settings::TfrmSettings::tabGeneral},
        {"TfrmSettings_Lines", settings::TfrmSettings::tabLines},
        {"TfrmSettings_Firm", settings::TfrmSettings::tabFirm},
        {"TfrmSettings_Colours", settings::TfrmSettings::tabColours},
    };
    for (const auto &page : pages) {
        const int tab = page.tab;
        RegisterSnapshot(QString::fromLatin1(page.name), [tab](SnapshotContext &ctx) -> QWidget * {
            admin::CurrentUserName = QStringLiteral("Admin");
            admin::CurrentUserIsAdmin = true;
            // The settings the window edits live as long as the program.
            static settings::ProgramSettings programSettings;
            auto *w = new settings::TfrmSettings(ctx.db, programSettings);
            w->pages()->setCurrentIndex(tab);
            return w;
        });
    }
}

} // namespace snapshots
