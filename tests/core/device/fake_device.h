#pragma once
// A small in-memory device and driver for the framework tests. The device
// keeps a register file and carries out transactions in submission order
// when its service runs (or when a test calls process()).

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/device/device.h"
#include "core/device/device_interfaces.h"
#include "core/device/driver.h"

class FakeDevice : public DeviceImpl {
 public:
  struct Submission {
    bool read;
    std::uint32_t address;
    std::uint32_t value;
    std::uint32_t mask;
    bool operator==(const Submission& o) const {
      return read == o.read && address == o.address && value == o.value && mask == o.mask;
    }
  };

  explicit FakeDevice(std::string name) : DeviceImpl(std::move(name)), interfaces_(this) {}

  void service() override;
  int beginRegisterRead(std::uint32_t address) override;
  bool pollRegisterRead(int id, bool& ok, std::uint32_t& value) override;
  void cancelRegisterRead(int id) override { cancel(id); }
  int beginRegisterWrite(std::uint32_t address, std::uint32_t value, std::uint32_t mask) override;
  bool pollRegisterWrite(int id, bool& ok) override;
  void cancelRegisterWrite(int id) override { cancel(id); }
  std::shared_ptr<DeviceInterfaceImpl> getInterface(const std::string& name) override {
    return interfaces_.get(name);
  }

  // Carries out every queued transaction.
  void process();
  // Forgets every transaction, as a reopened device would.
  void forgetTransactions();

  std::map<std::uint32_t, std::uint32_t> registers;
  std::vector<Submission> submissions;
  std::vector<int> cancelled;
  bool processInService = true;
  int services = 0;
  std::size_t pendingCount() const { return queue_.size(); }

 private:
  struct Transaction {
    Submission what;
    bool pending = true;
    std::uint32_t result = 0;
  };
  int submit(const Submission& s);
  void cancel(int id);

  InterfaceCache interfaces_;
  int nextId_ = 100;
  std::map<int, Transaction> transactions_;
  std::vector<int> queue_;
};

// Serves paths "<type>:<serial>" for the serials plugged in. A listing
// reports the devices present when it began.
class FakeDriver : public Driver {
 public:
  explicit FakeDriver(std::string type = "fake") : Driver(type), type_(std::move(type)) {}

  bool claimHandle(int handle, const std::string& path) override;
  bool pollOpen(int handle, bool& ok, DeviceRef& device) override;
  void releaseHandle(int handle) override;
  void service() override { ++services; }
  int changeCount() override { return changes_; }
  int beginEnumerate() override;
  bool pollEnumerate(int requestId, bool& ok, std::vector<DeviceInfo>& list) override;
  void cancelEnumerate(int requestId) override { listings_.erase(requestId); }

  void plug(const std::string& serial);
  void unplug(const std::string& serial);

  std::set<std::string> present;
  std::map<int, std::string> claims;
  // "claim <handle>", "release <handle>", "open <handle> ok|fail", in order.
  std::vector<std::string> events;
  bool holdListings = false;  // listings do not finish while set
  bool holdOpens = false;     // opens do not finish while set
  int services = 0;

 private:
  std::string type_;
  int changes_ = 0;
  int nextListing_ = 1;
  std::map<int, std::vector<DeviceInfo>> listings_;
};
