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

RegisterProgramResponseFutureImpl::RegisterProgramResponseFutureImpl(DeviceRef device, RegisterProgram commands,
                                                                     std::string tag)
    : device_(std::move(device)), commands_(std::move(commands)), tag_(std::move(tag)) {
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
  pending_.clear();
  values_.clear();
  for (const RegisterCommand& c : commands_) {
    switch (c.kind) {
      case RegisterCommand::Read:
        values_.emplace_back(0u, 0u);
        pending_.push_back({c.address, static_cast<std::int32_t>(values_.size() - 1), true,
                            device_->beginRegisterRead(c.address)});
        break;
      case RegisterCommand::Write:
        pending_.push_back({c.address, -1, false, device_->beginRegisterWrite(c.address, c.value, 0xFFFFFFFFu)});
        break;
      case RegisterCommand::MaskedWrite:
        pending_.push_back({c.address, -1, false, device_->beginRegisterWrite(c.address, c.value, c.mask)});
        break;
      default:
        break;  // a wide value has no register action
    }
  }
  startPolling(this);
  poll();
}

void RegisterProgramResponseFutureImpl::poll() {
  if (done_) return;
  for (std::size_t i = 0; i < pending_.size();) {
    Pending& p = pending_[i];
    bool ok = false;
    bool completed;
    if (p.read) {
      std::uint32_t v = 0;
      completed = device_->pollRegisterRead(p.id, ok, v);
      // A failed read stores 0: the program still completes.
      if (completed) values_[p.resultIndex] = {p.address, ok ? v : 0u};
    } else {
      completed = device_->pollRegisterWrite(p.id, ok);
    }
    if (completed) {
      p = pending_.back();
      pending_.pop_back();
    } else {
      ++i;
    }
  }
  if (!pending_.empty()) return;
  done_ = true;
  stopPolling(this);
  notifyListeners(this);
}

void RegisterProgramResponseFutureImpl::stop() {
  for (const Pending& p : pending_) {
    if (p.read)
      device_->cancelRegisterRead(p.id);
    else
      device_->cancelRegisterWrite(p.id);
  }
  pending_.clear();
  // A cancelled program must not be taken for a completed one at the next poll.
  stopPolling(this);
}
