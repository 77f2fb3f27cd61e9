#include "qt/record/uibind_current_recording_manage.h"

#include <QAbstractButton>

#include "qt/bind/popup_placement.h"
#include "qt/record/recording_list_widget.h"

UIBindCurrentRecordingManage::UIBindCurrentRecordingManage(QAbstractButton* button)
    : QObject(button), button_(button) {
  connect(button, &QAbstractButton::clicked, this, &UIBindCurrentRecordingManage::clicked);
}

UIBindCurrentRecordingManage::~UIBindCurrentRecordingManage() { delete popup_.data(); }

void UIBindCurrentRecordingManage::clicked() {
  delete popup_.data();
  auto* popup = new RecordingListWidget(button_);
  // Not deleted on close: it comes back after its rename and delete dialogs.
  // The next click or the binding's end removes it.
  popup->setWindowFlags(Qt::Popup);
  connect(popup, &RecordingListWidget::takeOpened, popup, &QWidget::close);
  popup_ = popup;
  popup->adjustSize();
  popup->move(popupPositionBelow(button_, popup->size()));
  popup->show();
}
