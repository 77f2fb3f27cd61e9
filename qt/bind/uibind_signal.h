#pragma once
// UIBindSignal: a Qt-signal-to-code binding. It becomes a child of the sender
// and connects the sender's signal, given as Qt's normalised signature text
// ("clicked()"), to its slot receiver_slot(), which calls fire. Main thread
// only.

#include <QObject>
#include <utility>

class UIBindSignal : public QObject {
  Q_OBJECT

 public:
  UIBindSignal(QObject* sender, const char* signal);
  // False when the sender has no such signal (reported on the error stream).
  bool isConnected() const { return connected_; }

 public slots:
  void receiver_slot();

 protected:
  virtual void fire() = 0;

 private:
  bool connected_ = false;
};

template <class F>
class UIBindSignal_ : public UIBindSignal {
 public:
  UIBindSignal_(QObject* sender, const char* signal, F f) : UIBindSignal(sender, signal), f_(std::move(f)) {}

 protected:
  void fire() override { f_(); }

 private:
  F f_;
};

template <class F>
UIBindSignal* bindSignal(QObject* sender, const char* signal, F f) {
  return new UIBindSignal_<F>(sender, signal, std::move(f));
}
