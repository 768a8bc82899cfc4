#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class Database;

namespace snapshots {

// Pictures of the windows for review without a display: the program `snapshots`
// renders every registered window, filled from a scratch database with sample data,
// to <folder>/<ClassName>.png. Each subsystem registers its windows in a function
// that the program calls (one line per subsystem in main.cpp); all of it lives in tools/snapshots.

struct SnapshotContext {
    Database &db; // the scratch database, with the sample data
    QString home; // the temporary program folder (Setting/, logs)
};

struct SnapshotEntry {
    QString name; // the window's class name (the file name)
    // Builds the window, filled and ready to show; the program deletes it.
    std::function<QWidget *(SnapshotContext &)> create;
    // Or: opens a modal box; the program grabs the active modal window and closes it.
    std::function<void(SnapshotContext &)> openModal;
};

QList<SnapshotEntry> &SnapshotRegistry();
void RegisterSnapshot(const QString &name, std::function<QWidget *(SnapshotContext &)> create);
void RegisterModalSnapshot(const QString &name, std::function<void(SnapshotContext &)> open);

// The shared windows: the column dialogs, the connection dialogs, the about boxes,
// the timed message box and a grid window over the sample calls.
void RegisterSharedSnapshots();

// The sample rows of the pictures (sample-data.sql beside this file): calls, templates, lines.
void InsertSnapshotSampleData(Database &db);

} // namespace snapshots
