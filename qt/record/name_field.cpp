/*
 * Sets up the take-name field and ties the OK button's state to whether the trimmed text is empty.
 */
#include "qt/record/name_field.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

void setUpNameField(QLineEdit* edit, QDialogButtonBox* buttons, const std::string& name) {
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  QObject::connect(edit, &QLineEdit::textChanged, ok,
                   [ok](const QString& text) { ok->setEnabled(!text.trimmed().isEmpty()); });
  edit->setText(QString::fromStdString(name));
  // Sets the initial state directly rather than relying on textChanged firing for the initial
  // text.
  ok->setEnabled(!edit->text().trimmed().isEmpty());
  edit->selectAll();
  edit->setFocus();
}

std::string nameFieldText(const QLineEdit* edit) { return edit->text().trimmed().toStdString(); }
