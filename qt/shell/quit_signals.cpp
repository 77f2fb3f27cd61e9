/*
 * Installs SIGTERM and SIGINT handlers that only write the signal number into one end of a
 * non-blocking Unix socket pair. A QSocketNotifier on the other end wakes the event loop, which
 * drains the bytes and calls the quit function. The pair lives in file-level state, so only the
 * first live object owns it.
 */
#include "qt/shell/quit_signals.h"

#include <errno.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "qt/bind/window_log.h"

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};
// [0] written by the handler, [1] read on the main thread.
int g_pipe[2] = {-1, -1};

extern "C" void onQuitSignal(int sig) {
  // The write may change errno, and the interrupted code must see its own value again.
  const int saved = errno;
  const char byte = char(sig);
  // A full socket already holds a pending request; nothing is lost.
  [[maybe_unused]] const ssize_t n = ::write(g_pipe[0], &byte, 1);
  errno = saved;
}

}  // namespace

QuitOnSignals::QuitOnSignals(std::function<void()> quit, QObject* parent) : QObject(parent), quit_(std::move(quit)) {
  // A second object made while one lives gets no notifier. Its active() is false, and its
  // destructor leaves the first one's pair and handlers alone.
  if (g_pipe[0] >= 0) return;  // one at a time
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_pipe) != 0) {
    LUMARO_WARNING(lcUi) << "quit signals: no socket pair: " << errno;
    g_pipe[0] = g_pipe[1] = -1;
    return;
  }
  struct sigaction sa {};
  sa.sa_handler = onQuitSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : kSignals) ::sigaction(sig, &sa, nullptr);
  notifier_ = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &QuitOnSignals::readSignal);
}

QuitOnSignals::~QuitOnSignals() {
  if (!notifier_) return;
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  for (int sig : kSignals) ::sigaction(sig, &sa, nullptr);
  delete notifier_;
  ::close(g_pipe[0]);
  ::close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
}

void QuitOnSignals::readSignal() {
  char bytes[16];
  bool any = false;
  while (::read(g_pipe[1], bytes, sizeof bytes) > 0) any = true;
  if (!any) return;
  LUMARO_INFO(lcUi) << "quit requested by signal";
  if (quit_) quit_();
}
