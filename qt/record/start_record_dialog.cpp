/*
 * Fills the start dialog's format list and take name field, then reads the chosen name and format
 * back after it closes.
 */
#include "qt/record/start_record_dialog.h"

#include "qt/record/name_field.h"
#include "ui_start_record_dialog.h"

StartRecordDialog::StartRecordDialog(QWidget* parent, const std::string& takeName,
                                     const std::vector<std::string>& formats, const std::string& format)
    : QDialog(parent), ui_(std::make_unique<Ui_StartRecordDialog>()) {
  ui_->setupUi(this);
  for (const std::string& f : formats) ui_->format_combo->addItem(QString::fromStdString(f));
  const int chosen = ui_->format_combo->findText(QString::fromStdString(format));
  // findText gives -1 when `format` is not among the listed formats, which falls back to index 0.
  ui_->format_combo->setCurrentIndex(chosen >= 0 ? chosen : 0);
  setUpNameField(ui_->take_name_edit, ui_->button_box, takeName);
}

StartRecordDialog::~StartRecordDialog() = default;

std::string StartRecordDialog::takeName() const { return nameFieldText(ui_->take_name_edit); }

std::string StartRecordDialog::format() const { return ui_->format_combo->currentText().toStdString(); }
