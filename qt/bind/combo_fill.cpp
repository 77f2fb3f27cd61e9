/*
 * Brings a combo box in line with the label list, touching only items whose text or data differ,
 * then appending or trimming at the end.
 */
#include "qt/bind/combo_fill.h"

#include <QComboBox>

void fillComboBox(QComboBox* box, const QStringList& labels, const QStringList& names) {
  const int n = labels.size();
  // Labels past the end of `names` get an invalid QVariant as their data.
  auto nameOf = [&](int i) { return i < names.size() ? QVariant(names[i]) : QVariant(); };
  for (int i = 0; i < n && i < box->count(); ++i) {
    if (box->itemText(i) != labels[i]) box->setItemText(i, labels[i]);
    if (box->itemData(i) != nameOf(i)) box->setItemData(i, nameOf(i));
  }
  for (int i = box->count(); i < n; ++i) box->addItem(labels[i], nameOf(i));
  while (box->count() > n) box->removeItem(box->count() - 1);
}
