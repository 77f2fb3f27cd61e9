/*
 * Carries out or abandons one queued EEPROM request.
 */
#include "core/fx3/fx3_eeprom_request.h"

#include "core/fx3/fx3_control.h"

void carryOut(EEPromRequest& request, FX3Control& control) {
  if (request.read) {
    // Zero-filled to the asked length, then cut to what arrived, so a failed read hands its
    // callback a shorter vector.
    request.data.assign(request.length, 0);
    std::size_t received = 0;
    request.ok = control.readEEProm(request.offset, request.data.data(), request.length, received);
    request.data.resize(received);
  } else {
    request.ok = control.writeEEProm(request.offset, request.data.data(), request.data.size());
  }
}

void abandon(EEPromRequest& request) {
  request.ok = false;
  if (request.read) request.data.clear();
}
