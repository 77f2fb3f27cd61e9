#pragma once
// Turns SIGTERM and SIGINT into a request to quit, handled like File, Exit
// from the event loop: the handler only writes the signal number to a
// socket pair; a QSocketNotifier on the main thread reads it and runs the
// quit function. While the object lives the signals do not end the program
// at once; destroying it restores their default action (a second signal
// then ends the program during shut-down). Main thread only.

#include <QObject>
#include <functional>

class QSocketNotifier;

class QuitOnSignals : public QObject {
  Q_OBJECT

 public:
  explicit QuitOnSignals(std::function<void()> quit, QObject* parent = nullptr);
  ~QuitOnSignals() override;
  QuitOnSignals(const QuitOnSignals&) = delete;
  QuitOnSignals& operator=(const QuitOnSignals&) = delete;

  // False when the socket pair or the handlers could not be set up (the
  // signals then keep their default action).
  bool active() const { return notifier_ != nullptr; }

 private slots:
  void readSignal();

 private:
  std::function<void()> quit_;
  QSocketNotifier* notifier_ = nullptr;
};
