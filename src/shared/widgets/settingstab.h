#pragma once

#include <QString>
#include <QWidget>

// A tab of Talvora's settings window that another subsystem supplies (the tariff plans,
// the tariffs, the zones and the black list). The window knows only this interface: it
// makes the tab's list current when the tab is chosen, hands Esc to it and shows the
// bottom bar's two labels from it.
class SettingsTab : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // The tab became the current one: open (or reopen) its list.
    virtual void activate() {}
    // Esc in the settings window: clear the tab's search filters.
    virtual void clearFilters() {}
    // The record counter of the bottom bar while this tab is current; empty hides it.
    virtual QString recordCountText() const { return QString(); }
    // The plan label of the bottom bar while this tab is current; empty hides it.
    virtual QString planInfoText() const { return QString(); }
    // The settings window closes: finish an edit in progress, keep the layouts.
    virtual void closing() {}

signals:
    // recordCountText() or planInfoText() changed.
    void labelsChanged();
};
