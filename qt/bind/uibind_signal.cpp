#include "qt/bind/uibind_signal.h"

#include <QByteArray>
#include <QMetaObject>

#include "qt/bind/window_log.h"

UIBindSignal::UIBindSignal(QObject* sender, const char* signal) : QObject(sender) {
  // "2" is the tag SIGNAL() puts in front of a signature.
  const QByteArray sig = "2" + QMetaObject::normalizedSignature(signal);
  connected_ = static_cast<bool>(QObject::connect(sender, sig.constData(), this, SLOT(receiver_slot())));
  if (!connected_) LUMARO_WARNING(lcUi) << "UIBindSignal: no signal " << signal;
}

void UIBindSignal::receiver_slot() { fire(); }
