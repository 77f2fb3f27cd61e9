#pragma once
// Keeps bulk IN transfers in flight on the stream endpoint and feeds every
// completed one to the stream parser, oldest first. A transfer whose bytes
// the parser still needs stays out of flight until they have been read.
// Used by the device's I/O thread only.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "core/usb/usb_device.h"

class FX3StreamParser;

// Packets per transfer for an endpoint with `maxPacketSize`, starting from
// `packets`: capped at 4 MiB per transfer; isochronous endpoints on fast
// connections also want a multiple of 8 (and no more than 128 on high speed).
int fx3PacketsPerTransfer(int maxPacketSize, bool isochronous, UsbSpeed speed, int packets = 128);

class FX3BulkStream {
 public:
  static constexpr int kTransfersInFlight = 4;
  static constexpr int kWaitTimeoutMs = 1000;
  // Extra wait for a transfer after its endpoint was aborted.
  static constexpr int kAbortWaitMs = 10;

  // `onSubmitFailure` runs (on this thread) whenever a transfer cannot be
  // submitted.
  FX3BulkStream(UsbBulkInEndpoint& endpoint, std::size_t transferLength, FX3StreamParser& parser,
                std::function<void()> onSubmitFailure);
  // Cancels what is still in flight.
  ~FX3BulkStream();
  FX3BulkStream(const FX3BulkStream&) = delete;
  FX3BulkStream& operator=(const FX3BulkStream&) = delete;

  // Creates the transfers and submits them all.
  void start();
  // Waits for the oldest transfer (at most the wait timeout) and parses it,
  // or resubmits it when it failed. False when a submission was refused
  // (the device is probably gone): the caller should pause a moment.
  bool serviceOldest();

  std::size_t transferLength() const { return length_; }
  // Submissions refused since the last accepted one.
  int refusedInARow() const { return refusedInARow_; }

 private:
  struct Transfer {
    std::vector<std::uint8_t> buffer;
    std::unique_ptr<UsbTransfer> usb;
    std::size_t ticket = 0;
    bool inFlight = false;
    bool finished = false;
    bool submitFailed = false;
  };

  bool submit(Transfer& t);
  void feed(Transfer& t, std::size_t received);
  void recycle();

  UsbBulkInEndpoint& endpoint_;
  const std::size_t length_;
  FX3StreamParser& parser_;
  std::function<void()> onSubmitFailure_;
  std::vector<std::unique_ptr<Transfer>> transfers_;
  std::deque<Transfer*> inFlight_;  // oldest first
  int refusedInARow_ = 0;
};
