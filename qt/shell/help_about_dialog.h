#pragma once
// Help, About: product name, version, notice and picture.

#include <QDialog>
#include <memory>

class Ui_HelpAboutDialog;

class HelpAboutDialog : public QDialog {
  Q_OBJECT

 public:
  explicit HelpAboutDialog(QWidget* parent = nullptr);
  ~HelpAboutDialog() override;

 private:
  std::unique_ptr<Ui_HelpAboutDialog> ui_;
};

// The program's version text, from the build.
const char* lumaroVersion();
