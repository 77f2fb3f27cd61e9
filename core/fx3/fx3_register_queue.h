#pragma once
// Register transactions of one device: submitted and polled by the main
// thread, carried out in submission order by the device's I/O thread.

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>

#include "core/async/mutex.h"

class FX3Control;

struct RegisterTransaction {
  int id = 0;
  std::uint32_t address = 0;
  bool read = false;
  std::uint32_t value = 0;  // to write, or read
  std::uint32_t mask = 0xFFFFFFFFu;
  bool ok = false;
  bool pending = true;
};

class FX3RegisterQueue {
 public:
  // Any thread. Returns the transaction id.
  int submit(std::uint32_t address, bool read, std::uint32_t value, std::uint32_t mask);
  // True once the transaction has been carried out (ok and value from it,
  // and it is forgotten) or is unknown (ok false).
  bool poll(int id, bool& ok, std::uint32_t& value);
  // Forgets the transaction; a queued one is not carried out.
  void cancel(int id);
  // I/O thread: carries out the queued transactions in order until the
  // queue is empty or `stop` is set. A read selects the register and reads
  // it; a masked write reads, merges and writes; a plain write just writes.
  // A failed control transfer makes ok false. Returns how many were
  // carried out.
  int process(FX3Control& control, const std::atomic<bool>& stop);
  // The device is gone: forgets every transaction and takes no new ones, so
  // every poll reports ok false.
  void close();
  bool empty() const;

 private:
  static bool carryOut(RegisterTransaction& t, FX3Control& control);

  // Held by the I/O thread for a whole process().
  mutable Mutex mutex_;
  bool closed_ LUMARO_GUARDED_BY(mutex_) = false;
  int nextId_ LUMARO_GUARDED_BY(mutex_) = 1;
  std::map<int, RegisterTransaction> transactions_ LUMARO_GUARDED_BY(mutex_);
  std::deque<int> queue_ LUMARO_GUARDED_BY(mutex_);  // ids in submission order
};
