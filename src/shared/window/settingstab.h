#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QAction;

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
    // Items the settings window's grid popup shows, after its own, while this tab is
    // current; called each time the popup opens, so that their captions can follow.
    virtual QList<QAction *> gridMenuActions() { return {}; }

signals:
    // recordCountText() or planInfoText() changed.
    void labelsChanged();
};
