#pragma once
// The future of one register program run on a device: submits every command
// as a register transaction, polls them until all have completed, then
// offers the values read in program order. It stays restartable (by tag,
// through its device) for as long as anyone holds it. It does not keep its
// device open (the device's own interfaces hold programs): once the device
// is gone, the program completes at once with what it has (reads 0).

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/async/future.h"
#include "core/device/device_ref.h"
#include "core/device/register_program.h"

class RegisterProgramResponseFutureImpl : public FutureImpl {
 public:
  // Joins the live-program set and starts at once.
  RegisterProgramResponseFutureImpl(DeviceImpl* device, RegisterProgram commands, std::string tag);
  ~RegisterProgramResponseFutureImpl() override;

  void poll() override;
  // Cancels the pending transactions; done stays as it is.
  void stop() override;
  bool isReady() const override { return done_; }
  // RegisterValues; while a restarted program runs, the places not yet
  // answered hold (0, 0).
  void* value() override { return &values_; }

  // Runs the program again from the beginning, from any state.
  void restart();

  DeviceImpl* device() const { return device_.get(); }
  const std::string& tag() const { return tag_; }
  const RegisterProgram& commands() const { return commands_; }
  const RegisterValues& values() const { return values_; }
  // Transactions of the last run that failed or were never answered (their
  // reads hold 0, which the camera did not say).
  int failures() const { return failures_; }

 private:
  struct Pending {
    std::uint32_t address;
    std::int32_t resultIndex;
    bool read;
    std::int32_t id;
  };
  void start();
  void complete();

  DeviceWeakRef device_;
  RegisterProgram commands_;
  std::string tag_;
  std::vector<Pending> pending_;
  RegisterValues values_;
  bool done_ = false;
  int failures_ = 0;
};

// Every program future in existence, ordered by identity. Main thread only.
const std::set<RegisterProgramResponseFutureImpl*>& liveRegisterPrograms();

// Lets the running programs of `device` take the results it has now, so
// they complete without waiting for the next core step. Main thread.
void pollRegisterPrograms(const DeviceImpl* device);

// The failures of a program returned by DeviceImpl::runRegisterProgram; 0
// for any other future.
int registerProgramFailures(const Future_<RegisterValues>& program);
