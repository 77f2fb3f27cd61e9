#pragma once
// "Start Recording": the take's name and the format of its image tracks.

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

class Ui_StartRecordDialog;

class StartRecordDialog : public QDialog {
  Q_OBJECT

 public:
  // `formats` fill "Format:" in their order; `format` is selected (the first
  // when it is not among them).
  StartRecordDialog(QWidget* parent, const std::string& takeName, const std::vector<std::string>& formats,
                    const std::string& format);
  ~StartRecordDialog() override;

  std::string takeName() const;
  std::string format() const;

 private:
  std::unique_ptr<Ui_StartRecordDialog> ui_;
};
