#include "administration/tariffs/window/tariffwindow.h"

#include "administration/tariffs/window/booktabs.h"
#include "administration/tariffs/window/tariffstab.h"

namespace tariffs {

SettingsTab *MakeTariffTab(int index, Database &db, QWidget *parent)
{
    switch (index) {
    case 1:
        return new TariffPlansTab(db, parent);
    case 2:
        return new TariffsTab(db, parent);
    case 3:
        return new ZonesTab(db, parent);
    case 7:
        return new BlackListTab(db, parent);
    default:
        return nullptr;
    }
}

} // namespace tariffs
