#pragma once

#include "collection/core/pbxtemplate.h"
#include "collection/core/templateediting.h"

#include <QList>
#include <QString>

namespace collection {

namespace templateediting {

// A template ready for one PBX family, as its maker's manual describes the printout: the
// positions, the date format, the marks of the call directions and the shortest record.
// The administrator starts a template from one and edits it like any other.
struct TemplatePreset {
    QString key;   // stable name ("panasonic-tda-a")
    QString title; // shown in the template dialog
    TemplateEntry entry;
    QString source; // the manual the layout comes from
};

// Every preset, in the order the dialog lists them.
const QList<TemplatePreset> &TemplatePresets();
// The preset of key; nullptr when there is none.
const TemplatePreset *FindTemplatePreset(const QString &key);

} // namespace templateediting

} // namespace collection
