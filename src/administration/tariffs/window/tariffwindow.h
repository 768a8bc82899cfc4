#pragma once

class Database;
class QWidget;
class SettingsTab;

namespace tariffs {

// The tariff book's tabs of the settings window by their index there: 1 "Тарифные планы",
// 2 "Тарифы", 3 "Зоны", 7 "Черный список"; nullptr for the other indexes.
SettingsTab *MakeTariffTab(int index, Database &db, QWidget *parent);

} // namespace tariffs
