#pragma once
// Refilling a combo box in place: items that stay keep their place and only
// get their new label, missing ones are appended, surplus ones removed, so a
// refresh with an unchanged list changes nothing the operator can see.

#include <QStringList>

class QComboBox;

// `names` (optional, same length as `labels`) become the items' data.
void fillComboBox(QComboBox* box, const QStringList& labels, const QStringList& names = {});
