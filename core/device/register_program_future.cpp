#include "core/device/register_program_future.h"

#include "core/async/scheduler.h"
#include "core/device/device.h"

namespace {
std::set<RegisterProgramResponseFutureImpl*>& liveSet() {
  static auto* s = new std::set<RegisterProgramResponseFutureImpl*>;
  return *s;
}
}  // namespace

const std::set<RegisterProgramResponseFutureImpl*>& liveRegisterPrograms() { return liveSet(); }

RegisterProgramResponseFutureImpl::RegisterProgramResponseFutureImpl(DeviceImpl* device, RegisterProgram commands,
                                                                     std::string tag)
    : device_(device), commands_(std::move(commands)), tag_(std::move(tag)) {
  liveSet().insert(this);
  start();
}

RegisterProgramResponseFutureImpl::~RegisterProgramResponseFutureImpl() {
  stop();
  liveSet().erase(this);
}

void RegisterProgramResponseFutureImpl::restart() { start(); }

void RegisterProgramResponseFutureImpl::start() {
  stop();
  done_ = false;
  failures_ = 0;
  pending_.clear();
  values_.clear();
  // Without a device nothing is submitted (id -1); the poll completes the
  // program at once.
  DeviceImpl* device = device_.get();
  for (const RegisterCommand& c : commands_) {
    switch (c.kind) {
      case RegisterCommand::Read:
        values_.emplace_back(0u, 0u);
        pending_.push_back({c.address, static_cast<std::int32_t>(values_.size() - 1), true,
                            device ? device->beginRegisterRead(c.address) : -1});
        break;
      case RegisterCommand::Write:
        pending_.push_back(
            {c.address, -1, false, device ? device->beginRegisterWrite(c.address, c.value, 0xFFFFFFFFu) : -1});
        break;
      case RegisterCommand::MaskedWrite:
        pending_.push_back({c.address, -1, false, device ? device->beginRegisterWrite(c.address, c.value, c.mask) : -1});
        break;
      default:
        break;  // a wide value has no register action
    }
  }
  startPolling(this);
  poll();
}

void RegisterProgramResponseFutureImpl::complete() {
  // Reads nothing answered read 0, as failed ones do, and count as failed.
  for (const Pending& p : pending_)
    if (p.read) values_[std::size_t(p.resultIndex)] = {p.address, 0u};
  failures_ += int(pending_.size());
  pending_.clear();
  done_ = true;
  stopPolling(this);
  notifyListeners(this);
}

void RegisterProgramResponseFutureImpl::poll() {
  if (done_) return;
  DeviceImpl* device = device_.get();
  if (!device) {
    complete();  // the device went: nothing will answer
    return;
  }
  for (std::size_t i = 0; i < pending_.size();) {
    Pending& p = pending_[i];
    bool ok = false;
    bool completed;
    if (p.read) {
      std::uint32_t v = 0;
      completed = device->pollRegisterRead(p.id, ok, v);
      // A failed read stores 0: the program still completes.
      if (completed) values_[p.resultIndex] = {p.address, ok ? v : 0u};
    } else {
      completed = device->pollRegisterWrite(p.id, ok);
    }
    if (completed && !ok) ++failures_;
    if (completed) {
      p = pending_.back();
      pending_.pop_back();
    } else {
      ++i;
    }
  }
  if (!pending_.empty()) return;
  complete();
}

void RegisterProgramResponseFutureImpl::stop() {
  DeviceImpl* device = device_.get();
  for (const Pending& p : pending_) {
    if (!device || p.id < 0) continue;
    if (p.read)
      device->cancelRegisterRead(p.id);
    else
      device->cancelRegisterWrite(p.id);
  }
  pending_.clear();
  // A cancelled program must not be taken for a completed one at the next poll.
  stopPolling(this);
}

void pollRegisterPrograms(const DeviceImpl* device) {
  // A completion's listeners may end programs (or start new ones): poll a
  // copy, and only the programs still alive and running.
  const std::set<RegisterProgramResponseFutureImpl*> programs = liveSet();
  for (RegisterProgramResponseFutureImpl* p : programs)
    if (liveSet().count(p) && isPolling(p) && p->device() == device) p->poll();
}

int registerProgramFailures(const Future_<RegisterValues>& program) {
  auto* impl = dynamic_cast<RegisterProgramResponseFutureImpl*>(program.get());
  return impl ? impl->failures() : 0;
}
