/*
 * Presets the shared name field with the take's current name through setUpNameField, and reads the
 * edited text back through nameFieldText.
 */
#include "qt/record/rename_take_dialog.h"

#include "qt/record/name_field.h"
#include "ui_rename_take_dialog.h"

RenameTakeDialog::RenameTakeDialog(QWidget* parent, const std::string& name)
    : QDialog(parent), ui_(std::make_unique<Ui_RenameTakeDialog>()) {
  ui_->setupUi(this);
  setUpNameField(ui_->name_edit, ui_->button_box, name);
}

RenameTakeDialog::~RenameTakeDialog() = default;

std::string RenameTakeDialog::name() const { return nameFieldText(ui_->name_edit); }
