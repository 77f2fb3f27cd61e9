#pragma once
// "Rename Take ...": the new name of a take, preset with its current one.

#include <QDialog>
#include <memory>
#include <string>

class Ui_RenameTakeDialog;

class RenameTakeDialog : public QDialog {
  Q_OBJECT

 public:
  RenameTakeDialog(QWidget* parent, const std::string& name);
  ~RenameTakeDialog() override;

  std::string name() const;

 private:
  std::unique_ptr<Ui_RenameTakeDialog> ui_;
};
