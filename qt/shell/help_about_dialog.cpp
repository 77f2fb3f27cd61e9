/*
 * Builds the About dialog from its form, hides the title-bar help button and fills the version
 * label with the build's version text.
 */
#include "qt/shell/help_about_dialog.h"

#include "ui_help_about_dialog.h"

HelpAboutDialog::HelpAboutDialog(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui_HelpAboutDialog>()) {
  ui_->setupUi(this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  ui_->version_label->setText(QString::fromLatin1(lumaroVersion()));
}

HelpAboutDialog::~HelpAboutDialog() = default;

const char* lumaroVersion() { return LUMARO_VERSION; }
