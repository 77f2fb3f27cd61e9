#pragma once
// The take-name field of the recording dialogs.

#include <string>

class QDialogButtonBox;
class QLineEdit;

// Shows `name` selected (typing replaces it) and keeps the box's OK button
// enabled only while the field holds more than blanks.
void setUpNameField(QLineEdit* edit, QDialogButtonBox* buttons, const std::string& name);
// The field's text as UTF-8, without leading and trailing blanks.
std::string nameFieldText(const QLineEdit* edit);
